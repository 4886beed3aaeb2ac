// Floor plans fetched from the editor service on a slow link: a plan keeps
// loading for as long as its bytes keep coming (an API call has 30 s in
// all), a stalled one ends at its idle limit, and a plan may be larger than
// an API answer.

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Classes/MapSurface/OVSVGMap.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/Gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using foundation::RunLoop;
using testsupport::Reply;

namespace {

const std::string kPlanHead = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><g id="rooms">)";
const std::string kPlanTail = R"(<rect x="10" y="10" width="50" height="40" fill="#ff0000"/></g></svg>)";

// A plan of about `length` bytes: its one room after `length` bytes of
// blank space.
std::string planOfLength(std::size_t length) { return kPlanHead + std::string(length, ' ') + kPlanTail; }

// An answer whose body goes out a piece at a time, each piece once the test
// lets it go: a slow but steady link, or one that stalls where the test
// stops letting pieces go.
class PacedAnswer {
public:
    PacedAnswer(const std::string& body, std::size_t pieceCount) {
        const std::size_t pieceLength = (body.size() + pieceCount - 1) / pieceCount;
        for (std::size_t start = 0; start < body.size(); start += pieceLength) {
            pieces_.push_back(body.substr(start, pieceLength));
            gates_.push_back(std::make_shared<testsupport::Gate>());
        }
        head_ = "HTTP/1.1 200 OK\r\nContent-Type: image/svg+xml\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n";
    }
    // Lets every waiting piece go, so that the server can stop.
    ~PacedAnswer() {
        for (const auto& gate : gates_) gate->open();
    }

    Reply reply() const {
        return Reply{
            .raw = [head = head_, pieces = pieces_, gates = gates_](const std::function<bool(std::string_view)>& send) {
                if (!send(head)) return;
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    gates[i]->waitUntilOpen();
                    if (!send(pieces[i])) return;
                }
            }};
    }
    std::size_t pieceCount() const { return pieces_.size(); }
    // Lets the next piece go; answers how many body bytes have gone by then.
    std::int64_t sendNextPiece() {
        gates_[released_]->open();
        sent_ += static_cast<std::int64_t>(pieces_[released_++].size());
        return sent_;
    }

private:
    std::string head_;
    std::vector<std::string> pieces_;
    std::vector<std::shared_ptr<testsupport::Gate>> gates_;
    std::size_t released_ = 0;
    std::int64_t sent_ = 0;
};

class PlanDownload : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    void fetch(const std::string& path) {
        asked = time->uptime();
        operation = OVSVGMap::requestForMapWithURL(server.baseURL() + path,
                                                   [this](const OVSVGMapPtr& m, const foundation::ErrorPtr& e) {
                                                       map = m;
                                                       error = e;
                                                       endedAfter = time->uptime() - asked;
                                                       finished = true;
                                                   });
        ASSERT_TRUE(operation);
    }
    // Generous: a plan of 32 MiB is inflated and read before it comes,
    // which takes a busy machine well over the run loop's usual 10 s.
    void waitUntilFinished() {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished; }, std::chrono::seconds(120)))
            << "the plan's completion never came";
    }
    // Lets the answer's next piece go and waits until the plan's request has
    // taken it in (or has ended).
    void sendNextPiece(PacedAnswer& answer) {
        const auto sent = answer.sendNextPiece();
        ASSERT_TRUE(RunLoop::main().runUntil([&] {
            return finished || operation->task()->countOfBytesReceived() >= sent;
        })) << "a piece of the plan did not arrive";
    }

    foundation::ManualClock::Scope time;
    OVSessionOperationPtr operation;
    double asked = 0;
    bool finished = false;
    OVSVGMapPtr map;
    foundation::ErrorPtr error;
    double endedAfter = 0;
};

