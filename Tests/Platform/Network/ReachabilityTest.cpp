#include "Platform/Network/Reachability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A monitor hears a change of its own host's answer once, and nothing while
// its notifier is stopped or once it is gone.
TEST(Reachability, AMonitorHearsEachChangeOfItsHostsAnswer) {
    net::NetworkConditions::Scope network;
    std::vector<std::string> heard;
    const auto monitor = [&](const std::string& host) {
        auto reachability = net::Reachability::reachabilityWithHostName(host);
        reachability->setChangeHandler([&heard](net::Reachability& changed) {
            heard.push_back(changed.hostName() + (changed.isReachable() ? " up" : " down"));
        });
        reachability->startNotifier();
        return reachability;
    };
    const auto editor = monitor("editor.example");
    auto other = monitor("tiles.example");

    network->setReachable(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"editor.example down", "tiles.example down"}));
    heard.clear();
    network->setReachable("editor.example", true);
    network->setReachable("editor.example", true);
    EXPECT_EQ(heard, std::vector<std::string>{"editor.example up"}) << "the same answer again is no change";
    heard.clear();

    editor->stopNotifier();
    other.reset();
    network->setReachable(true);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(editor->isNotifying());
    EXPECT_TRUE(editor->isReachable());
}

} // namespace
