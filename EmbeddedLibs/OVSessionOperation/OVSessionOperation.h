#pragma once

#include "EmbeddedLibs/OVSessionOperation/OVRequestCaller.h"
#include "EmbeddedLibs/OVSessionOperation/OVResponseObject.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Network/URLSession.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One queued request of the REST client: an asynchronous operation that
// resumes its data task when the queue starts it, collects the body, and
// calls the completions of every caller waiting for the request once, with
// the final result. Each caller is answered exactly once, by whichever
// takes its completion first. Cancelling finishes it at once; a running
// operation, or one handed over to a middleware that answers it later, then
// answers its callers with error 8005 and neither object nor response. One
// cancelled before it started calls no completion of the caller who sent it
// while no other joined it, and answers every caller with 8005 once others
// did. The cancel of one whose joined callers were taken to wait elsewhere
// ends their wait, wherever they wait, and only theirs.
class OVSessionOperation : public foundation::Operation {
public:
    static std::shared_ptr<OVSessionOperation> operationWithSession(const net::URLSessionPtr& session,
                                                                    const net::URLRequest& request);
    OVSessionOperation(const net::URLSessionPtr& session, const net::URLRequest& request);
    ~OVSessionOperation() override;

    void start() override;
    void cancel() override;
    // Cancels it for all its callers at once, as its client does when the
    // host cancels or when it goes away: every caller it has yet to answer
    // hears 8005, the one who sent it too, started or not.
    void cancelAnsweringEveryCaller();
    bool isAsynchronous() const override { return true; }
    void completeOperation();

    // Appends the completion of the caller who sends it; an empty one is
    // ignored.
    void addCompletion(OVRequestCompletion completion);
    // Those of the callers it has yet to answer.
    std::vector<OVRequestCompletion> completions() const;
    // Appends the completion of a caller who joins it (taking it) unless the
    // completions have already been taken to be called, which answers false
    // and leaves it to the caller: a caller joining a request in flight is
    // answered either way.
    bool addCompletionIfUnanswered(OVRequestCompletion& completion);
    // Takes the callers who joined it away, to be answered elsewhere, and
    // lets the one who sent it go uncalled: the operation answers none of
    // them, nor any who would join it from now on (they are turned away).
    // Its cancel still ends the wait of those taken, wherever they wait.
    // Empty once it has answered.
    std::vector<OVRequestCallerPtr> takeJoinedCallers();
    // Appends a caller taken from another operation, unless this one has
    // answered (false).
    bool addCallerIfUnanswered(const OVRequestCallerPtr& caller);

    void addResponseData(const foundation::Data& data);
    // All body bytes once the task completed; nullopt before.
    std::optional<foundation::Data> responseData() const;

    // Calls every completion in order with the result (or, once cancelled,
    // with error 8005), then forgets them and finishes; nobody once a cancel
    // took them.
    void callCompletionsAndFinishWithResponse(const net::URLResponsePtr& response, const OVResponseObject& object,
                                              const foundation::ErrorPtr& error);

    // Marks the request as taken over by a middleware that answers its
    // callers later, through callCompletionsAndFinishWithResponse (the retry
    // middleware, which sends it again). The operation finishes as its chain
    // stops, but its request goes on: a cancel still answers the callers with
    // 8005, and runs `stop` once (at once when the operation is cancelled
    // already), which ends what the middleware would still send.
    void handOver(std::function<void()> stop);
    bool isHandedOver() const;
    // Whether the queue started it: one cancelled before that calls no
    // completion of the caller who sent it.
    bool hasStarted() const;
    // Whether its completions have been taken to be called.
    bool isAnswered() const { return completionsCalled_; }
    // Whether a caller still waits for what it carries: it has yet to
    // answer, or callers taken from it have not been answered elsewhere.
    bool isAwaited() const;

    const net::URLSessionDataTaskPtr& task() const { return task_; }
    std::optional<std::string> tag() const;
    void setTag(std::optional<std::string> tag);

    // Error 8005 "Operation cancelled" in the kit's error domain.
    static foundation::ErrorPtr operationCancelledError();

    std::string description() const override;

protected:
    // Runs on the thread that starts the operation, once it is started and
    // before its task resumes: a test's seam for what another thread may do
    // at that moment.
    virtual void taskWillResume() {}
    // Runs on the thread that cancels it, once the cancel has taken the
    // callers it answers and let go of its lock, before it ends the task:
    // a test's seam for what another thread may do at that moment.
    virtual void cancelWillEndTheTask() {}

private:
    // The cancel; `everyCaller`: the caller who sent it is answered too,
    // even when it has not started.
    void cancelAnswering(bool everyCaller);

    net::URLSessionDataTaskPtr task_;
    mutable foundation::Mutex mutex_;
    std::optional<std::string> tag_ GUARDED_BY(mutex_);
    struct Waiting {
        OVRequestCallerPtr caller;
        bool joined = false;
    };
    // The callers it answers, in the order they came.
    std::vector<Waiting> callers_ GUARDED_BY(mutex_);
    // The joined callers taken to wait elsewhere.
    std::vector<std::weak_ptr<OVRequestCaller>> callersTaken_ GUARDED_BY(mutex_);
    bool handedOver_ GUARDED_BY(mutex_) = false;
    std::function<void()> stopHandedOver_ GUARDED_BY(mutex_);
    // Turns true, under the lock, once the completions are taken to be
    // called (answered, by a cancel too, or taken elsewhere).
    std::atomic<bool> completionsCalled_{false};
    bool started_ GUARDED_BY(mutex_) = false;
    foundation::Data backingResponseData_ GUARDED_BY(mutex_);
};

using OVSessionOperationPtr = std::shared_ptr<OVSessionOperation>;
