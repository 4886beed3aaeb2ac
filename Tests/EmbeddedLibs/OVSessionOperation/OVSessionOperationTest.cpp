#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "EmbeddedLibs/OVSessionOperation/URLRequestHelpers.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <random>
#include <thread>

using foundation::RunLoop;
using testsupport::Reply;

namespace {

const net::URL kURL = *net::URL::fromString("https://edit.orvane.example/api/maps?page=2");

TEST(ResponseTests, StatusContentTypeAndJSON) {
    auto withType = [](int status, std::optional<std::string> type) {
        std::map<std::string, std::string> headers;
        if (type) headers["Content-Type"] = *type;
        return net::HTTPURLResponse(kURL, status, headers);
    };
    for (auto [status, success] : {std::pair{200, true}, {299, true}, {199, false}, {300, false}, {404, false}})
        EXPECT_EQ(hasSuccessStatus(withType(status, std::nullopt)), success) << status;
    net::URLResponse notHTTP(kURL, "text/plain", 3);
    EXPECT_TRUE(hasSuccessStatus(notHTTP));
    EXPECT_FALSE(contentTypeMatchesAccept(notHTTP, "*/*"));

    struct Case {
        std::optional<std::string> contentType;
        const char* accept;
        bool matches;
    };
    const Case cases[] = {
        {"text/html", "application/json", false},
        {"application/json; charset=utf-8", "application/json", true},
        {std::nullopt, "application/json", true},
        {"image/png", "image/*", true},
        {"text/plain", "*/*", true},
        {"plain", "*/*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contentTypeMatchesAccept(withType(200, c.contentType), c.accept), c.matches)
            << c.contentType.value_or("none") << " vs " << c.accept;
    EXPECT_FALSE(isJSON(withType(200, std::nullopt)));
    EXPECT_TRUE(isJSON(withType(200, "application/json")));
    EXPECT_EQ(completionKey(net::URLRequest(kURL)), "_originalCompletion:https://edit.orvane.example/api/maps?page=2");
}

class SessionOperation : public ::testing::Test {
protected:
    // A session whose delegate feeds the operation like the request manager.
    class Feeder : public net::URLSessionDelegate {
    public:
        void didReceiveData(net::URLSession&, net::URLSessionDataTask&, const foundation::Data& data) override {
            if (auto op = operation.lock()) op->addResponseData(data);
        }
        void didCompleteWithError(net::URLSession&, net::URLSessionDataTask& task, foundation::ErrorPtr) override {
            // Like the request manager: a finished operation has left its queue.
            if (auto op = operation.lock(); op && !op->isFinished()) {
                auto response = task.response();
                foundation::DispatchQueue::main()->async([op, response] {
                    op->callCompletionsAndFinishWithResponse(response, OVResponseObject::fromData(*op->responseData()),
                                                             nullptr);
                });
            }
            completed = true;
        }
        std::weak_ptr<OVSessionOperation> operation;
        std::atomic<bool> completed = false;
    };

    // A completion that notes the code of each answer (200 without error).
    static OVRequestCompletion recordInto(std::vector<long>& answers) {
        return [&answers](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            answers.push_back(error ? error->code() : 200);
        };
    }

    void SetUp() override {
        queue = foundation::OperationQueue::create("operations");
        session = net::URLSession::create({}, feeder, foundation::OperationQueue::create("delegate"));
    }
    OVSessionOperationPtr operationFor(const std::string& path) {
        auto operation = OVSessionOperation::operationWithSession(
            session, net::URLRequest(*net::URL::fromString(server.baseURL() + path)));
        feeder->operation = operation;
        return operation;
    }

    testsupport::TestHTTPServer server;
    std::shared_ptr<Feeder> feeder = std::make_shared<Feeder>();
    foundation::OperationQueuePtr queue;
    net::URLSessionPtr session;
};

TEST_F(SessionOperation, CompletionsRunInOrderWithTheBody) {
    server.reply("GET", "/data", Reply{.body = "hello"});
    auto operation = operationFor("data");
    std::vector<std::string> calls;
    operation->addCompletion(
        [&](const OVResponseObject& object, const net::URLResponsePtr& response, const foundation::ErrorPtr& error) {
            calls.push_back("1:" + object.data()->toString() + (response && !error ? ":ok" : ""));
        });
    operation->addCompletion(nullptr);
    operation->addCompletion([&](const OVResponseObject& object, const net::URLResponsePtr&,
                                 const foundation::ErrorPtr&) { calls.push_back("2:" + object.data()->toString()); });
    EXPECT_EQ(operation->completions().size(), 2u);
    EXPECT_FALSE(operation->responseData().has_value());
    queue->addOperation(operation);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return operation->isFinished(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"1:hello:ok", "2:hello"}));
    EXPECT_EQ(operation->responseData()->toString(), "hello");
}

// A caller may keep the operation in what its completion captures: once
// answered, the operation lets go of its completions, and so of what they
// hold.
TEST_F(SessionOperation, AnAnsweredOperationLetsGoOfItsCompletions) {
    server.reply("GET", "/data", Reply{.body = "hello"});
    auto operation = operationFor("data");
    auto kept = std::make_shared<OVSessionOperationPtr>(operation);
    int calls = 0;
    operation->addCompletion(
        [kept, &calls](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) { ++calls; });
    queue->addOperation(operation);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return operation->isFinished(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(operation->completions().empty());
    EXPECT_EQ(kept.use_count(), 1) << "the completion still holds what it captured";
}

// One cancelled before it started calls nobody, and keeps none of them.
TEST_F(SessionOperation, ACompletionRefusedAfterACancelBeforeStartIsLetGo) {
    auto operation = operationFor("never");
    auto token = std::make_shared<int>(0);
    operation->addCompletion([token](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) {
        ADD_FAILURE() << "called";
    });
    operation->cancel();
    operation->callCompletionsAndFinishWithResponse(nullptr, OVResponseObject(), nullptr);
    EXPECT_TRUE(operation->completions().empty());
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(SessionOperation, CancelledBeforeStartNeverResumesItsTask) {
    queue->setSuspended(true);
    auto operation = operationFor("never");
    bool called = false;
    operation->addCompletion(
        [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) { called = true; });
    queue->addOperation(operation);
    operation->cancel();
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_EQ(server.requestCount(), 0u);
    RunLoop::main().runPendingTasks();
    EXPECT_FALSE(called);
}

// The cancel of an operation another caller joined may be either's, and
// neither asked for the other's: cancelled before it starts, the operation
// answers the joined caller and the one who sent it with 8005 at once, once
// each. (A sender alone cancels for itself, and hears nothing.)
TEST_F(SessionOperation, ACallerWhoJoinedAnOperationCancelledBeforeItStartsHears8005) {
    queue->setSuspended(true);
    auto operation = operationFor("never");
    std::vector<long> sender, joined;
    operation->addCompletion(recordInto(sender));
    OVRequestCompletion joiner = recordInto(joined);
    ASSERT_TRUE(operation->addCompletionIfUnanswered(joiner));
    queue->addOperation(operation);
    operation->cancel();
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(joined, std::vector<long>{8005}) << "the joined caller was not answered at the cancel";
    EXPECT_EQ(sender, std::vector<long>{8005}) << "the sender was not answered at the cancel";
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    operation->callCompletionsAndFinishWithResponse(nullptr, OVResponseObject(), nullptr);
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(joined.size(), 1u) << "the joined caller was not answered once";
    EXPECT_EQ(sender.size(), 1u) << "the sender was not answered once";
    EXPECT_EQ(server.requestCount(), 0u);
}

// An operation that runs, once each, what a test gives it at its seams: as
// its task resumes, and as a cancel that let go of its lock ends the task.
class Seamed : public OVSessionOperation {
public:
    using OVSessionOperation::OVSessionOperation;
    std::function<void()> asTheTaskResumes;
    std::function<void()> asTheCancelEndsTheTask;

protected:
    void taskWillResume() override {
        if (const auto run = std::exchange(asTheTaskResumes, nullptr)) run();
    }
    void cancelWillEndTheTask() override {
        if (const auto run = std::exchange(asTheCancelEndsTheTask, nullptr)) run();
    }
};

// An operation cancelled from another thread as the queue starts it, once
// start() has decided to start it and before its task resumes. It has
// started as far as its callers go: the cancel answers each, the one who
// sent it and one who joined, with 8005 at once and once, and the task goes
// no further.
TEST_F(SessionOperation, ACancelAsTheOperationStartsAnswersEveryCaller) {
    const auto operation =
        std::make_shared<Seamed>(session, net::URLRequest(*net::URL::fromString(server.baseURL() + "starting")));
    feeder->operation = operation;
    std::vector<long> sender, joined;
    operation->addCompletion(recordInto(sender));
    OVRequestCompletion joiner = recordInto(joined);
    ASSERT_TRUE(operation->addCompletionIfUnanswered(joiner));
    operation->asTheTaskResumes = [weak = std::weak_ptr<OVSessionOperation>(operation)] {
        if (const auto cancelled = weak.lock()) cancelled->cancel();
    };
    queue->addOperation(operation);
    queue->waitUntilAllOperationsAreFinished();
    const bool answered = RunLoop::main().runUntil([&] { return !sender.empty() && !joined.empty(); });
    EXPECT_TRUE(answered) << "a caller was never answered: the sender heard " << sender.size()
                          << " answers, the joined caller " << joined.size();
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(sender, std::vector<long>{8005});
    EXPECT_EQ(joined, std::vector<long>{8005});
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting()) << "a finished operation shows as executing";
    EXPECT_EQ(server.requestCount(), 0u) << "the task of the cancelled operation was sent";
}

// A cancel has its answers on their way before it lets go of the
// operation's lock. The caller who sent the request cancels it too, from
// another thread, just after the host's cancel or a joined caller's took
// every caller: its own cancel finds nobody to answer, yet what it queues on
// the main queue once its cancel returned comes after its 8005.
TEST_F(SessionOperation, ACancelReturnsAfterTheAnswersOfACancelThatCameBefore) {
    struct Case {
        const char* first;
        bool joined;
    };
    for (const Case c : {Case{"the host's cancel", false}, Case{"a joined caller's cancel", true}}) {
        SCOPED_TRACE(c.first);
        const auto operation = std::make_shared<Seamed>(
            session, net::URLRequest(*net::URL::fromString(server.baseURL() + "cancelled-twice")));
        std::vector<std::string> heard;
        const auto noting = [&heard](std::string who) -> OVRequestCompletion {
            return
                [&heard, who](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
                    heard.push_back(who + " heard " + std::to_string(error ? error->code() : 200));
                };
        };
        operation->addCompletion(noting("the sender"));
        OVRequestCompletion joiner = noting("the joined caller");
        if (c.joined) {
            ASSERT_TRUE(operation->addCompletionIfUnanswered(joiner));
        }
        operation->asTheCancelEndsTheTask = [&] {
            std::thread sender([&] {
                operation->cancel();
                foundation::DispatchQueue::main()->async([&heard] { heard.push_back("the sender's cancel returned"); });
            });
            sender.join();
        };
        if (c.joined) operation->cancel();
        else operation->cancelAnsweringEveryCaller();
        RunLoop::main().runPendingTasks();
        std::vector<std::string> expected{"the sender heard 8005"};
        if (c.joined) expected.push_back("the joined caller heard 8005");
        expected.push_back("the sender's cancel returned");
        EXPECT_EQ(heard, expected);
    }
}

// A number one thread sets and another waits for: spinning at first, as it
// comes within nanoseconds when both threads run, then asleep, for a busy
// machine on which the one that sets it waits for a core.
class Signal {
public:
    void set(int value) {
        value_.store(value, std::memory_order_release);
        // A waiter that read the number before it changed is asleep by now.
        { foundation::MutexLock lock(mutex_); }
        changed_.notify_all();
    }
    int get() const { return value_.load(std::memory_order_acquire); }
    // Waits until `done` holds of the number, spinning a while before it
    // sleeps (and notes that it slept); false after a minute of real time.
    bool waitUntil(const std::function<bool(int value)>& done, bool* slept = nullptr) {
        for (int tries = 0; tries < 1 << 16; ++tries)
            if (done(get())) return true;
        if (slept) *slept = true;
        foundation::MutexLock lock(mutex_);
        return lock.waitFor(changed_, std::chrono::minutes(1), [&] { return done(get()); });
    }

private:
    std::atomic<int> value_{0};
    foundation::Mutex mutex_;
    std::condition_variable changed_;
};

// Two actions started at once, round after round: one on the test's thread,
// the other on a thread of its own. Which comes first when both start
// together depends on the machine and its load, so the rounds seek that
// moment: each round one of them waits a few steps of a spin longer than the
// other, by a lead that grows when the test's action came first and shrinks
// when the other's did, give or take a few steps drawn at random. Half the
// rounds then set off within a band of about 150 ns about that moment (also
// beside busy processes), and some of them bring one action between what
// the other checks and what it does on it.
class SideBySide {
public:
    SideBySide(std::function<void(int round)> theirs, std::uint32_t seed)
        : theirs_(std::move(theirs)), random_(seed), thread_([this] { work(); }) {}
    ~SideBySide() {
        go_.set(kStop);
        thread_.join();
    }
    // Runs `mine` here and their action there, for round `round` (from 1
    // on), then moves the lead by whether `mine` came first; false when the
    // other thread did not end its action within a minute.
    bool run(int round, const std::function<void()>& mine, const std::function<bool()>& mineCameFirst) {
        const int offset = lead_ + jitter_(random_);
        theirSpin_.store(std::max(0, -offset), std::memory_order_relaxed);
        // The other thread spins for it since it ended the last round.
        go_.set(round);
        spin(std::max(0, offset));
        mine();
        if (!done_.waitUntil([round](int done) { return done == round; })) return false;
        // A round the other thread slept through before it set off says
        // nothing of the moment. The step halves as the order turns, and
        // doubles while it keeps, so that the lead finds the moment again
        // soon after the threads were held up.
        const bool first = mineCameFirst();
        if (theirsSlept_) return true;
        step_ = first != lastFirst_ ? std::max(1, step_ / 2) : std::min(kLongestStep, step_ * 2);
        lastFirst_ = first;
        lead_ = std::clamp(lead_ + (first ? step_ : -step_), -kLongestLead, kLongestLead);
        return true;
    }

private:
    static constexpr int kStop = -1;
    static constexpr int kLongestLead = 5000;
    static constexpr int kLongestStep = 256;

    void work() {
        for (int round = 1;; ++round) {
            bool slept = false;
            while (!go_.waitUntil([round](int go) { return go == round || go == kStop; }, &slept)) {}
            if (go_.get() == kStop) return;
            theirsSlept_ = slept;
            spin(theirSpin_.load(std::memory_order_relaxed));
            theirs_(round);
            done_.set(round);
        }
    }
    static void spin(int count) {
        std::atomic<int> step{0};
        while (step.load(std::memory_order_relaxed) < count)
            step.store(step.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    const std::function<void(int round)> theirs_;
    std::mt19937 random_;
    std::uniform_int_distribution<int> jitter_{-8, 8};
    int lead_ = 0;
    int step_ = 1;
    bool lastFirst_ = false;
    std::atomic<int> theirSpin_{0};
    // Written before `done_` is set, read after.
    bool theirsSlept_ = false;
    Signal go_, done_;
    std::thread thread_;
};

// What one round of a race did to its operation, and what its callers
// heard: how many answers, and the code of the last (200 for the result).
struct RaceRound {
    struct Heard {
        std::atomic<int> answers{0};
        std::atomic<long> code{0};
    };
    std::shared_ptr<Seamed> operation;
    Heard sender, joiner;
    std::atomic<bool> resumed{false};
    bool joined = false;

    static OVRequestCompletion noting(Heard& heard) {
        return [&heard](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            heard.code = error ? error->code() : 200;
            ++heard.answers;
        };
    }
    void join() {
        OVRequestCompletion completion = noting(joiner);
        joined = operation->addCompletionIfUnanswered(completion);
    }
    std::string heard() const {
        return "the sender heard " + std::to_string(sender.answers) + " answers, the joined caller " +
               std::to_string(joiner.answers) + (resumed ? "; its task resumed" : "; its task never resumed");
    }
};

// Races of two threads over one operation, each round a new one: its start
// and the cancel of the caller who sent it; a caller joining it and that
// cancel; its answer and a cancel once it started. Its lock decides the
// order of each pair, and the callers are answered as that order says: the
// sender's own cancel lets it go unanswered only when the task never
// resumes and nobody joined, every caller that joined is answered once, and
// a started operation answers each caller once, with its result or 8005.
TEST_F(SessionOperation, TwoThreadsActingOnItAtOnceAnswerItsCallersAsItsLockOrdersThem) {
    // Its tasks complete as cancelled when resumed, without a request.
    session->invalidateAndCancel();
    struct Race {
        const char* name;
        std::function<void(RaceRound&)> ready, here, there;
        // Whether `here` came first, and what went wrong, if anything (empty),
        // once both acted and the main queue ran what they set off.
        std::function<bool(const RaceRound&)> hereFirst;
        std::function<std::string(const RaceRound&)> wrong;
    };
    const auto ownCancel = [](RaceRound& round) { round.operation->cancel(); };
    const Race races[] = {
        {"its start and the sender's cancel", [](RaceRound&) {}, [](RaceRound& round) { round.operation->start(); },
         ownCancel, [](const RaceRound& round) { return round.resumed.load(); },
         [](const RaceRound& round) -> std::string {
             if (round.operation->isExecuting()) return "a finished operation shows as executing";
             if (round.sender.answers != (round.resumed ? 1 : 0))
                 return std::string(round.resumed ? "started" : "cancelled before it started") + ", and " +
                        round.heard();
             return {};
         }},
        {"a caller joining it and the sender's cancel", [](RaceRound&) {}, [](RaceRound& round) { round.join(); },
         ownCancel, [](const RaceRound& round) { return round.joined; },
         [](const RaceRound& round) -> std::string {
             const int owed = round.joined ? 1 : 0;
             if (round.sender.answers != owed || round.joiner.answers != owed)
                 return std::string(round.joined ? "joined before the cancel" : "turned away") + ", and " +
                        round.heard();
             return {};
         }},
        {"its answer and a cancel once it started",
         [](RaceRound& round) {
             round.join();
             round.operation->start();
         },
         [](RaceRound& round) {
             round.operation->callCompletionsAndFinishWithResponse(nullptr, OVResponseObject(), nullptr);
         },
         ownCancel, [](const RaceRound& round) { return round.sender.code == 200; },
         [](const RaceRound& round) -> std::string {
             if (round.sender.answers != 1 || round.joiner.answers != 1) return round.heard();
             return {};
         }},
    };
    // 20,000 rounds a race, or as many as three seconds allow on a machine
    // whose cores are all busy.
    constexpr int kRounds = 20000;
    constexpr auto kLongest = std::chrono::seconds(3);
    std::uint32_t seed = 1;
    std::string firstOfTheRounds;
    for (const auto& race : races) {
        SCOPED_TRACE(race.name);
        std::unique_ptr<RaceRound> round;
        SideBySide threads([&](int) { race.there(*round); }, seed++);
        int rounds = 0, wrong = 0, hereFirst = 0;
        std::string first;
        const auto until = std::chrono::steady_clock::now() + kLongest;
        for (int index = 1; index <= kRounds && std::chrono::steady_clock::now() < until; ++index) {
            rounds = index;
            round = std::make_unique<RaceRound>();
            round->operation =
                std::make_shared<Seamed>(session, net::URLRequest(*net::URL::fromString(server.baseURL() + "raced")));
            round->operation->asTheTaskResumes = [&resumed = round->resumed] { resumed = true; };
            round->operation->addCompletion(RaceRound::noting(round->sender));
            race.ready(*round);
            // What the cancel answers comes on the main queue.
            const auto cameFirst = [&] {
                RunLoop::main().runPendingTasks();
                return race.hereFirst(*round);
            };
            ASSERT_TRUE(threads.run(
                index, [&] { race.here(*round); }, cameFirst))
                << "the other thread did not act in round " << index;
            hereFirst += race.hereFirst(*round);
            if (const auto what = race.wrong(*round); !what.empty() && ++wrong == 1)
                first = "round " + std::to_string(index) + ": " + what;
        }
        EXPECT_EQ(wrong, 0) << "in " << wrong << " of " << rounds << " rounds; first " << first;
        firstOfTheRounds += std::string(race.name) + ": " + std::to_string(hereFirst) + " of " +
                            std::to_string(rounds) + " rounds the first; ";
    }
    RecordProperty("rounds", firstOfTheRounds);
}

TEST_F(SessionOperation, CompletionsAfterACancelCarry8005) {
    server.reply("GET", "/done", Reply{.body = "x"});
    auto operation = operationFor("done");
    feeder->operation.reset(); // deliver by hand below
    queue->addOperation(operation);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return feeder->completed.load(); }));
    foundation::ErrorPtr received;
    bool gotResponse = true;
    operation->addCompletion(
        [&](const OVResponseObject& object, const net::URLResponsePtr& response, const foundation::ErrorPtr& error) {
            received = error;
            gotResponse = response != nullptr || !object.isNone();
        });
    operation->cancel();
    EXPECT_EQ(operation->task()->state(), net::URLSessionTaskState::Completed) << "a completed task is not cancelled";
    EXPECT_TRUE(operation->isFinished());
    operation->callCompletionsAndFinishWithResponse(operation->task()->response(), OVResponseObject(), nullptr);
    // The cancel's answer comes on the main queue.
    RunLoop::main().runPendingTasks();
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->domain(), "OrvaneErrorDomain");
    EXPECT_EQ(received->code(), 8005);
    EXPECT_EQ(received->localizedDescription(), "Operation cancelled");
    EXPECT_FALSE(gotResponse);
}

