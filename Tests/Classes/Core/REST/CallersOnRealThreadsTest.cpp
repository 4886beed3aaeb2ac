#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/SpedUpClock.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using foundation::RunLoop;
using testsupport::Reply;

namespace {

// Runs the actions handed to it on threads of its own, in the order they
// came.
class ActionPool {
public:
    explicit ActionPool(int threads) {
        for (int thread = 0; thread < threads; ++thread) threads_.emplace_back([this] { work(); });
    }
    ~ActionPool() {
        {
            foundation::MutexLock lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& thread : threads_) thread.join();
    }
    void post(std::function<void()> action) {
        {
            foundation::MutexLock lock(mutex_);
            actions_.push_back(std::move(action));
        }
        changed_.notify_one();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> action;
            {
                foundation::MutexLock lock(mutex_);
                lock.wait(changed_, [&]() REQUIRES(mutex_) { return stopping_ || !actions_.empty(); });
                if (actions_.empty()) return;
                action = std::move(actions_.front());
                actions_.pop_front();
            }
            action();
        }
    }

    foundation::Mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> actions_ GUARDED_BY(mutex_);
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::vector<std::thread> threads_;
};

// How a line's endpoint answers each request for it, after a delay drawn
// from [0.4, 1.2] s or at once.
enum class Endpoint { SlowFailures, RecoversOnce, QuickFailures };

// A race of callers: `lines` GETs, each of its own URL, asked for by a first
// caller at a random moment of the first 30 s and by the others of its line
// 0 to 14 s after it, duplicates not allowed (so that they join what is under
// way for it: its request or a resend of it). Half the callers never cancel,
// a tenth cancel as soon as they have the operation, the rest 0 to 12 s
// later. Sends and cancels run on `threads` threads; the host may cancel
// every operation, and those of a line's tag, every so often.
struct CallerRaceCase {
    std::uint32_t seed;
    int lines;
    int callersPerLine;
    int threads;
    // The factor the clock runs faster than real time by.
    double speed;
    // Seconds between the host's cancels of every operation, and of those of
    // a line's tag drawn at random; 0: none.
    double cancelAllEvery = 0;
    double cancelTagEvery = 0;

    std::string name() const {
        std::ostringstream out;
        out << "seed " << seed << ", " << lines << " lines of " << callersPerLine << ", " << threads << " threads";
        if (cancelAllEvery > 0) out << ", all cancelled every " << cancelAllEvery << " s";
        if (cancelTagEvery > 0) out << ", a tag cancelled every " << cancelTagEvery << " s";
        out << ", " << speed << "x";
        return out.str();
    }
};

struct RaceCaller {
    enum class Cancel { Never, AtOnce, Later };
    struct Answer {
        double at;
        long code; // the error's, or the HTTP status without one
        bool afterCancel;
        bool afterCancelSettled;
    };
    int line = 0;
    bool first = false;
    double sendsAt = 0;
    Cancel cancel = Cancel::Never;
    double cancelsAfter = 0;

    // Its operation, held by a caller who will cancel it from its send until
    // it is answered or has cancelled it.
    foundation::Mutex mutex;
    OVSessionOperationPtr handle GUARDED_BY(mutex);
    bool answered GUARDED_BY(mutex) = false;
    // Written by the thread that sends, before its cancel is set off.
    std::weak_ptr<OVSessionOperation> operation;
    bool sentIt = false;
    // It sent its request and cancelled it before it started.
    std::atomic<bool> cancelledUnstarted{false};
    // It cancelled its operation (not answered by then), from and until when.
    std::atomic<bool> cancelledIt{false};
    std::atomic<double> cancelledAt{-1};
    std::atomic<double> cancelReturnedAt{-1};
    // Set as its cancel returns.
    std::atomic<bool> cancelReturned{false};

    // The main thread's: the main queue ran what its cancel's thread queued
    // just after the cancel returned, and what it heard.
    bool cancelSettled = false;
    std::vector<Answer> answers;
};

