#include "Platform/Network/RoutingMonitor.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Platform/Network/RoutingMessages.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace routingtests;
using namespace std::chrono_literals;

constexpr auto kDeadline = 30s;
constexpr int kLoopback = 1;
constexpr int kEthernet = 2;
// The kernel leaves a link out of a dump asked without an extension mask
// when its message does not fit a reply of this size.
constexpr std::size_t kBareDumpReplySize = 32 * 1024;
// The monitor reads datagrams up to this size.
constexpr std::size_t kLargestDatagram = 256 * 1024;

// A link message `size` bytes long: an attribute pads it.
Bytes paddedLink(int index, unsigned flags, std::size_t size) {
    Bytes message = link(RTM_NEWLINK, index, flags);
    if (size <= message.size() + sizeof(rtattr)) return message;
    Bytes body(message.begin() + NLMSG_HDRLEN, message.end());
    appendAttribute(body, IFLA_PROP_LIST, Bytes(size - message.size() - sizeof(rtattr)).data(),
                    size - message.size() - sizeof(rtattr));
    return routingtests::message(RTM_NEWLINK, body);
}

// The replies the stand-in kernel sends for one dump request.
struct Reply {
    std::uint32_t sequence = 0;
    std::uint32_t port = 0;
};

// The links and default routes the stand-in kernel holds.
struct Tables {
    std::map<int, Bytes> links;
    std::set<int> defaultRoutes;

    // The link messages a dump answers with; without an extension mask, as
    // the kernel does, none from the first that does not fit a reply.
    std::vector<Bytes> linkMessages(bool withExtensionMask = true) const {
        std::vector<Bytes> messages;
        for (const auto& [index, message] : links) {
            if (!withExtensionMask && message.size() > kBareDumpReplySize - NLMSG_HDRLEN) break;
            messages.push_back(message);
        }
        return messages;
    }
    std::vector<Bytes> routeMessages() const {
        std::vector<Bytes> messages;
        for (const int index : defaultRoutes) messages.push_back(route(RTM_NEWROUTE, {.link = index}));
        return messages;
    }
};

