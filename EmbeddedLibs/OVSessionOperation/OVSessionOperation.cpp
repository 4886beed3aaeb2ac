#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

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
// would still send. One cancelled before it started calls nobody.
void OVSessionOperation::cancel() {
    const bool started = isExecuting();
    Operation::cancel();
    if (task_->state() != net::URLSessionTaskState::Completed) task_->cancel();
    bool answers = false;
    std::function<void()> stop;
    {
        foundation::MutexLock lock(mutex_);
        answers = started || handedOver_;
        stop.swap(stopHandedOver_);
    }
    completeOperation();
    if (answers) {
        auto self = std::static_pointer_cast<OVSessionOperation>(shared_from_this());
        foundation::DispatchQueue::main()->async(
            [self] { self->callCompletionsAndFinishWithResponse(nullptr, OVResponseObject(), nullptr); });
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
    completions_.push_back(std::move(completion));
}

bool OVSessionOperation::addCompletionIfUnanswered(OVRequestCompletion& completion) {
    foundation::MutexLock lock(mutex_);
    if (completionsCalled_) return false;
    if (completion) completions_.push_back(std::move(completion));
    return true;
}

std::vector<OVRequestCompletion> OVSessionOperation::takeCompletions() {
    foundation::MutexLock lock(mutex_);
    std::vector<OVRequestCompletion> taken;
    if (!completionsCalled_.exchange(true)) taken.swap(completions_);
    return taken;
}

std::vector<OVRequestCompletion> OVSessionOperation::completions() const {
    foundation::MutexLock lock(mutex_);
    return completions_;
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
        completions.swap(completions_);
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