// What the callers of a race heard, against what each must: one answer, none
// after its own cancel but the cancelled error, and that one at the cancel.
// A caller who cancelled its own request before it started is owed nothing;
// one whose request another caller, or the host, cancelled before it
// started is owed 8005. And the requests the server took that the client
// made after the request of every caller of their line was cancelled.
struct CallerRaceFigures {
    int callers = 0;
    int cancelled = 0;
    int joined = 0;
    int unstarted = 0;
    int never = 0;
    int twice = 0;
    int afterOwnCancel = 0;
    int late8005 = 0;
    int linesAllCancelled = 0;
    int requestsAfterAllCancelled = 0;
    int linesSentAfterAllCancelled = 0;
    std::vector<std::string> stranded;
    std::vector<std::string> sentAfterCancel;
    std::vector<std::string> heardLate;

    std::string text() const {
        std::ostringstream out;
        out << callers << " callers, " << cancelled << " cancelled, " << joined << " joined another's request, "
            << unstarted << " cancelled their own request before it started; " << never << " never answered, " << twice
            << " answered twice, " << afterOwnCancel << " answered after their own cancel, " << late8005
            << " heard their cancel late; " << requestsAfterAllCancelled << " requests in "
            << linesSentAfterAllCancelled << " of the " << linesAllCancelled
            << " lines whose every caller's request was cancelled were made after the last of those cancels";
        for (const auto& caller : stranded) out << "\n  never answered: " << caller;
        for (const auto& line : sentAfterCancel) out << "\n  made after every caller was cancelled: " << line;
        for (const auto& caller : heardLate) out << "\n  heard its cancel late: " << caller;
        return out.str();
    }
};

// Names the caller who sent a request (a property is no part of what makes
// two requests identical).
constexpr const char* kCallerProperty = "RaceCaller";
// Tells the server which request of the client's it took: the number the
// race gave the request as it was sent.
constexpr const char* kRequestHeader = "X-Race-Request";

// A middleware of nothing but the preflight it is given.
class Preflight : public OVBlockMiddleware {
public:
    std::string identifier() const override { return "Preflight"; }
};