// One datagram of `messages` as replies of `reply`.
Bytes datagram(const std::vector<Bytes>& messages, const Reply& reply, std::uint16_t flags = NLM_F_MULTI) {
    Bytes bytes;
    for (const Bytes& message : messages) {
        const Bytes part = stamped(message, reply.sequence, reply.port, flags);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

Bytes closing(const Reply& reply, int error = 0) { return stamped(doneWithError(error), reply.sequence, reply.port); }

// What a link dump gets in place of the kernel's answer: the datagrams
// sent, made from the tables when the request comes.
using Misbehaviour = std::function<std::vector<Bytes>(const Tables&, const Reply&)>;

// Plays the kernel's rtnetlink for a RoutingMonitor, on a netlink socket of
// the user protocol (NETLINK_USERSOCK, open to any process): it answers
// link and route dumps from its tables, announces each change to a
// multicast group, and misbehaves when told to.
class StandInKernel {
public:
    StandInKernel() {
        socket_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_USERSOCK);
        stop_ = eventfd(0, EFD_CLOEXEC);
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        socklen_t length = sizeof(address);
        // Room for a datagram past the monitor's bound.
        const int sendBuffer = 1 << 20;
        if (socket_ < 0 || stop_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)) != 0) {
            failure_ = std::string("a netlink socket of the user protocol: ") + std::strerror(errno);
            return;
        }
        port_ = address.nl_pid;
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInKernel() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = write(stop_, &one, sizeof(one));
            thread_.join();
        }
        for (const int fd : {socket_, stop_})
            if (fd >= 0) close(fd);
    }
    const std::string& failure() const { return failure_; }

    net::RoutingMonitor::Peer peer() const { return {NETLINK_USERSOCK, port_, 1u << (group() - 1)}; }

    // Changes a table and announces it, as the kernel does.
    void setLink(int index, unsigned flags, std::size_t size = 0) {
        change([&](Tables& tables) { tables.links[index] = paddedLink(index, flags, size); },
               link(RTM_NEWLINK, index, flags));
    }
    void addDefaultRoute(int index) {
        change([&](Tables& tables) { tables.defaultRoutes.insert(index); }, route(RTM_NEWROUTE, {.link = index}));
    }
    void removeDefaultRoute(int index) {
        change([&](Tables& tables) { tables.defaultRoutes.erase(index); }, route(RTM_DELROUTE, {.link = index}));
    }
    // Changes a table without a word (the notice was lost).
    void setLinkSilently(int index, unsigned flags) {
        foundation::MutexLock lock(mutex_);
        tables_.links[index] = link(RTM_NEWLINK, index, flags);
    }
    void announce(const Bytes& notice) const {
        sockaddr_nl group{};
        group.nl_family = AF_NETLINK;
        group.nl_groups = peer().groups;
        // Sent to the group, then refused by port 0, which the user
        // protocol does not have: the group has it.
        std::ignore =
            sendto(socket_, notice.data(), notice.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof(group));
    }

    // The next link dump gets `misbehaviour`'s datagrams in place of its
    // answer; each one queued serves one dump.
    void misbehave(Misbehaviour misbehaviour) {
        foundation::MutexLock lock(mutex_);
        misbehaviours_.push_back(std::move(misbehaviour));
    }
    // The answer of the next link dump is made when it is asked, and sent
    // when released.
    void holdNextLinkDump() {
        foundation::MutexLock lock(mutex_);
        holdNext_ = true;
    }
    bool waitUntilHeld() {
        foundation::MutexLock lock(mutex_);
        return lock.waitFor(changed_, kDeadline, [this]() REQUIRES(mutex_) { return held_.has_value(); });
    }
    void release() {
        std::optional<std::pair<std::vector<Bytes>, Reply>> held;
        {
            foundation::MutexLock lock(mutex_);
            held.swap(held_);
        }
        if (held)
            for (const Bytes& bytes : held->first) send(bytes, held->second);
    }

    std::size_t linkDumpsAsked() const {
        foundation::MutexLock lock(mutex_);
        return linkDumps_;
    }
    bool waitForLinkDumps(std::size_t count) {
        foundation::MutexLock lock(mutex_);
        return lock.waitFor(changed_, kDeadline, [&]() REQUIRES(mutex_) { return linkDumps_ >= count; });
    }

