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

void OVSessionOperation::start() {
    if (isCancelled()) {
        completeOperation();
        return;
    }
    started_ = true;
    markExecuting();
    task_->resume();
}

// A running operation that is cancelled answers its callers with 8005 once,
// whether or not its task's completion still finds it in the queue: a
// caller waiting for an answer is never left hanging. So does one whose
// request a middleware took over, which also stops what that middleware
// would still send. One cancelled before it started calls nobody. The
// joined callers taken from it to wait elsewhere are answered too, and
// taken from where they wait at once, so that nothing but the cancel
// answers them from now on.
void OVSessionOperation::cancel() {
    const bool started = isExecuting();
    Operation::cancel();
    if (task_->state() != net::URLSessionTaskState::Completed) task_->cancel();
    bool answers = false;
    std::function<void()> stop;
    std::vector<OVRequestCompletion> taken;
    {
        foundation::MutexLock lock(mutex_);
        answers = started || handedOver_;
        stop.swap(stopHandedOver_);
        for (const auto& weak : callersTaken_)
            if (const auto caller = weak.lock())
                if (auto completion = caller->take()) taken.push_back(std::move(completion));
        callersTaken_.clear();
    }
    completeOperation();
    if (answers || !taken.empty()) {
        auto self = std::static_pointer_cast<OVSessionOperation>(shared_from_this());
        foundation::DispatchQueue::main()->async([self, answers, taken = std::move(taken)] {
            for (const auto& completion : taken) completion(OVResponseObject(), nullptr, operationCancelledError());
            if (answers) self->callCompletionsAndFinishWithResponse(nullptr, OVResponseObject(), nullptr);
        });
    }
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
    foundation::MutexLock lock(mutex_);
    std::vector<OVRequestCallerPtr> joined;
    if (completionsCalled_.exchange(true)) return joined;
    for (auto& waiting : callers_) {
        if (!waiting.joined) continue;
        callersTaken_.push_back(waiting.caller);
        joined.push_back(std::move(waiting.caller));
    }
    callers_.clear();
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
    // Called once; and never for an operation cancelled before it started,
    // whatever report of its task comes later. The completions are let go
    // of either way, as they will not be called again (a caller often keeps
    // this operation in what its completion captures), and are taken with
    // the mark, so that none is added after them.
    bool refused;
    std::vector<OVRequestCompletion> completions;
    {
        foundation::MutexLock lock(mutex_);
        refused = completionsCalled_.exchange(true) || (isCancelled() && !started_);
        for (const auto& waiting : callers_)
            if (auto completion = waiting.caller->take()) completions.push_back(std::move(completion));
        callers_.clear();
    }
    if (refused) {
        completeOperation();
        return;
    }
    for (const auto& completion : completions) {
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