class CallerRace {
public:
    CallerRace(const CallerRaceCase& race, testsupport::TestHTTPServer& server)
        : race_(race), state_(std::make_shared<State>()) {
        std::mt19937 random(race.seed);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int line = 0; line < race.lines; ++line) {
            const double kind = unit(random);
            state_->endpoints.push_back(kind < 0.5       ? Endpoint::SlowFailures
                                        : kind < 5.0 / 6 ? Endpoint::RecoversOnce
                                                         : Endpoint::QuickFailures);
            const double firstAt = 30 * unit(random);
            for (int index = 0; index < race.callersPerLine; ++index) {
                auto& caller = state_->callers.emplace_back();
                caller.line = line;
                caller.first = index == 0;
                caller.sendsAt = firstAt + (index == 0 ? 0 : 14 * unit(random));
                const double cancel = unit(random);
                caller.cancel = cancel < 0.5   ? RaceCaller::Cancel::Never
                                : cancel < 0.6 ? RaceCaller::Cancel::AtOnce
                                               : RaceCaller::Cancel::Later;
                caller.cancelsAfter = 12 * unit(random);
            }
        }
        serve(server);
    }

    // Plays the race against `manager`, then waits until every request has
    // ended and what it set off has reached the main queue.
    CallerRaceFigures play(const OVEditorRequestManagerPtr& manager, const OVRequestRetryMiddlewarePtr& retry) {
        const auto clock = foundation::Clock::current();
        const double start = clock->uptime();
        state_->start = start;
        // Every request the client sends carries a number the server reads,
        // given as it is sent. Identical requests join each other, so a
        // caller's is given the number of the request it will join, the
        // first under way for its line in the manager's queue, as the
        // manager finds it; a request of its own, or a resend (which the
        // retry middleware sends on the main thread, the callers on the
        // pool's), is given the next.
        const auto numbering = std::make_shared<Preflight>();
        numbering->setPreflight(
            [state = state_, weak = std::weak_ptr(manager)](net::URLRequest request) -> std::optional<net::URLRequest> {
                std::optional<std::string> number;
                if (const auto client = weak.lock(); client && !RunLoop::isMainThread())
                    number = numberUnderWay(*client, request);
                if (!number) {
                    number = std::to_string(++state->lastNumber);
                    foundation::MutexLock lock(state->mutex);
                    state->made[*number] = state->elapsed();
                }
                request.setValue(*number, kRequestHeader);
                return request;
            });
        manager->addMiddleware(numbering);
        auto pool = std::make_shared<ActionPool>(race_.threads);
        std::atomic<int>& unfinished = state_->unfinished;
        std::vector<foundation::Clock::AlarmId> alarms;
        const auto at = [&](double seconds, std::function<void()> action) {
            ++unfinished;
            alarms.push_back(
                clock->scheduleAlarm(start + seconds, [pool, action = std::move(action)] { pool->post(action); }));
        };
        for (std::size_t index = 0; index < state_->callers.size(); ++index) {
            auto& caller = state_->callers[index];
            if (caller.cancel != RaceCaller::Cancel::Never) ++unfinished;
            at(caller.sendsAt, [this, manager, clock, pool, index] {
                send(manager, index);
                auto& caller = state_->callers[index];
                if (caller.cancel == RaceCaller::Cancel::AtOnce) cancel(index);
                if (caller.cancel == RaceCaller::Cancel::Later)
                    clock->scheduleAlarm(clock->uptime() + caller.cancelsAfter,
                                         [this, pool, index] { pool->post([this, index] { cancel(index); }); });
            });
        }
        // The host's cancels run while callers come and cancel.
        std::mt19937 random(race_.seed ^ 0x5eedu);
        for (const bool all : {true, false}) {
            const double every = all ? race_.cancelAllEvery : race_.cancelTagEvery;
            if (every <= 0) continue;
            for (double moment = every; moment < 56; moment += every) {
                const int line = std::uniform_int_distribution(0, race_.lines - 1)(random);
                at(moment, [this, manager, all, line] {
                    if (all) manager->cancelAllOperations();
                    else manager->cancelOperationsWithTag(tag(line));
                    --state_->unfinished;
                });
            }
        }
        const auto realSeconds = [&](double seconds) {
            return std::chrono::milliseconds(static_cast<long>(seconds / race_.speed * 1000));
        };
        const bool ended = RunLoop::main().runUntil(
            [&] { return unfinished == 0 && !manager->isPerformingOperations() && retry->requestsFollowed() == 0; },
            realSeconds(200) + std::chrono::seconds(60));
        for (const auto alarm : alarms) clock->cancelAlarm(alarm);
        pool.reset();
        RunLoop::main().runPendingTasks();
        EXPECT_TRUE(ended) << "requests still under way at the end of the race: " << unfinished
                           << " sends and cancels not made, " << manager->operationQueue()->operationCount()
                           << " operations queued, " << retry->requestsFollowed() << " requests followed";
        return count();
    }

    static std::string tag(int line) { return "line-" + std::to_string(line); }

