#pragma once

#include "EmbeddedLibs/Socket.IO/SocketIOConnection.h"

#include <memory>
#include <string>

// A second factory of Socket.IO connections.
class SocketIO {
public:
    // What SocketIOConnection::socketWithURL gives for `url`.
    static std::shared_ptr<SocketIOConnection> socketWithURL(const std::string& url);
};
