#pragma once

#include "Platform/Network/URLResponse.h"

#include <string>

// Tests the REST client applies to responses. A response that is not HTTP
// has no status and no header fields.

// A status in 200...299, or no status at all.
bool hasSuccessStatus(const net::URLResponse& response);
// False without header fields; true without a "Content-Type" header;
// otherwise whether the Content-Type contains `accept` with every "*"
// removed (so "application/json" fits "application/json; charset=utf-8").
bool contentTypeMatchesAccept(const net::URLResponse& response, const std::string& accept);
// Fits "application/json" and has a "Content-Type" header.
bool isJSON(const net::URLResponse& response);
