#pragma once

// The key text under which the location services store a map in the
// positioning engine.

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes of a map identifier kept in an engine map's key text.
inline constexpr std::size_t OVEngineMapKeyMaxLength = 99;

// The engine key text of a map identifier: the whole identifier when it
// fits, otherwise its first OVEngineMapKeyMaxLength bytes less the start of a
// UTF-8 sequence that would be cut (at most three bytes are given back, so a
// text that is not UTF-8 is cut at the limit). Every key written into an
// engine map and every key looked up there comes from here, so a long
// identifier always finds its own map.
std::string OVEngineMapKey(std::string_view identifier);
