// libFuzzer target for an HTTP proxy's answer to the WebSocket client's
// CONNECT request, read by the client's own connection: the input is all
// the proxy sends. Only a 2xx answer opens the tunnel (and the upgrade
// request that follows carries no proxy credentials); any other answer ends
// the connection with URLErrorCannotConnectToHost before the client sends
// anything more.

#include "Tests/Fuzz/SocketPairPeer.h"

using fuzzing::check;
using fuzzing::SocketPairPeer;

ORVANE_FUZZ_TARGET(WebSocketProxyAnswer) {
    net::WebSocketConfiguration configuration;
    configuration.proxy = "http://fuzz:s%40cret@proxy.example.test:3128";
    SocketPairPeer peer(configuration);
    auto request = peer.awaitRequest();
    check(request && request->starts_with("CONNECT tags.example.test:80 HTTP/1.1\r\n") &&
              request->find("\r\nProxy-Authorization: Basic ") != std::string::npos,
          "a CONNECT request with the proxy's credentials");
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    peer.send(answer);
    peer.endSending();
    peer.awaitEnd();

    const auto& error = peer.heard().error;
    check(!peer.heard().connected && error && error->domain() == net::URLErrorDomain,
          "no upgrade answer, no connection");
    const bool established = answer.starts_with("HTTP/1.") && answer.size() > 12 && answer[9] == '2' &&
                             answer.find("\r\n\r\n") != std::string_view::npos;
    if (!established) {
        check(error->code() == net::URLErrorCannotConnectToHost, "a refused tunnel cannot connect");
        check(peer.received().empty(), "nothing goes through a refused tunnel");
        return 0;
    }
    check(peer.received().find("Proxy-Authorization") == std::string::npos, "credentials stay with the proxy");
    return 0;
}
