#pragma once

// The delegate, fixture and helpers the session tests share.

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Platform/Network/URLSession.h"
#include "Tests/Support/HoldUntil.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"
#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace urlsessiontest {

using namespace net;
using foundation::ErrorPtr;
using foundation::ManualClock;
using foundation::RunLoop;
using testsupport::Gate;
using testsupport::Reply;
using testsupport::TestHTTPServer;

// What the delegate heard about one task.
struct TaskLog {
    std::string body;
    std::vector<std::string> events; // "data", "redirect <status> <url>", "waiting", "complete"
    ErrorPtr error;
    int completions = 0;
    bool overlapped = false; // two calls for the task ran at once
};

// Records every delegate call; answers redirects and challenges as told.
class RecordingDelegate : public URLSessionDelegate {
public:
    std::function<std::optional<URLRequest>(const URLRequest& proposed)> redirectAnswer = [](const URLRequest& r) {
        return std::optional<URLRequest>(r);
    };
    URLSessionAuthChallengeDisposition challengeAnswer = URLSessionAuthChallengeDisposition::PerformDefaultHandling;
    // Keeps each task's first data call running until the session has
    // completed the task, so that any other call for it would overlap.
    bool holdFirstData = false;

    void didReceiveData(URLSession&, URLSessionDataTask& task, const foundation::Data& data) override {
        Call call(*this, task);
        bool first = record(task, "data", [&](TaskLog& log) {
            bool wasEmpty = log.body.empty();
            log.body += data.toString();
            return wasEmpty;
        });
        if (first && holdFirstData) {
            EXPECT_TRUE(testsupport::holdUntil([&] { return task.state() == URLSessionTaskState::Completed; }))
                << "the session did not complete the task while its data call ran";
        }
    }
    void didCompleteWithError(URLSession&, URLSessionDataTask& task, ErrorPtr error) override {
        Call call(*this, task);
        record(task, "complete", [&](TaskLog& log) {
            log.error = error;
            ++log.completions;
            sessionEvents_.push_back("complete");
            return true;
        });
    }
    void willPerformHTTPRedirection(URLSession&, URLSessionDataTask& task, const HTTPURLResponse& response,
                                    const URLRequest& newRequest,
                                    std::function<void(std::optional<URLRequest>)> completion) override {
        {
            Call call(*this, task);
            record(task, "redirect " + std::to_string(response.statusCode()) + " " + newRequest.url().absoluteString());
        }
        completion(redirectAnswer(newRequest));
    }
    void didReceiveChallenge(URLSession&, const URLAuthenticationChallenge& challenge,
                             std::function<void(URLSessionAuthChallengeDisposition)> completion) override {
        {
            std::lock_guard lock(mutex_);
            sessionEvents_.push_back("challenge " + challenge.host + ":" + std::to_string(challenge.port));
        }
        completion(challengeAnswer);
    }
    void taskIsWaitingForConnectivity(URLSession&, URLSessionDataTask& task) override {
        Call call(*this, task);
        record(task, "waiting");
    }
    void didBecomeInvalidWithError(URLSession&, ErrorPtr error) override {
        std::lock_guard lock(mutex_);
        sessionEvents_.push_back(error ? "invalid with error" : "invalid");
    }

    TaskLog log(const URLSessionDataTask& task) const {
        std::lock_guard lock(mutex_);
        auto found = logs_.find(task.taskIdentifier());
        return found == logs_.end() ? TaskLog{} : found->second;
    }
    bool isComplete(const URLSessionDataTask& task) const {
        std::lock_guard lock(mutex_);
        auto found = logs_.find(task.taskIdentifier());
        return found != logs_.end() && found->second.completions > 0;
    }
    bool hasEvent(const URLSessionDataTask& task, const std::string& event) const {
        auto events = log(task).events;
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    std::vector<std::string> sessionEvents() const {
        std::lock_guard lock(mutex_);
        return sessionEvents_;
    }

private:
    // Marks a call for a task as running, to catch two at once.
    struct Call {
        Call(RecordingDelegate& owner, URLSessionDataTask& task) : owner(owner), id(task.taskIdentifier()) {
            std::lock_guard lock(owner.mutex_);
            if (owner.inside_[id]++ > 0) owner.logs_[id].overlapped = true;
        }
        ~Call() {
            std::lock_guard lock(owner.mutex_);
            --owner.inside_[id];
        }
        RecordingDelegate& owner;
        std::uint64_t id;
    };

    bool record(
        const URLSessionDataTask& task, const std::string& event,
        const std::function<bool(TaskLog&)>& update = [](TaskLog&) { return true; }) {
        std::lock_guard lock(mutex_);
        auto& log = logs_[task.taskIdentifier()];
        log.events.push_back(event);
        return update(log);
    }

    mutable std::mutex mutex_;
    std::map<std::uint64_t, TaskLog> logs_;
    std::map<std::uint64_t, int> inside_;
    std::vector<std::string> sessionEvents_;
};

// A TCP port on 127.0.0.1 that is bound but not listening: connections to
// it are refused until listen() is called.
class ReservedPort {
public:
    ReservedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~ReservedPort() { ::close(fd_); }
    int port() const { return port_; }
    int fd() const { return fd_; }

private:
    int fd_;
    int port_;
};

class URLSessionTest : public ::testing::Test {
protected:
    TestHTTPServer server;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    URLSessionConfiguration configuration;
    URLSessionPtr session_;

    URLSession& session() {
        if (!session_)
            session_ = URLSession::create(configuration, delegate, foundation::OperationQueue::create("delegate"));
        return *session_;
    }
    URLRequest request(const std::string& path, const std::string& method = "GET") const {
        URLRequest result(*URL::fromString(server.baseURL() + path.substr(1)));
        result.setHTTPMethod(method);
        return result;
    }
    URLSessionDataTaskPtr start(const URLRequest& request) {
        auto task = session().dataTaskWithRequest(request);
        task->resume();
        return task;
    }
    TaskLog finish(const URLSessionDataTaskPtr& task) {
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return delegate->isComplete(*task); })) << task->description();
        return delegate->log(*task);
    }
    TaskLog load(const URLRequest& request) { return finish(start(request)); }

    static long code(const TaskLog& log) { return log.error ? log.error->code() : 0; }
    static int status(const URLSessionDataTask& task) {
        auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(task.response());
        return http ? http->statusCode() : 0;
    }
};

inline std::string pattern(std::size_t length, char seed) {
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (seed + i * 7 + i / 1000) % 26);
    return text;
}

} // namespace urlsessiontest
