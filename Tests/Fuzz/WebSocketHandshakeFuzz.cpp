// libFuzzer target for a WebSocket server's answer to the upgrade request,
// read by the client's own connection: the input is what the server sends,
// with each "@KEY@" replaced by the accept value that matches the client's
// key, so that the fuzzer can write the answers that open the connection.
// Only an HTTP/1.1 101 answer with the matching key opens it, and every
// answer ends in one report once the stream ends.

#include "Tests/Fuzz/SocketPairPeer.h"

using fuzzing::check;
using fuzzing::SocketPairPeer;

namespace {

std::string withKey(std::string answer, const std::string& key) {
    const std::string placeholder = "@KEY@";
    for (auto at = answer.find(placeholder); at != std::string::npos; at = answer.find(placeholder, at + key.size()))
        answer.replace(at, placeholder.size(), key);
    return answer;
}

} // namespace

ORVANE_FUZZ_TARGET(WebSocketHandshake) {
    net::WebSocketConfiguration configuration;
    configuration.maximumMessageSize = 1024;
    configuration.proxy = "";
    SocketPairPeer peer(configuration);
    auto request = peer.awaitRequest();
    check(request.has_value(), "an upgrade request");
    const std::string key = SocketPairPeer::acceptKey(*request);
    const std::string answer = withKey(std::string(reinterpret_cast<const char*>(data), size), key);
    peer.send(answer);
    peer.endSending();
    peer.awaitEnd();

    const auto& error = peer.heard().error;
    if (peer.heard().connected) {
        check(answer.starts_with("HTTP/1.1 101"), "only a 101 answer opens the connection");
        check(answer.find(key) != std::string::npos, "only the matching key opens the connection");
        return 0;
    }
    check(error && error->domain() == net::URLErrorDomain, "a refused upgrade is a URL error");
    check(error->code() == net::URLErrorBadServerResponse || error->code() == net::URLErrorNetworkConnectionLost,
          "a refused upgrade is a bad answer or a lost connection");
    return 0;
}
