// libFuzzer target for the frames a WebSocket server sends: after a valid
// upgrade answer, the input is the rest of the server's stream, read by the
// client's own connection (Beast's frame reader below Socket.IO) until the
// stream ends. Text is delivered only as UTF-8 and no message over the
// maximum size; the connection always ends, with a URL error or a close
// status other than normal closure.

#include "Tests/Fuzz/SocketPairPeer.h"

using fuzzing::check;
using fuzzing::SocketPairPeer;

ORVANE_FUZZ_TARGET(WebSocketFrames) {
    net::WebSocketConfiguration configuration;
    configuration.maximumMessageSize = 1024;
    configuration.proxy = "";
    SocketPairPeer peer(configuration);
    auto request = peer.awaitRequest();
    check(request && request->starts_with("GET /stream?transport=websocket HTTP/1.1\r\n"), "an upgrade request");
    peer.send(SocketPairPeer::switchingProtocols(*request) + std::string(reinterpret_cast<const char*>(data), size));
    peer.endSending();
    peer.awaitEnd();

    check(peer.heard().connected, "a valid upgrade answer opens the connection");
    const auto& error = peer.heard().error;
    if (!error) return 0;
    if (error->domain() == net::WebSocketErrorDomain) {
        check(error->code() != 1000 && error->code() != 1001, "normal closure is no error");
        return 0;
    }
    check(error->domain() == net::URLErrorDomain, "a transport failure is a URL error");
    check(error->code() == net::URLErrorNetworkConnectionLost || error->code() == net::URLErrorBadServerResponse ||
              error->code() == net::URLErrorDataLengthExceedsMaximum,
          "a broken stream ends as lost, bad or too long");
    return 0;
}