private:
    struct State {
        std::vector<Endpoint> endpoints;
        std::deque<RaceCaller> callers;
        std::atomic<int> unfinished{0};
        foundation::Mutex mutex;
        // When each line's requests arrived, with their numbers, and when the
        // client made the request of each number, in seconds of the race's
        // clock.
        std::map<int, std::vector<std::pair<double, std::string>>> arrivals GUARDED_BY(mutex);
        std::map<std::string, double> made GUARDED_BY(mutex);
        std::atomic<std::uint64_t> lastNumber{0};
        // When the race began, on the clock.
        std::atomic<double> start{0};

        // Seconds since the race began.
        double elapsed() const { return foundation::Clock::current()->uptime() - start; }
    };

    std::string path(int line) const { return "api/race/" + std::to_string(race_.seed) + "/" + std::to_string(line); }
    static int lineOf(std::string_view path) {
        int line = 0;
        std::from_chars(path.data() + path.rfind('/') + 1, path.data() + path.size(), line);
        return line;
    }

    // The number of the first request for the same URL under way in the
    // manager's queue, which a caller who allows no duplicates joins.
    static std::optional<std::string> numberUnderWay(const OVEditorRequestManager& manager,
                                                     const net::URLRequest& request) {
        for (const auto& queued : manager.operationQueue()->operations()) {
            const auto operation = std::dynamic_pointer_cast<OVSessionOperation>(queued);
            if (!operation || operation->isCancelled() || operation->isFinished()) continue;
            const auto& sent = operation->task()->originalRequest();
            if (sent.url() == request.url()) return sent.valueForHTTPHeaderField(kRequestHeader);
        }
        return std::nullopt;
    }

    void serve(testsupport::TestHTTPServer& server) {
        const std::string prefix = "/api/race/" + std::to_string(race_.seed) + "/";
        server.onPrefix("GET", prefix, [state = state_, seed = race_.seed](const auto& request) {
            const int line = lineOf(request.path);
            const auto clock = foundation::Clock::current();
            std::size_t attempt = 0;
            {
                const auto number = request.headers.find(kRequestHeader);
                foundation::MutexLock lock(state->mutex);
                auto& arrived = state->arrivals[line];
                attempt = arrived.size();
                arrived.emplace_back(state->elapsed(), number == request.headers.end() ? "" : number->second);
            }
            const Endpoint endpoint = state->endpoints.at(static_cast<std::size_t>(line));
            Reply reply{.status = 503, .body = R"({"detail": "busy"})"};
            if (endpoint == Endpoint::RecoversOnce && attempt > 0) {
                reply.status = 200;
                reply.body = R"({"ok": true})";
            }
            if (endpoint == Endpoint::QuickFailures) return reply;
            std::seed_seq sequence{seed, static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(attempt)};
            std::mt19937 random(sequence);
            const double delay = std::uniform_real_distribution(0.4, 1.2)(random);
            reply.holdUntil = std::make_shared<testsupport::Gate>();
            clock->scheduleAlarm(clock->uptime() + delay, [gate = reply.holdUntil] { gate->open(); });
            return reply;
        });
    }

    void send(const OVEditorRequestManagerPtr& manager, std::size_t index) {
        auto& caller = state_->callers[index];
        auto request = manager->GET(path(caller.line), nullptr);
        request->setProperty(std::to_string(index), kCallerProperty);
        auto operation = manager->sendRequestAllowDuplicates(
            request, false,
            [state = state_, index](const OVResponseObject&, const net::URLResponsePtr& response,
                                    const foundation::ErrorPtr& error) {
                auto& caller = state->callers[index];
                const auto http = std::dynamic_pointer_cast<const net::HTTPURLResponse>(response);
                caller.answers.push_back({.at = state->elapsed(),
                                          .code = error ? error->code() : (http ? http->statusCode() : 0),
                                          .afterCancel = caller.cancelReturned.load(),
                                          .afterCancelSettled = caller.cancelSettled});
                OVSessionOperationPtr letGo;
                foundation::MutexLock lock(caller.mutex);
                caller.answered = true;
                letGo.swap(caller.handle);
            });
        operation->setTag(tag(caller.line));
        caller.operation = operation;
        caller.sentIt = operation->task()->originalRequest().propertyForKey(kCallerProperty) == std::to_string(index);
        {
            foundation::MutexLock lock(caller.mutex);
            if (!caller.answered && caller.cancel != RaceCaller::Cancel::Never) caller.handle = std::move(operation);
        }
        --state_->unfinished;
    }

    void cancel(std::size_t index) {
        auto& caller = state_->callers[index];
        OVSessionOperationPtr handle;
        {
            foundation::MutexLock lock(caller.mutex);
            handle = caller.handle;
        }
        caller.cancelledAt = state_->elapsed();
        if (handle) {
            handle->cancel();
            caller.cancelledUnstarted = caller.sentIt && !handle->hasStarted();
            caller.cancelledIt = true;
        }
        caller.cancelReturnedAt = state_->elapsed();
        caller.cancelReturned = true;
        {
            foundation::MutexLock lock(caller.mutex);
            caller.handle = nullptr;
        }
        foundation::DispatchQueue::main()->async(
            [state = state_, index] { state->callers[index].cancelSettled = true; });
        --state_->unfinished;
    }

    CallerRaceFigures count() const {
        CallerRaceFigures figures;
        // By line: how many of its callers had their request cancelled (by
        // their own cancel, another caller's or the host's), and when the
        // last of them was: as its own cancel returned, or as it heard 8005,
        // whichever came first.
        std::map<int, double> lastCancel;
        std::map<int, int> cancelledOfLine;
        for (std::size_t index = 0; index < state_->callers.size(); ++index) {
            const auto& caller = state_->callers[index];
            ++figures.callers;
            figures.cancelled += caller.cancelledIt;
            double cancelledAt =
                caller.cancelledIt ? caller.cancelReturnedAt.load() : std::numeric_limits<double>::infinity();
            const auto heard8005 = std::ranges::find(caller.answers, 8005, &RaceCaller::Answer::code);
            if (heard8005 != caller.answers.end()) cancelledAt = std::min(cancelledAt, heard8005->at);
            if (cancelledAt < std::numeric_limits<double>::infinity()) {
                ++cancelledOfLine[caller.line];
                lastCancel[caller.line] = std::max(lastCancel[caller.line], cancelledAt);
            }
            figures.joined += !caller.sentIt;
            const bool due = !(caller.sentIt && caller.cancelledUnstarted);
            figures.unstarted += !due;
            figures.twice += caller.answers.size() > 1;
            figures.afterOwnCancel += std::ranges::any_of(caller.answers, [](const RaceCaller::Answer& answer) {
                return answer.afterCancel && answer.code != 8005;
            });
            const auto late = std::ranges::find_if(caller.answers, [](const RaceCaller::Answer& answer) {
                return answer.afterCancelSettled && answer.code == 8005;
            });
            if (late != caller.answers.end()) {
                ++figures.late8005;
                if (figures.heardLate.size() < 10)
                    figures.heardLate.push_back(describe(index) + "; heard 8005 at " + std::to_string(late->at) +
                                                " s, its cancel returned at " +
                                                std::to_string(caller.cancelReturnedAt.load()) + " s");
            }
            if (due && caller.answers.empty()) {
                ++figures.never;
                if (figures.stranded.size() < 10) figures.stranded.push_back(describe(index));
            }
        }
        foundation::MutexLock lock(state_->mutex);
        const auto made = state_->made;
        const auto madeAt = [&made](const std::string& number) {
            const auto found = made.find(number);
            return found == made.end() ? std::numeric_limits<double>::infinity() : found->second;
        };
        for (const auto& [line, cancelled] : cancelledOfLine) {
            if (cancelled != race_.callersPerLine) continue;
            ++figures.linesAllCancelled;
            const auto found = state_->arrivals.find(line);
            if (found == state_->arrivals.end()) continue;
            // A request leaves the client as it is sent or soon after, never
            // once its operation is cancelled: one made before the last cancel
            // may arrive after it; one the client made after it (or that
            // carries no number the client gave) is counted.
            const double last = lastCancel[line];
            const auto after = std::ranges::count_if(
                found->second, [&](const auto& arrival) { return madeAt(arrival.second) > last; });
            figures.requestsAfterAllCancelled += static_cast<int>(after);
            figures.linesSentAfterAllCancelled += after > 0;
            if (after == 0 || figures.sentAfterCancel.size() >= 10) continue;
            std::ostringstream out;
            out << "line " << line << ", its last caller cancelled at " << last << " s; requests arrived at";
            for (const auto& [at, number] : found->second)
                out << " " << at << " s (number " << number << ", made at " << madeAt(number) << " s)";
            figures.sentAfterCancel.push_back(out.str());
        }
        return figures;
    }

    std::string describe(std::size_t index) const {
        const auto& caller = state_->callers[index];
        std::ostringstream out;
        out << "caller " << index << " of line " << caller.line << " (" << (caller.first ? "first" : "follower")
            << (caller.sentIt ? ", sent its request" : ", joined") << ", sent at " << caller.sendsAt << " s";
        if (caller.cancel != RaceCaller::Cancel::Never) out << ", cancelled at " << caller.cancelledAt.load() << " s";
        out << ")";
        if (const auto operation = caller.operation.lock())
            out << "; its operation " << operation->description() << " started " << operation->hasStarted()
                << ", cancelled " << operation->isCancelled() << ", finished " << operation->isFinished()
                << ", handed over " << operation->isHandedOver() << ", answered " << operation->isAnswered();
        else out << "; its operation freed";
        return out.str();
    }

    const CallerRaceCase race_;
    const std::shared_ptr<State> state_;
};