// An operation whose request a middleware took over has finished, but its
// callers still wait for the middleware's result: a cancel answers them
// with 8005 at once, once, and stops what the middleware does for it, once
// (at once when the operation was cancelled before it was handed over).
// The result the middleware brings after that (here a 503) reaches nobody.
TEST_F(SessionOperation, AHandedOverOperationCancelledAnswersOnceAndStopsTheMiddlewaresWork) {
    server.reply("GET", "/busy", Reply{.status = 503, .body = "x"});
    const auto busy = foundation::Error::withDescription("OrvaneErrorDomain", 503, "Service unavailable");
    for (const bool cancelledFirst : {false, true}) {
        SCOPED_TRACE(cancelledFirst ? "cancelled as it was handed over" : "cancelled after it was handed over");
        auto operation = operationFor("busy");
        feeder->operation.reset(); // the middleware answers
        feeder->completed = false;
        std::vector<long> answers;
        operation->addCompletion(
            [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
                answers.push_back(error ? error->code() : 0);
            });
        int stops = 0;
        queue->addOperation(operation);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return feeder->completed.load(); }));
        if (cancelledFirst) operation->cancel();
        operation->handOver([&] { ++stops; });
        operation->completeOperation();
        EXPECT_TRUE(operation->isHandedOver());
        EXPECT_EQ(stops, cancelledFirst ? 1 : 0);
        operation->cancel();
        operation->cancel();
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(answers, std::vector<long>{8005}) << "the cancel did not answer the callers at once";
        EXPECT_TRUE(operation->isAnswered());
        operation->callCompletionsAndFinishWithResponse(operation->task()->response(), OVResponseObject(), busy);
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(answers, std::vector<long>{8005}) << "the middleware's later result reached the callers";
    }
}

