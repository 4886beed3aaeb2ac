/*
 * Gathers each task's body under its task identifier and gives it to the task's completion when
 * the task ends. The completion is registered before the task is resumed; the session's delegate
 * calls then append data and finally take the entry out. A mutex guards the map, which is shared
 * between callers of load() and the delegate queue.
 */
#include "Platform/Network/DataTaskLoader.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"

#include <map>

namespace net {

class DataTaskLoader::Delegate : public URLSessionDelegate {
public:
    void add(std::uint64_t task, Completion completion) {
        foundation::MutexLock lock(mutex_);
        pending_[task].completion = std::move(completion);
    }

    void didReceiveData(URLSession&, URLSessionDataTask& task, const foundation::Data& data) override {
        foundation::MutexLock lock(mutex_);
        pending_[task.taskIdentifier()].body.append(data);
    }

    void didCompleteWithError(URLSession&, URLSessionDataTask& task, foundation::ErrorPtr error) override {
        Pending done;
        {
            foundation::MutexLock lock(mutex_);
            auto found = pending_.find(task.taskIdentifier());
            // The entry is erased when a task ends, so a second end for the same task would find
            // nothing and call nothing.
            if (found == pending_.end()) return;
            done = std::move(found->second);
            pending_.erase(found);
        }
        // Called after the lock is released, so a completion may call load() again, which takes
        // the same mutex in add().
        if (done.completion) done.completion(done.body, task.response(), std::move(error));
    }

private:
    struct Pending {
        foundation::Data body;
        Completion completion;
    };
    foundation::Mutex mutex_;
    std::map<std::uint64_t, Pending> pending_ GUARDED_BY(mutex_);
};

DataTaskLoader::DataTaskLoader(URLSessionConfiguration configuration)
    : delegate_(std::make_shared<Delegate>()),
      session_(URLSession::create(std::move(configuration), delegate_,
                                  foundation::OperationQueue::create("net.DataTaskLoader"))) {}

DataTaskLoader::~DataTaskLoader() { session_->invalidateAndCancel(); }

void DataTaskLoader::load(const URLRequest& request, Completion completion) {
    auto task = session_->dataTaskWithRequest(request);
    // Must come before resume(): a task that ended first would find no completion, and its outcome
    // would be lost.
    delegate_->add(task->taskIdentifier(), std::move(completion));
    task->resume();
}

int DataTaskLoader::statusCode(const URLResponsePtr& response) {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    // The cast gives null both for a null response and for one that is not HTTP.
    return http ? http->statusCode() : 0;
}

} // namespace net
