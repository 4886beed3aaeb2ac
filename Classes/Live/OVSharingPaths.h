#pragma once

// Request paths of the location-sharing service and the one way sharing
// calls send them.
//
// User, friend and invite identifiers come from the service and from invite
// links that other people send, so each must be one plain, non-empty path
// segment: no "/", "?", "#", no ".." and not ".". Valid identifiers are
// percent-encoded before they go into a path.

#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Network/URLRequest.h"

#include <cstdint>
#include <functional>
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

// Whether `request` may go out: every sharing call carries a credential
// (the session's Basic credentials, or the password and application token
// of account creation), so it goes only where net::mayCarryCredentials
// allows, judged on the URL the request is sent to. When it may not, the
// reason is logged under `call` and `refuse` hears NSURLErrorDomain -1022 on
// the main queue.
bool OVSharingMaySend(const char* call, const net::URLRequest& request,
                      const std::function<void(const foundation::ErrorPtr&)>& refuse);

// Sends `method` with the JSON `body` (or none) to `path` through the shared
// REST client, taking at most `maximumReplyBytes` of the answer's body when
// given (more ends the request with NSURLErrorDomain -1103). Without a path
// (an invalid identifier) or without a client nothing is sent: the reason is
// logged under `call` and the completion hears 5001 on the main queue; a
// request OVSharingMaySend refuses is not sent either. Returns the
// operation, or nullptr.
OVSessionOperationPtr OVSharingSend(const char* call, const std::string& method, const std::optional<std::string>& path,
                                    const foundation::JSON* body, OVRequestCompletion completion,
                                    std::optional<std::int64_t> maximumReplyBytes = std::nullopt);