private:
    // A group of the user protocol of this process's own.
    static unsigned group() { return 1 + unsigned(getpid()) % 32; }

    void change(const std::function<void(Tables&)>& edit, const Bytes& notice) {
        {
            foundation::MutexLock lock(mutex_);
            edit(tables_);
        }
        announce(notice);
    }

    void send(const Bytes& bytes, const Reply& reply) const {
        sockaddr_nl to{};
        to.nl_family = AF_NETLINK;
        to.nl_pid = reply.port;
        // A monitor that gave the dump up has closed its socket: refused.
        std::ignore = sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }

    void serve() {
        std::vector<std::uint8_t> buffer(64 * 1024);
        for (;;) {
            pollfd watched[] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (poll(watched, 2, -1) < 0 && errno == EINTR) continue;
            if (watched[1].revents != 0) return;
            sockaddr_nl from{};
            socklen_t length = sizeof(from);
            const ssize_t received = recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&from), &length);
            if (received < ssize_t(sizeof(nlmsghdr))) continue;
            answer({buffer.data(), std::size_t(received)}, from.nl_pid);
        }
    }

    void answer(std::span<const std::uint8_t> request, std::uint32_t port) {
        nlmsghdr header{};
        std::memcpy(&header, request.data(), sizeof(header));
        const Reply reply{header.nlmsg_seq, port};
        std::vector<Bytes> datagrams;
        bool hold = false;
        {
            foundation::MutexLock lock(mutex_);
            if (header.nlmsg_type == RTM_GETROUTE) {
                datagrams = {datagram(tables_.routeMessages(), reply), closing(reply)};
            } else if (header.nlmsg_type == RTM_GETLINK) {
                ++linkDumps_;
                if (!misbehaviours_.empty()) {
                    datagrams = misbehaviours_.front()(tables_, reply);
                    misbehaviours_.erase(misbehaviours_.begin());
                } else {
                    datagrams = {datagram(tables_.linkMessages(asksWithExtensionMask(request)), reply), closing(reply)};
                }
                hold = std::exchange(holdNext_, false);
                if (hold) held_.emplace(datagrams, reply);
            }
        }
        changed_.notify_all();
        if (!hold)
            for (const Bytes& bytes : datagrams) send(bytes, reply);
    }

    static bool asksWithExtensionMask(std::span<const std::uint8_t> request) {
        std::size_t offset = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg));
        while (offset + sizeof(rtattr) <= request.size()) {
            rtattr attribute{};
            std::memcpy(&attribute, request.data() + offset, sizeof(attribute));
            if (attribute.rta_len < sizeof(rtattr)) break;
            if (attribute.rta_type == IFLA_EXT_MASK) return true;
            offset += RTA_ALIGN(attribute.rta_len);
        }
        return false;
    }

    int socket_ = -1;
    int stop_ = -1;
    std::uint32_t port_ = 0;
    std::string failure_;
    mutable foundation::Mutex mutex_;
    std::condition_variable changed_;
    Tables tables_ GUARDED_BY(mutex_);
    std::vector<Misbehaviour> misbehaviours_ GUARDED_BY(mutex_);
    bool holdNext_ GUARDED_BY(mutex_) = false;
    std::optional<std::pair<std::vector<Bytes>, Reply>> held_ GUARDED_BY(mutex_);
    std::size_t linkDumps_ GUARDED_BY(mutex_) = 0;
    std::thread thread_;
};

// The answers a monitor reports, as they come on its thread.
class Answers {
public:
    net::RoutingMonitor::Handler handler() {
        return [this](bool hasWayOut) {
            {
                foundation::MutexLock lock(mutex_);
                heard_.push_back(hasWayOut);
            }
            changed_.notify_all();
        };
    }
    // Whether `count` answers came.
    bool waitFor(std::size_t count) {
        foundation::MutexLock lock(mutex_);
        return lock.waitFor(changed_, kDeadline, [&]() REQUIRES(mutex_) { return heard_.size() >= count; });
    }
    std::vector<bool> heard() const {
        foundation::MutexLock lock(mutex_);
        return heard_;
    }

private:
    mutable foundation::Mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> heard_ GUARDED_BY(mutex_);
};

// A host with a loopback link that is down and an Ethernet link that is up,
// with the default route over it: a way out.
void setUpHost(StandInKernel& kernel, std::size_t ethernetMessageSize = 0) {
    kernel.setLink(kLoopback, IFF_LOOPBACK);
    kernel.setLink(kEthernet, kUp, ethernetMessageSize);
    kernel.addDefaultRoute(kEthernet);
}

// The monitor's first answer is right, and it follows three changes: the
// link goes down, up again, and the default route goes.
void expectFollowed(StandInKernel& kernel, const net::RoutingMonitor& monitor, Answers& answers,
                    std::size_t ethernetMessageSize = 0) {
    EXPECT_TRUE(monitor.initialAnswer()) << "the first answer";
    kernel.setLink(kEthernet, IFF_UP, ethernetMessageSize);
    ASSERT_TRUE(answers.waitFor(1)) << "the link going down was not reported";
    kernel.setLink(kEthernet, kUp, ethernetMessageSize);
    ASSERT_TRUE(answers.waitFor(2)) << "the link coming up was not reported";
    kernel.removeDefaultRoute(kEthernet);
    ASSERT_TRUE(answers.waitFor(3)) << "the default route going was not reported";
    EXPECT_EQ(answers.heard(), (std::vector<bool>{false, true, false}));
}

