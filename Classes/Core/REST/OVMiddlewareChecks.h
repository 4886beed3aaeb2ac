#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Network/URLResponse.h"

// Checks the response filters share.

// Error 8005 of the kit's domain: the request was cancelled.
bool isOperationCancelled(const foundation::ErrorPtr& error);
// True for an HTTP response; otherwise logs why the filter stops (no
// response, or not HTTP) at WARN and answers false.
bool checkHTTPResponse(const net::URLResponsePtr& response);
