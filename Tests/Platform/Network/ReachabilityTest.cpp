#include "Platform/Network/Reachability.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/RoutingState.h"
#include "Tests/Platform/Network/RoutingMessages.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace routingtests;

// A monitor hears a change of its own host's answer once, and nothing while
// its notifier is stopped or once it is gone.
TEST(Reachability, AMonitorHearsEachChangeOfItsHostsAnswer) {
    net::NetworkConditions::Scope network{std::make_shared<net::NetworkConditions>()};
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

// A network namespace of its own: made by a thread that leaves its
// namespace; work inside it runs on a thread that enters it.
class NetworkNamespace {
public:
    // Empty `failure` when the namespace was made.
    NetworkNamespace() {
        std::thread([this] {
            if (unshare(CLONE_NEWNET) != 0) {
                failure_ = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
                return;
            }
            fd_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) failure_ = std::string("open the namespace: ") + std::strerror(errno);
        }).join();
    }
    ~NetworkNamespace() {
        if (fd_ >= 0) close(fd_);
    }
    const std::string& failure() const { return failure_; }

    template <class Work>
    void run(Work work) const {
        std::thread([&] {
            ASSERT_EQ(setns(fd_, CLONE_NEWNET), 0) << std::strerror(errno);
            work();
        }).join();
    }

    // Sends one request to the kernel and returns its errno (0: done).
    static int request(const Bytes& request) {
        const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return errno;
        int error = EIO;
        if (send(fd, request.data(), request.size(), 0) == ssize_t(request.size())) {
            std::vector<std::uint8_t> reply(8192);
            const ssize_t received = recv(fd, reply.data(), reply.size(), 0);
            net::RoutingState state;
            if (received > 0) error = state.apply({reply.data(), std::size_t(received)}).error;
        }
        close(fd);
        return error;
    }

    static Bytes asRequest(Bytes message, std::uint16_t extraFlags = 0) {
        const std::uint16_t flags = NLM_F_REQUEST | NLM_F_ACK | extraFlags;
        std::memcpy(message.data() + offsetof(nlmsghdr, nlmsg_flags), &flags, sizeof(flags));
        return message;
    }

private:
    int fd_ = -1;
    std::string failure_;
};

constexpr int kLoopback = 1;

// The installed default follows the kernel: a fresh network namespace (only
// a loopback link, down, and no route) is an outage; a default route over
// the loopback link once it is up is a way out; the link going down ends
// it. Each change is heard on the main thread. The host's word still
// overrides the system.
TEST(Reachability, TheSystemsRoutesAndLinksDecide) {
    const NetworkNamespace space;
    if (!space.failure().empty()) {
        // Without a namespace the system's answer cannot be steered: the
        // override, which tests depend on, is all that is checked.
        net::NetworkConditions::Scope network{net::NetworkConditions::system()};
        network->setReachable(false);
        EXPECT_FALSE(network->isReachable("editor.example"));
        GTEST_SKIP() << "no network namespace of our own here (" << space.failure()
                     << "): the system's answer is not checked";
    }
    std::shared_ptr<net::NetworkConditions> conditions;
    space.run([&] { conditions = net::NetworkConditions::system(); });
    ASSERT_TRUE(conditions->followsSystem()) << "rtnetlink could not be read in the namespace";
    net::NetworkConditions::Scope network{conditions};
    EXPECT_FALSE(network->isReachable("editor.example")) << "a fresh namespace has no way out";

    const auto monitor = net::Reachability::reachabilityWithHostName("editor.example");
    std::vector<std::string> heard;
    bool offMainThread = false;
    monitor->setChangeHandler([&](net::Reachability& changed) {
        offMainThread = offMainThread || !foundation::RunLoop::isMainThread();
        heard.push_back(changed.isReachable() ? "up" : "down");
    });
    monitor->startNotifier();

    const auto loopback = [](unsigned flags) {
        return NetworkNamespace::asRequest(link(RTM_NEWLINK, kLoopback, flags, IFF_UP));
    };
    int linkUp = -1, routeAdded = -1;
    space.run([&] {
        linkUp = NetworkNamespace::request(loopback(IFF_UP));
        routeAdded = NetworkNamespace::request(
            NetworkNamespace::asRequest(route(RTM_NEWROUTE, {.link = kLoopback}), NLM_F_CREATE | NLM_F_EXCL));
    });
    ASSERT_EQ(linkUp, 0) << "loopback up: " << std::strerror(linkUp);
    ASSERT_EQ(routeAdded, 0) << "default route over loopback: " << std::strerror(routeAdded);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !heard.empty(); }))
        << "the new default route was not heard";
    EXPECT_EQ(heard, std::vector<std::string>{"up"});
    EXPECT_TRUE(network->isReachable("editor.example"));

    int linkDown = -1;
    space.run([&] { linkDown = NetworkNamespace::request(loopback(0)); });
    ASSERT_EQ(linkDown, 0) << "loopback down: " << std::strerror(linkDown);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return heard.size() >= 2; }))
        << "the link going down was not heard";
    EXPECT_EQ(heard, (std::vector<std::string>{"up", "down"}));
    EXPECT_FALSE(network->isReachable("editor.example"));
    EXPECT_FALSE(offMainThread) << "changes are heard on the main thread";

    network->setReachable(true);
    EXPECT_TRUE(network->isReachable("editor.example")) << "the host's word overrides the system";
}

// A link whose message is over 32 KB (here the loopback link with 400 long
// alternative names) is read like any other: the kernel leaves it out of a
// link dump asked without an extension mask.
TEST(Reachability, ALinkWithAMessageOver32KBIsRead) {
    const NetworkNamespace space;
    if (!space.failure().empty()) GTEST_SKIP() << "no network namespace of our own here (" << space.failure() << ")";
    const auto names = [](int first, int count) {
        ifinfomsg info{};
        info.ifi_family = AF_UNSPEC;
        info.ifi_index = kLoopback;
        Bytes body;
        appendRaw(body, &info, sizeof(info));
        Bytes list;
        for (int index = first; index < first + count; ++index) {
            std::string name = "alternative-name-" + std::to_string(index) + "-";
            name.resize(100, 'x');
            appendAttribute(list, IFLA_ALT_IFNAME, name.c_str(), name.size() + 1);
        }
        appendAttribute(body, IFLA_PROP_LIST | NLA_F_NESTED, list.data(), list.size());
        return NetworkNamespace::asRequest(message(RTM_NEWLINKPROP, body), NLM_F_CREATE | NLM_F_APPEND);
    };
    std::vector<int> errors;
    space.run([&] {
        for (int first = 0; first < 400; first += 50) errors.push_back(NetworkNamespace::request(names(first, 50)));
        errors.push_back(
            NetworkNamespace::request(NetworkNamespace::asRequest(link(RTM_NEWLINK, kLoopback, IFF_UP, IFF_UP))));
        errors.push_back(NetworkNamespace::request(
            NetworkNamespace::asRequest(route(RTM_NEWROUTE, {.link = kLoopback}), NLM_F_CREATE | NLM_F_EXCL)));
    });
    for (const int error : errors) ASSERT_EQ(error, 0) << std::strerror(error);

    std::shared_ptr<net::NetworkConditions> conditions;
    space.run([&] { conditions = net::NetworkConditions::system(); });
    ASSERT_TRUE(conditions->followsSystem());
    EXPECT_TRUE(conditions->isReachable("editor.example"))
        << "the default route over the loopback link, whose message is over 32 KB";
}
