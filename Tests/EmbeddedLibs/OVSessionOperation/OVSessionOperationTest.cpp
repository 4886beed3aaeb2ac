#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "EmbeddedLibs/OVSessionOperation/URLRequestHelpers.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>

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
