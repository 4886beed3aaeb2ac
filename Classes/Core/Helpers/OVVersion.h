#pragma once

// The kit's version text (Orvane::kVersion), here so that the model can name
// it without reaching up to the entry class.
inline constexpr const char* kOrvaneVersion = "5.8.0";