class CallersOnRealThreads : public ::testing::TestWithParam<CallerRaceCase> {
protected:
    CallerRaceFigures run(const CallerRaceCase& race) {
        const foundation::Clock::Scope time(std::make_shared<testsupport::SpedUpClock>(race.speed));
        testsupport::TestHTTPServer server;
        auto manager = OVEditorRequestManager::create(server.baseURL());
        const auto retry = std::dynamic_pointer_cast<OVRequestRetryMiddleware>(manager->middleware().back());
        CallerRace callers(race, server);
        const auto figures = callers.play(manager, retry);
        manager.reset();
        server.stop();
        return figures;
    }

    testsupport::TemporaryDirectory container;
    foundation::Container::Scope containerRoot{std::make_shared<foundation::Container>(container.path())};
};

TEST_P(CallersOnRealThreads, EveryCallerIsAnsweredOnce) {
    const auto figures = run(GetParam());
    RecordProperty("figures", figures.text());
    EXPECT_EQ(figures.never, 0) << figures.text();
    EXPECT_EQ(figures.twice, 0) << figures.text();
    EXPECT_EQ(figures.afterOwnCancel, 0) << figures.text();
    EXPECT_EQ(figures.late8005, 0) << figures.text();
    EXPECT_EQ(figures.requestsAfterAllCancelled, 0) << figures.text();
}