// A plan arriving steadily for two minutes, a piece every 10 s, loads: the
// 30 s an API call may take do not bound it.
TEST_F(PlanDownload, APlanArrivingSteadilyLoadsHoweverLongItTakes) {
    PacedAnswer answer(planOfLength(1200), 12);
    server.reply("GET", "/steady.svg", answer.reply());
    fetch("steady.svg");
    for (std::size_t piece = 0; piece < answer.pieceCount() && !finished; ++piece) {
        if (piece > 0) time->advance(10);
        sendNextPiece(answer);
    }
    waitUntilFinished();
    ASSERT_TRUE(map) << "the plan failed after " << endedAfter << " s: " << (error ? error->description() : "");
    EXPECT_EQ(map->groups().size(), 1u);
    EXPECT_DOUBLE_EQ(endedAfter, 110);
}

// A plan whose bytes stop coming fails 15 s after the last one came (the
// request's idle limit), however long it has been loading.
TEST_F(PlanDownload, AStalledPlanFailsAtItsIdleLimit) {
    auto retry = std::dynamic_pointer_cast<OVRequestRetryMiddleware>(requestManager()->middleware().back());
    ASSERT_TRUE(retry);
    retry->setMaxRetryCount(0); // one attempt: a time-out would be resent
    PacedAnswer answer(planOfLength(1200), 12);
    server.reply("GET", "/stalled.svg", answer.reply());
    fetch("stalled.svg");
    for (int piece = 0; piece < 5; ++piece) {
        if (piece > 0) time->advance(10);
        sendNextPiece(answer);
    }
    ASSERT_FALSE(finished) << "the plan failed while it was arriving";
    time->advance(14.9);
    RunLoop::main().runPendingTasks();
    EXPECT_FALSE(finished) << "the plan failed before its idle limit";
    time->advance(0.1);
    waitUntilFinished();
    EXPECT_FALSE(map);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), net::URLErrorDomain);
    EXPECT_EQ(error->code(), net::URLErrorTimedOut);
    EXPECT_DOUBLE_EQ(endedAfter, 40 + 15);
}

// A plan may have up to kMaximumPlanLength bytes, an API answer up to the
// URL session's 32 MiB; what declares more is refused before its body comes.
TEST_F(PlanDownload, APlanMayBeLargerThanAnAPIAnswer) {
    constexpr std::int64_t apiAnswerLength = 32 * 1024 * 1024;
    static_assert(OVSVGMap::kMaximumPlanLength > apiAnswerLength);
    const auto declaring = [](std::int64_t length, const char* type) {
        return Reply{.raw = [length, type](const std::function<bool(std::string_view)>& send) {
            send("HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) +
                 "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
        }};
    };

    // A plan past an API answer's bound, gzipped on the wire: the bound
    // counts the inflated bytes.
    server.reply("GET", "/large.svg",
                 Reply{.body = planOfLength(apiAnswerLength + 1024), .contentType = "image/svg+xml", .gzip = true});
    fetch("large.svg");
    waitUntilFinished();
    ASSERT_TRUE(map) << (error ? error->description() : "");
    EXPECT_EQ(map->groups().size(), 1u);

    finished = false;
    server.reply("GET", "/too-large.svg", declaring(OVSVGMap::kMaximumPlanLength + 1, "image/svg+xml"));
    fetch("too-large.svg");
    waitUntilFinished();
    EXPECT_FALSE(map);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), net::URLErrorDataLengthExceedsMaximum) << error->description();

    server.reply("GET", "/api/large", declaring(apiAnswerLength + 1, "application/json"));
    foundation::ErrorPtr apiError;
    bool answered = false;
    requestManager()->sendRequest(
        requestManager()->GET("api/large", nullptr),
        [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr& e) {
            apiError = e;
            answered = true;
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; })) << "the API call's completion never came";
    ASSERT_TRUE(apiError);
    EXPECT_EQ(apiError->code(), net::URLErrorDataLengthExceedsMaximum) << apiError->description();
}

} // namespace