std::vector<Bytes> strayReplies(const Tables& tables, const Reply& stray) {
    Tables before = tables;
    for (auto& [index, message] : before.links) message = link(RTM_NEWLINK, index, 0);
    std::vector<Bytes> datagrams;
    for (const Bytes& message : before.linkMessages()) datagrams.push_back(datagram({message}, stray));
    datagrams.push_back(closing(stray));
    return datagrams;
}

std::vector<Bytes> answer(const Tables& tables, const Reply& reply) {
    return {datagram(tables.linkMessages(), reply), closing(reply)};
}

std::vector<Bytes> followedBy(std::vector<Bytes> first, const std::vector<Bytes>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Bytes cut short inside their last message.
Bytes cutShort(Bytes bytes) {
    bytes.resize(bytes.size() - 4);
    return bytes;
}

struct Case {
    const char* name;
    Misbehaviour misbehaviour;
};

// Whatever comes in place of a link dump's answer, the monitor's answers
// come from whole dumps of its own, and it keeps following the changes.
// Each misbehaviour serves the first link dump and the next one.
TEST(RoutingMonitor, KeepsFollowingWhateverTheSocketCarries) {
    const Case cases[] = {
        {"stray replies of an earlier dump, first",
         [](const Tables& tables, const Reply& reply) {
             return followedBy(strayReplies(tables, {reply.sequence - 1, reply.port}), answer(tables, reply));
         }},
        {"replies to another port, first",
         [](const Tables& tables, const Reply& reply) {
             return followedBy(strayReplies(tables, {reply.sequence, reply.port + 1}), answer(tables, reply));
         }},
        {"three garbage messages, first",
         [](const Tables& tables, const Reply& reply) {
             return followedBy({Bytes(64, 0xA5), Bytes(64, 0xA5), Bytes(64, 0xA5)}, answer(tables, reply));
         }},
        {"a reply cut short inside the Ethernet link",
         [](const Tables& tables, const Reply& reply) {
             return std::vector<Bytes>{cutShort(datagram(tables.linkMessages(), reply)), closing(reply)};
         }},
        {"a datagram past the monitor's bound, the Ethernet link past it",
         [](const Tables& tables, const Reply& reply) {
             std::vector<Bytes> fillers;
             for (int index = 10; index < 14; ++index) fillers.push_back(paddedLink(index, 0, kLargestDatagram / 4));
             fillers.push_back(tables.links.at(kEthernet));
             return std::vector<Bytes>{datagram(fillers, reply), closing(reply)};
         }},
        {"an error reply",
         [](const Tables&, const Reply& reply) {
             return std::vector<Bytes>{stamped(errorReply(-EBUSY), reply.sequence, reply.port, 0)};
         }},
        {"a dump interrupted by a change, the Ethernet link down in it",
         [](const Tables& tables, const Reply& reply) {
             Tables during = tables;
             during.links[kEthernet] = link(RTM_NEWLINK, kEthernet, 0);
             return std::vector<Bytes>{datagram(during.linkMessages(), reply, NLM_F_MULTI | NLM_F_DUMP_INTR),
                                       closing(reply)};
         }},
        {"a dump the kernel ended early with an error",
         [](const Tables& tables, const Reply& reply) {
             return std::vector<Bytes>{datagram({tables.links.at(kLoopback)}, reply), closing(reply, -EMSGSIZE)};
         }},
        {"a dump that never ends",
         [](const Tables& tables, const Reply& reply) {
             return std::vector<Bytes>{datagram({tables.links.at(kLoopback)}, reply)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInKernel kernel;
        ASSERT_EQ(kernel.failure(), "");
        setUpHost(kernel);
        kernel.misbehave(c.misbehaviour);
        kernel.misbehave(c.misbehaviour);
        Answers answers;
        const auto monitor = net::RoutingMonitor::start(answers.handler(), kernel.peer());
        ASSERT_TRUE(monitor);
        expectFollowed(kernel, *monitor, answers);
    }
}

// A dump that keeps going wrong is asked again once a back-off is over on
// the clock: after six failed dumps in a row (the five tries of the first
// ask and the first of the next) the answer comes from a whole dump, and
// the monitor follows changes after it.
TEST(RoutingMonitor, ComesBackAfterSixFailedDumpsInARow) {
    foundation::ManualClock::Scope clock;
    StandInKernel kernel;
    ASSERT_EQ(kernel.failure(), "");
    setUpHost(kernel);
    // No way out: unlike the answer a caller is given when no dump comes.
    kernel.setLink(kEthernet, IFF_UP);
    for (int failure = 0; failure < 6; ++failure)
        kernel.misbehave([](const Tables&, const Reply& reply) {
            return std::vector<Bytes>{stamped(errorReply(-EBUSY), reply.sequence, reply.port, 0)};
        });
    Answers answers;
    const auto monitor = net::RoutingMonitor::start(answers.handler(), kernel.peer());
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(kernel.waitForLinkDumps(5)) << "the first five dumps were not asked";
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return clock->pendingAlarmCount() == 1; }, kDeadline))
        << "nothing was set to ask again after five failed dumps";
    EXPECT_EQ(monitor->initialAnswerIfRead(), std::nullopt) << "no answer from failed dumps";

    clock->advance(0.9);
    EXPECT_EQ(clock->pendingAlarmCount(), 1u) << "asked again before the back-off's second was over";
    clock->advance(0.1);
    EXPECT_FALSE(monitor->initialAnswer()) << "the first whole dump says the link is down";
    EXPECT_EQ(kernel.linkDumpsAsked(), 7u) << "the sixth dump failed, the seventh answered";
    kernel.setLink(kEthernet, kUp);
    ASSERT_TRUE(answers.waitFor(1)) << "the link coming up after the failed dumps was not reported";
    EXPECT_EQ(answers.heard(), std::vector<bool>{true});
}

// The back-off doubles while the dumps keep going wrong: after the first
// ask's five failed dumps it waits a second, after the next ask's five two
// seconds, so that a kernel that keeps failing is not dumped every second
// for ever. The answer then comes from the whole dump after it.
TEST(RoutingMonitor, TheSecondBackOffIsTwoSeconds) {
    foundation::ManualClock::Scope clock;
    StandInKernel kernel;
    ASSERT_EQ(kernel.failure(), "");
    setUpHost(kernel);
    kernel.setLink(kEthernet, IFF_UP);
    for (int failure = 0; failure < 10; ++failure)
        kernel.misbehave([](const Tables&, const Reply& reply) {
            return std::vector<Bytes>{stamped(errorReply(-EBUSY), reply.sequence, reply.port, 0)};
        });
    Answers answers;
    const auto monitor = net::RoutingMonitor::start(answers.handler(), kernel.peer());
    ASSERT_TRUE(monitor);
    const auto backingOff = [&](std::size_t dumps) {
        return foundation::RunLoop::main().runUntil(
            [&] { return kernel.linkDumpsAsked() == dumps && clock->pendingAlarmCount() == 1; }, kDeadline);
    };
    ASSERT_TRUE(backingOff(5)) << "nothing was set to ask again after the first five failed dumps";
    clock->advance(1);
    ASSERT_TRUE(backingOff(10)) << "nothing was set to ask again after the next five failed dumps";

    clock->advance(1.9);
    EXPECT_EQ(clock->pendingAlarmCount(), 1u) << "asked again before the second back-off's two seconds were over";
    EXPECT_EQ(monitor->initialAnswerIfRead(), std::nullopt) << "no answer from failed dumps";
    clock->advance(0.1);
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return monitor->initialAnswerIfRead().has_value(); }, kDeadline))
        << "no answer once the second back-off was over";
    EXPECT_EQ(monitor->initialAnswerIfRead(), false) << "the first whole dump says the link is down";
    EXPECT_EQ(kernel.linkDumpsAsked(), 11u);
}