// The races below at a quarter of their size and four times as fast, to
// end within about 20 s each.
INSTANTIATE_TEST_SUITE_P(
    Races, CallersOnRealThreads,
    ::testing::Values(
        CallerRaceCase{.seed = 4, .lines = 250, .callersPerLine = 4, .threads = 4, .speed = 4},
        CallerRaceCase{.seed = 4,
                       .lines = 150,
                       .callersPerLine = 4,
                       .threads = 8,
                       .speed = 4,
                       .cancelAllEvery = 0.3,
                       .cancelTagEvery = 0.45},
        CallerRaceCase{.seed = 4, .lines = 150, .callersPerLine = 7, .threads = 4, .speed = 4, .cancelTagEvery = 0.2}));

// The races at full size and on the real clock, for the seeds listed in
// ORVANE_CALLER_RACE_SEEDS (as "4,5,6"): 1,000 lines of 4 callers from 4
// threads; the same from 8 threads with the host cancelling every operation
// every 0.3 s and a line's every 0.45 s; 600 lines of 7 callers with a
// line's operations cancelled every 0.2 s. About 100 s each, on the real
// clock, or ORVANE_CALLER_RACE_SPEED times faster.
TEST_F(CallersOnRealThreads, FullSizeRacesOfTheSeedsGiven) {
    const char* seeds = std::getenv("ORVANE_CALLER_RACE_SEEDS");
    if (!seeds) GTEST_SKIP() << "set ORVANE_CALLER_RACE_SEEDS to run them";
    const char* speedText = std::getenv("ORVANE_CALLER_RACE_SPEED");
    const double speed = speedText ? std::atof(speedText) : 1;
    std::string_view list = seeds;
    while (!list.empty()) {
        std::uint32_t seed = 0;
        const auto read = std::from_chars(list.data(), list.data() + list.size(), seed);
        list.remove_prefix(static_cast<std::size_t>(read.ptr - list.data()));
        if (!list.empty()) list.remove_prefix(1);
        for (const auto& race :
             {CallerRaceCase{.seed = seed, .lines = 1000, .callersPerLine = 4, .threads = 4, .speed = speed},
              CallerRaceCase{.seed = seed,
              .lines = 525,
              .callersPerLine = 4,
              .threads = 8,
              .speed = speed,
              .cancelAllEvery = 0.3,
              .cancelTagEvery = 0.45},
              CallerRaceCase{.seed = seed,
              .lines = 600,
              .callersPerLine = 7,
              .threads = 4,
              .speed = speed,
              .cancelTagEvery = 0.2}}) {
            SCOPED_TRACE(race.name());
            const auto figures = run(race);
            std::cout << race.name() << ": " << figures.text() << std::endl;
            EXPECT_EQ(figures.never + figures.twice + figures.afterOwnCancel + figures.late8005 +
                          figures.requestsAfterAllCancelled,
                      0);
        }
    }
}

} // namespace
