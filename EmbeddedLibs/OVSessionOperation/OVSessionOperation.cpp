#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

#include <algorithm>

std::shared_ptr<OVSessionOperation> OVSessionOperation::operationWithSession(const net::URLSessionPtr& session,
                                                                             const net::URLRequest& request) {
    return std::make_shared<OVSessionOperation>(session, request);
}

OVSessionOperation::OVSessionOperation(const net::URLSessionPtr& session, const net::URLRequest& request)
    : task_(session->dataTaskWithRequest(request)) {}

OVSessionOperation::~OVSessionOperation() = default;

foundation::ErrorPtr OVSessionOperation::operationCancelledError() {
    // The kit's own error domain; group 8xxx texts are fixed English.
    return foundation::Error::withDescription("OrvaneErrorDomain", 8005, "Operation cancelled");
}

// Whether it starts is decided under the lock its cancel marks it under,
// so that the two agree on it: a cancel either finds it started, and
// answers its callers, or keeps it from starting.
void OVSessionOperation::start() {
    bool starts = false;
    {
        foundation::MutexLock lock(mutex_);
        starts = started_ = !isCancelled();
        if (starts) markExecuting();
    }
    if (!starts) {
        completeOperation();
        return;
    }
    taskWillResume();
    task_->resume();
}

// A cancel takes the completions it answers as it marks the operation
// cancelled, under the lock that marks them answered: what a worker does
// with the operation's callers afterwards (answering them, or taking the
// joined ones to wait elsewhere) finds them taken, and what it did before
// left them to the cancel no more. A running operation, or one whose
// request a middleware took over, answers every caller with 8005, and its
// cancel stops what that middleware would still send. One that never
// started calls no completion of the caller who sent it (it is let go)
// while that caller is its only one: the cancel is that caller's own. Once
// others joined it, the cancel may be any one's, and each did not ask for
// the others': every caller hears 8005, the sender too. One that finished
// otherwise answers nobody more. The joined callers taken from it to wait
// elsewhere are answered too, and taken from where they wait at once, so
// that nothing but the cancel answers them from now on.
void OVSessionOperation::cancel() { cancelAnswering(false); }

void OVSessionOperation::cancelAnsweringEveryCaller() { cancelAnswering(true); }

void OVSessionOperation::cancelAnswering(bool everyCaller) {
    std::vector<OVRequestCompletion> answered;
    std::vector<OVRequestCompletion> letGo;
    std::function<void()> stop;
    {
        foundation::MutexLock lock(mutex_);
        Operation::cancel();
        const bool answersAll = everyCaller || handedOver_ || (started_ && !isFinished());
        const bool letsSenderGo = !answersAll && std::ranges::none_of(callers_, &Waiting::joined);
        if ((!started_ || answersAll) && !completionsCalled_.exchange(true)) {
            for (const auto& waiting : callers_)
                if (auto completion = waiting.caller->take())
                    (letsSenderGo ? letGo : answered).push_back(std::move(completion));
            callers_.clear();
        }
        for (const auto& weak : callersTaken_)
            if (const auto caller = weak.lock())
                if (auto completion = caller->take()) answered.push_back(std::move(completion));
        callersTaken_.clear();
        stop.swap(stopHandedOver_);
        // On their way before the lock is let go of: a cancel that comes
        // after this one, from another thread, returns after them.
        if (!answered.empty())
            foundation::DispatchQueue::main()->async([answered = std::move(answered)] {
                for (const auto& completion : answered)
                    completion(OVResponseObject(), nullptr, operationCancelledError());
            });
    }
    cancelWillEndTheTask();
    if (task_->state() != net::URLSessionTaskState::Completed) task_->cancel();
    completeOperation();
    letGo.clear();
    if (stop) stop();
}

void OVSessionOperation::handOver(std::function<void()> stop) {
    {
        foundation::MutexLock lock(mutex_);
        handedOver_ = true;
        // A cancel that comes later takes it; one that came before did not.
        if (!isCancelled()) {
            stopHandedOver_ = std::move(stop);
            return;
        }
    }
    if (stop) stop();
}

bool OVSessionOperation::isHandedOver() const {
    foundation::MutexLock lock(mutex_);
    return handedOver_;
}