// A link message over 32 KB is not left out: the dump asks for replies
// sized for the largest link message and reads each one whole.
TEST(RoutingMonitor, ReadsALinkMessageOver32KB) {
    StandInKernel kernel;
    ASSERT_EQ(kernel.failure(), "");
    const std::size_t ethernetMessageSize = 40 * 1024;
    setUpHost(kernel, ethernetMessageSize);
    Answers answers;
    const auto monitor = net::RoutingMonitor::start(answers.handler(), kernel.peer());
    ASSERT_TRUE(monitor);
    expectFollowed(kernel, *monitor, answers, ethernetMessageSize);
}

// Notices lost in an overrun of the monitor's socket (the kernel's ENOBUFS)
// are dumped again: a change whose notice was lost is followed.
TEST(RoutingMonitor, DumpsAgainAfterAnOverrun) {
    StandInKernel kernel;
    ASSERT_EQ(kernel.failure(), "");
    setUpHost(kernel);
    kernel.holdNextLinkDump();
    Answers answers;
    const auto monitor = net::RoutingMonitor::start(answers.handler(), kernel.peer());
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(kernel.waitUntilHeld()) << "the first dump was not asked";

    // While the monitor reads its dump, notices fill its socket's buffer
    // (the system's default size, four times over); then the link goes
    // down, and its notice is lost.
    std::size_t bufferSize = 0;
    std::ifstream("/proc/sys/net/core/rmem_default") >> bufferSize;
    ASSERT_GT(bufferSize, 0u);
    const Bytes notice = paddedLink(3, 0, 1024);
    for (std::size_t sent = 0; sent < 4 * bufferSize; sent += notice.size()) kernel.announce(notice);
    kernel.setLinkSilently(kEthernet, 0);
    kernel.release();

    EXPECT_TRUE(monitor->initialAnswer()) << "the held dump had the link up";
    ASSERT_TRUE(answers.waitFor(1)) << "the link going down, its notice lost in the overrun, was not reported";
    kernel.setLink(kEthernet, kUp);
    ASSERT_TRUE(answers.waitFor(2)) << "the link coming up after the overrun was not reported";
    EXPECT_EQ(answers.heard(), (std::vector<bool>{false, true}));
}

