#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Makes a loopback server the HTTP proxy of every plain-http transfer for
// as long as it lives (libcurl reads http_proxy; no_proxy is cleared), so
// that a test can address a host name that is not loopback and never
// resolves ("http://edit.orvane.example/") while the bytes still go only to
// 127.0.0.1: the server records such a request like any other, its path
// taken from the absolute target. The environment comes back as it was at
// the end. Make it while no transfer is under way.
class LoopbackProxy {
public:
    explicit LoopbackProxy(int port) {
        set("http_proxy", "http://127.0.0.1:" + std::to_string(port));
        set("no_proxy", std::nullopt);
        set("NO_PROXY", std::nullopt);
    }
    ~LoopbackProxy() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

private:
    void set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace testsupport
