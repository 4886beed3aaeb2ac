// The session against servers that misbehave: every request ends within its
// time-out with the error that names what went wrong, and the session never
// takes in more than the request's maximum body.

#include "Tests/Platform/Network/URLSessionTestFixture.h"

#include <zlib.h>

#include <condition_variable>
#include <mutex>

namespace urlsessiontest {
namespace {

using Send = std::function<bool(std::string_view)>;

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
// libcurl hands over at most this much at a time, inflated or not.
constexpr std::int64_t OneWrite = 64 * KiB;

// Sends `chunk` until the client goes away.
void sendForever(const Send& send, const std::string& chunk) {
    // The first failed send ends the loop, so it is the client hanging up that frees the server
    // here.
    while (send(chunk)) {}
}

// A gzip body of zeros, streamed as it is compressed, that would inflate to
// 1 GiB: about 1 MiB on the wire.
void sendGzipBomb(const Send& send) {
    // A zeroed stream makes zlib use its default allocator. Adding 16 to the window bits of 15
    // asks for a gzip wrapper in place of the zlib one, to match the Content-Encoding the caller
    // sends.
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(MiB, '\0');
    std::string out(64 * KiB, '\0');
    bool open = true;
    // 1024 blocks of 1 MiB make the 1 GiB. The same block of zeros is fed each time, so neither
    // the input nor the output is ever held whole.
    for (int block = 0; block < 1024 && open; ++block) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        // The last block has to finish the stream, or the gzip trailer would be missing; the
        // blocks before it let zlib hold back output for better compression.
        const int flush = block == 1023 ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means deflate may have more to give for the same input, so it is
        // called again with an emptied buffer until it leaves room. A block that yields no output
        // yet sends nothing.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            const std::size_t produced = out.size() - stream.avail_out;
            if (produced > 0 && !send(std::string_view(out.data(), produced))) open = false;
        } while (open && stream.avail_out == 0);
    }
    // Reached after a client hang-up as well, since both loops stop on `open` and do not return;
    // zlib's state is freed either way.
    deflateEnd(&stream);
}

struct HostileCase {
    const char* name;
    std::function<void(const Send&)> serve;
    std::optional<std::int64_t> maximumBodyLength; // nullopt: the session's default
    long expectedCode;
    // Upper bound for countOfBytesReceived(). It may pass the maximum by one write, because a
    // write has already been handed over when its size is checked: for 1 MiB that is 1,048,576 +
    // 65,536 = 1,114,112 bytes.
    std::int64_t mostBytesHeld;
    std::string expectedBody = {};
};

class URLSessionHostileServerTest : public URLSessionTest {};

TEST_F(URLSessionHostileServerTest, EveryAnswerEndsWithItsErrorAndBoundedMemory) {
    const std::string okHead = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    server.reply("GET", "/ok", Reply{.body = "fine", .contentType = "text/plain"});
    const std::string target = server.baseURL() + "ok";
    // A bound of 0 means the answer must be turned down from its head, before any body byte
    // counts, even where body bytes follow in the same send. The redirect row allows one write of
    // the redirect's own body plus the 4 bytes of "fine".
    const HostileCase cases[] = {
        {"an endless body",
         [&](const Send& send) {
             if (send(okHead + "\r\n")) sendForever(send, std::string(16 * KiB, 'x'));
         },
         MiB, URLErrorDataLengthExceedsMaximum, MiB + OneWrite},
        {"a gzip bomb, under the session's default maximum",
         [&](const Send& send) {
             if (send(okHead + "Content-Encoding: gzip\r\n\r\n")) sendGzipBomb(send);
         },
         std::nullopt, URLErrorDataLengthExceedsMaximum, 32 * MiB + OneWrite},
        {"a declared length past the maximum",
         [&](const Send& send) { send(okHead + "Content-Length: 2147483648\r\n\r\nxxxx"); }, MiB,
         URLErrorDataLengthExceedsMaximum, 0},
        {"a redirect with an endless body",
         [&](const Send& send) {
             if (send("HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nConnection: close\r\n\r\n"))
                 sendForever(send, std::string(16 * KiB, 'r'));
         },
         MiB, 0, OneWrite + 4, "fine"},
        {"a garbage status line", [&](const Send& send) { send("HTTP/1.1 abc\r\nContent-Length: 2\r\n\r\nhi"); },
         std::nullopt, URLErrorBadServerResponse, 0},
        {"no status line", [&](const Send& send) { send("hello there\r\n\r\n"); }, std::nullopt,
         URLErrorBadServerResponse, 0},
        {"a negative length", [&](const Send& send) { send(okHead + "Content-Length: -5\r\n\r\nhello"); }, std::nullopt,
         URLErrorBadServerResponse, 0},
        {"two different lengths",
         [&](const Send& send) { send(okHead + "Content-Length: 2\r\nContent-Length: 5\r\n\r\nhello"); }, std::nullopt,
         URLErrorBadServerResponse, 0},
        {"endless headers",
         [&](const Send& send) {
             if (send(okHead)) sendForever(send, "X-Filler: " + std::string(1000, 'h') + "\r\n");
         },
         std::nullopt, URLErrorBadServerResponse, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is registered again for each row, so the handler in force is the one for
        // the row being run.
        server.reply("GET", "/hostile", Reply{.raw = c.serve});
        URLRequest sent = request("/hostile");
        sent.setMaximumResponseBodyLength(c.maximumBodyLength);
        auto task = start(sent);
        auto log = finish(task);
        EXPECT_EQ(code(log), c.expectedCode) << (log.error ? log.error->localizedDescription() : "");
        EXPECT_LE(task->countOfBytesReceived(), c.mostBytesHeld);
        // Stricter than the bound above: what reaches the delegate may not exceed the maximum at
        // all, not even by the one write that the received count is allowed.
        EXPECT_LE(static_cast<std::int64_t>(log.body.size()), c.maximumBodyLength.value_or(32 * MiB));
        if (c.expectedCode == 0) {
            EXPECT_EQ(log.body, c.expectedBody);
        }
    }
}

// Refusing makes the 301 itself the answer, without an error. Its body has no end, so the task can
// complete only if the session drops the connection instead of reading on; one write may be
// counted, but none of it is delivered.
TEST_F(URLSessionHostileServerTest, ARedirectTheDelegateRefusesComesWithoutItsBody) {
    server.reply("GET", "/moved", Reply{.raw = [](const Send& send) {
                     if (send("HTTP/1.1 301 Moved\r\nLocation: /elsewhere\r\nConnection: close\r\n\r\n"))
                         sendForever(send, std::string(16 * KiB, 'm'));
                 }});
    delegate->redirectAnswer = [](const URLRequest&) { return std::nullopt; };
    auto task = start(request("/moved"));
    auto log = finish(task);
    EXPECT_EQ(code(log), 0);
    EXPECT_EQ(status(*task), 301);
    EXPECT_EQ(log.body, "");
    EXPECT_LE(task->countOfBytesReceived(), OneWrite);
}

// A server that sends one byte each time the test lets it.
class Trickle {
public:
    // Permits add up: two calls before the server wakes let it send two bytes.
    void release() {
        std::lock_guard lock(mutex_);
        ++allowed_;
        changed_.notify_all();
    }
    void finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    // Uses up one permit per byte, and stops when finish() is called, the client is gone or no
    // permit comes for 10 s. That wait runs on real time, not on the manual clock, so an abandoned
    // test cannot hold the server for good. finish() wins over permits that are still left.
    void serve(const Send& send) {
        if (!send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n")) return;
        for (;;) {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return finished_ || allowed_ > 0; }) ||
                finished_)
                return;
            --allowed_;
            // Unlocked before sending, so release() and finish() do not have to wait for the
            // socket.
            lock.unlock();
            if (!send("t")) return;
        }
    }