// The callers who joined an operation can be taken away to be answered
// elsewhere (by another operation that carries their request on); the one
// who sent it is let go uncalled. It then answers nobody and turns away a
// caller who would join it (to a request of its own), but its cancel still
// ends the wait of those taken, at once and once, wherever they wait, and
// what answers them there later reaches nobody.
TEST_F(SessionOperation, JoinedCallersTakenAwayWaitElsewhereAndItsCancelEndsTheirWait) {
    server.reply("GET", "/taken", Reply{.body = "{}"});
    auto operation = operationFor("taken");
    feeder->operation.reset();
    feeder->completed = false;
    auto sendersCapture = std::make_shared<int>(0);
    operation->addCompletion(
        [sendersCapture](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) {
            ADD_FAILURE() << "the sender was called";
        });
    std::vector<long> joined[2];
    for (auto& answers : joined) {
        OVRequestCompletion completion = [&answers](const OVResponseObject&, const net::URLResponsePtr&,
                                                    const foundation::ErrorPtr& error) {
            answers.push_back(error ? error->code() : 200);
        };
        ASSERT_TRUE(operation->addCompletionIfUnanswered(completion));
    }
    queue->addOperation(operation);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return feeder->completed.load(); })) << "the request never completed";
    auto taken = operation->takeJoinedCallers();
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(sendersCapture.use_count(), 1) << "the sender's completion was kept";
    EXPECT_TRUE(operation->isAnswered());
    EXPECT_TRUE(operation->isAwaited());
    OVRequestCompletion joiner = [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) {
        ADD_FAILURE() << "a caller joined an operation that answers nobody";
    };
    EXPECT_FALSE(operation->addCompletionIfUnanswered(joiner));

    auto elsewhere = operationFor("taken");
    for (const auto& caller : taken) EXPECT_TRUE(elsewhere->addCallerIfUnanswered(caller));
    taken.clear();
    operation->completeOperation();
    operation->cancel();
    RunLoop::main().runPendingTasks();
    for (const auto& answers : joined)
        EXPECT_EQ(answers, std::vector<long>{8005}) << "the cancel did not end the wait of a caller taken from it";
    EXPECT_FALSE(operation->isAwaited());
    elsewhere->callCompletionsAndFinishWithResponse(nullptr, OVResponseObject(), nullptr);
    operation->cancel();
    RunLoop::main().runPendingTasks();
    for (const auto& answers : joined) EXPECT_EQ(answers, std::vector<long>{8005}) << "answered twice";
    EXPECT_TRUE(operation->takeJoinedCallers().empty());
}

} // namespace