// A caller that asks while the first dump runs waits for its answer.
TEST(RoutingMonitor, AnEarlyCallerWaitsForTheFirstDump) {
    StandInKernel kernel;
    ASSERT_EQ(kernel.failure(), "");
    setUpHost(kernel);
    kernel.setLink(kEthernet, 0);
    kernel.holdNextLinkDump();
    Answers answers;
    const auto monitor = net::RoutingMonitor::start(answers.handler(), kernel.peer());
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(kernel.waitUntilHeld()) << "the first dump was not asked";
    EXPECT_EQ(monitor->initialAnswerIfRead(), std::nullopt) << "no answer while the first dump runs";

    std::latch asking(1);
    std::thread releasing([&] {
        asking.wait();
        kernel.release();
    });
    asking.count_down();
    EXPECT_FALSE(monitor->initialAnswer()) << "the first dump says the link is down";
    releasing.join();
    EXPECT_EQ(monitor->initialAnswerIfRead(), false);
    EXPECT_TRUE(answers.heard().empty()) << "the first answer is no change";
}

// Destroying the monitor stops a dump in progress at once: it is not
// waited for until it is given up and asked again.
TEST(RoutingMonitor, StopsADumpInProgressAtOnce) {
    StandInKernel kernel;
    ASSERT_EQ(kernel.failure(), "");
    setUpHost(kernel);
    kernel.misbehave([](const Tables& tables, const Reply& reply) {
        return std::vector<Bytes>{datagram(tables.linkMessages(), reply)};
    });
    Answers answers;
    auto monitor = net::RoutingMonitor::start(answers.handler(), kernel.peer());
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(kernel.waitForLinkDumps(1)) << "the first dump was not asked";

    const auto before = std::chrono::steady_clock::now();
    monitor.reset();
    const std::chrono::duration<double, std::milli> stopping = std::chrono::steady_clock::now() - before;
    RecordProperty("StopMilliseconds", std::to_string(stopping.count()));
    EXPECT_EQ(kernel.linkDumpsAsked(), 1u) << "the dump in progress was given up and asked again before the stop";
    EXPECT_TRUE(answers.heard().empty());
}

} // namespace
