/*
 * Forwards to the connection's own factory and keeps no state.
 */
#include "EmbeddedLibs/Socket.IO/SocketIO.h"

std::shared_ptr<SocketIOConnection> SocketIO::socketWithURL(const std::string& url) {
    return SocketIOConnection::socketWithURL(url);
}
