#pragma once

#include "Platform/Network/URLRequest.h"

#include <string>

// "_originalCompletion:" followed by the request's absolute URL: every
// request for one URL shares it. The request manager and the retry
// middleware keep a request's first completion under it across a resend.
std::string completionKey(const net::URLRequest& request);