private:
    // Guards: allowed_, finished_.
    std::mutex mutex_;
    std::condition_variable changed_;
    int allowed_ = 0;
    bool finished_ = false;
};

TEST_F(URLSessionHostileServerTest, ATrickleEndsAsTimedOutWithinTheRequestTimeOut) {
    ManualClock::Scope clock;
    // Shared with the handler, which may still be inside serve() when the test body returns.
    auto trickle = std::make_shared<Trickle>();
    server.reply("GET", "/trickle", Reply{.raw = [trickle](const Send& send) { trickle->serve(send); }});
    URLRequest sent = request("/trickle");
    sent.setTimeoutInterval(10);
    const double startedAt = clock->uptime();
    auto task = start(sent);
    // A total of 1000 shows that the response head has been taken in, so the clock first moves
    // with the transfer already under way.
    ASSERT_TRUE(testsupport::holdUntil([&] { return task->progress()->totalUnitCount() == 1000; }));
    // A byte every 3 s: progress all the time, but under a byte a second.
    // The first 10 s window ends between the fourth byte and the fifth; the
    // check due then travels to the session's thread, so time stops there
    // (moving on while it travels would only blur the bound).
    for (int bytes = 1; clock->uptime() - startedAt < 12; ++bytes) {
        // Each byte must be counted before time moves on, which fixes the arrivals at 0, 3, 6 and
        // 9 s. The fourth advance reaches 12 s and ends the loop, with 4 bytes in a window of 10
        // s.
        trickle->release();
        ASSERT_TRUE(testsupport::holdUntil([&] { return task->countOfBytesReceived() == bytes; }));
        clock->advance(3);
    }
    EXPECT_EQ(code(finish(task)), URLErrorTimedOut);
    EXPECT_EQ(clock->uptime() - startedAt, 12);
    // Lets the server's handler return at once instead of sitting out its own wait.
    trickle->finish();
}

// The counterpart of the trickle: 20 bytes fall into each 10 s, well over a byte a second, so six
// time-outs' worth of time passes without ending the task.
TEST_F(URLSessionHostileServerTest, ASlowButSteadyTransferIsNotAStall) {
    ManualClock::Scope clock;
    auto trickle = std::make_shared<Trickle>();
    server.reply("GET", "/steady", Reply{.raw = [trickle](const Send& send) { trickle->serve(send); }});
    URLRequest sent = request("/steady");
    sent.setTimeoutInterval(10);
    auto task = start(sent);
    ASSERT_TRUE(testsupport::holdUntil([&] { return task->progress()->totalUnitCount() == 1000; }));
    // Two bytes a second for a minute.
    for (int bytes = 1; bytes <= 120; ++bytes) {
        trickle->release();
        ASSERT_TRUE(testsupport::holdUntil([&] { return task->countOfBytesReceived() == bytes; }));
        // The clock moves after every second byte, so 120 bytes take 60 s.
        if (bytes % 2 == 0) clock->advance(1);
    }
    // 120 of the 1000 declared bytes have come, so the task cannot have completed by itself and
    // has to be cancelled.
    EXPECT_EQ(task->state(), URLSessionTaskState::Running);
    task->cancel();
    EXPECT_EQ(code(finish(task)), URLErrorCancelled);
    trickle->finish();
}

} // namespace
} // namespace urlsessiontest
