#pragma once

// Request paths of the location-sharing service and the one way sharing
// calls send them.
//
// User, friend and invite identifiers come from the service and from invite
// links that other people send, so each must be one plain, non-empty path
// segment: no "/", "?", "#" and no "..". Valid identifiers are
// percent-encoded before they go into a path.

#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/JSON.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* OVSharingUsersPath = "api/sharing/users";

bool OVSharingIdentifierIsValid(std::string_view identifier);

// "api/sharing/users/<user>", then "/<piece>" for each piece (fixed words
// and identifiers alike); nullopt when any of them is not a valid identifier.
std::optional<std::string> OVSharingUserPath(std::string_view user,
                                             std::initializer_list<std::string_view> pieces = {});

// Sends `method` with the JSON `body` (or none) to `path` through the shared
// REST client. Without a path (an invalid identifier) or without a client
// nothing is sent: the reason is logged under `call` and the completion
// hears 5001 on the main queue. Returns the operation, or nullptr.
OVSessionOperationPtr OVSharingSend(const char* call, const std::string& method, const std::optional<std::string>& path,
                                    const foundation::JSON* body, OVRequestCompletion completion);