bool OVSessionOperation::hasStarted() const {
    foundation::MutexLock lock(mutex_);
    return started_;
}

void OVSessionOperation::completeOperation() { markFinished(); }

void OVSessionOperation::addCompletion(OVRequestCompletion completion) {
    if (!completion) return;
    foundation::MutexLock lock(mutex_);
    callers_.push_back({.caller = std::make_shared<OVRequestCaller>(std::move(completion))});
}

bool OVSessionOperation::addCompletionIfUnanswered(OVRequestCompletion& completion) {
    foundation::MutexLock lock(mutex_);
    if (completionsCalled_) return false;
    if (completion)
        callers_.push_back({.caller = std::make_shared<OVRequestCaller>(std::move(completion)), .joined = true});
    return true;
}

bool OVSessionOperation::addCallerIfUnanswered(const OVRequestCallerPtr& caller) {
    foundation::MutexLock lock(mutex_);
    if (completionsCalled_) return false;
    callers_.push_back({.caller = caller, .joined = true});
    return true;
}

std::vector<OVRequestCallerPtr> OVSessionOperation::takeJoinedCallers() {
    std::vector<OVRequestCallerPtr> joined;
    std::vector<Waiting> sender;
    {
        foundation::MutexLock lock(mutex_);
        if (completionsCalled_.exchange(true)) return joined;
        for (auto& waiting : callers_) {
            if (!waiting.joined) {
                sender.push_back(std::move(waiting));
                continue;
            }
            callersTaken_.push_back(waiting.caller);
            joined.push_back(std::move(waiting.caller));
        }
        callers_.clear();
    }
    // What the sender's completion holds is let go of outside the lock.
    sender.clear();
    return joined;
}

std::vector<OVRequestCompletion> OVSessionOperation::completions() const {
    foundation::MutexLock lock(mutex_);
    std::vector<OVRequestCompletion> waiting;
    for (const auto& entry : callers_)
        if (auto completion = entry.caller->completion()) waiting.push_back(std::move(completion));
    return waiting;
}

bool OVSessionOperation::isAwaited() const {
    foundation::MutexLock lock(mutex_);
    if (!completionsCalled_) return true;
    return std::ranges::any_of(callersTaken_, [](const std::weak_ptr<OVRequestCaller>& weak) {
        const auto caller = weak.lock();
        return caller && caller->isWaiting();
    });
}

void OVSessionOperation::addResponseData(const foundation::Data& data) {
    foundation::MutexLock lock(mutex_);
    backingResponseData_.append(data);
}

std::optional<foundation::Data> OVSessionOperation::responseData() const {
    if (task_->state() != net::URLSessionTaskState::Completed) return std::nullopt;
    foundation::MutexLock lock(mutex_);
    return backingResponseData_;
}

void OVSessionOperation::callCompletionsAndFinishWithResponse(const net::URLResponsePtr& response,
                                                              const OVResponseObject& object,
                                                              const foundation::ErrorPtr& error) {
    // Called once; never after a cancel took the completions, whatever
    // report of its task comes later. The callers are taken with the mark,
    // so that none is added after them, and each completion just before it
    // is called: a cancel of the operation a caller joined may take it until
    // then. The completions are let go of either way, as they will not be
    // called again (a caller often keeps this operation in what its
    // completion captures).
    bool refused;
    std::vector<Waiting> callers;
    {
        foundation::MutexLock lock(mutex_);
        refused = completionsCalled_.exchange(true);
        callers.swap(callers_);
    }
    for (const auto& waiting : callers) {
        const auto completion = waiting.caller->take();
        if (!completion || refused) continue;
        if (isCancelled()) {
            completion(OVResponseObject(), nullptr, operationCancelledError());
        } else {
            completion(object, response, error);
        }
    }
    completeOperation();
}

std::optional<std::string> OVSessionOperation::tag() const {
    foundation::MutexLock lock(mutex_);
    return tag_;
}

void OVSessionOperation::setTag(std::optional<std::string> tag) {
    foundation::MutexLock lock(mutex_);
    tag_ = std::move(tag);
}

std::string OVSessionOperation::description() const {
    return foundation::stringWithFormat("<OVSessionOperation task %llu %@ tag=%@>", task_->taskIdentifier(),
                                        task_->originalRequest().url().absoluteString(), tag());
}
