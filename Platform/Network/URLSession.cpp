/*
 * Loads http and https requests as tasks on one libcurl thread per session and reports to a
 * delegate on an operation queue. A resumed task becomes a Record posted to that thread, where it
 * passes through cache, challenge, transfer and perhaps redirects or retries until finish ends it.
 * Callers, alarms and delegate answers reach a Record by posted commands, and a late answer is
 * recognised by its phase and step. What a task shows to callers is guarded by the task's own
 * mutex. Undelivered completions are counted, so an invalidated session says goodbye after the
 * last one.
 */
#include "Platform/Network/URLSession.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Network/CurlTransfer.h"
#include "Platform/Network/ResponseBodyLimit.h"
#include "Platform/Network/URLCachePolicy.h"
#include "Platform/Network/URLError.h"
#include "Platform/Network/URLRedirectPolicy.h"

#include <curl/curl.h>

#include <deque>
#include <mutex>
#include <set>
#include <strings.h>
#include <thread>
#include <utility>

namespace net {

namespace {

// Seconds from a failed attempt to the next. Attempts are not counted, so waiting ends by success,
// another error, cancellation or the resource time-out.
constexpr double kConnectivityRetryDelay = 2.0;
// A transfer slower than this for a whole request time-out has stalled.
constexpr double kMinimumBytesPerSecond = 1.0;

// The errors for which a session that waits for connectivity tries again. A lost connection or a
// time-out is not among them and ends the task.
bool isConnectivityError(long code) {
    return code == URLErrorCannotFindHost || code == URLErrorCannotConnectToHost ||
           code == URLErrorNotConnectedToInternet;
}

// Expected body length for progress: Content-Length, unless the body is
// encoded (the delegate sees the inflated bytes, which that does not count).
std::int64_t expectedLength(const HTTPURLResponse& response) {
    auto encoding = response.valueForHTTPHeaderField("Content-Encoding");
    // "identity" means that the body is not encoded, so its Content-Length still holds.
    if (encoding && strcasecmp(encoding->c_str(), "identity") != 0) return -1;
    return ResponseBodyLimit::declaredLength(response).value_or(-1);
}

} // namespace

// MARK: - Redirects

URLRequest URLSession::proposedRedirectRequest(const URLRequest& current, const URL& target, int status) {
    return URLRedirectPolicy::proposedRequest(current, target, status);
}

// MARK: - Delegate defaults

void URLSessionDelegate::didReceiveData(URLSession&, URLSessionDataTask&, const foundation::Data&) {}
void URLSessionDelegate::didCompleteWithError(URLSession&, URLSessionDataTask&, foundation::ErrorPtr) {}
// The task rests in AwaitingRedirect until `completion` is called, so an override must call it
// too, at once or later. Passing nullopt makes the redirect response itself the answer.
void URLSessionDelegate::willPerformHTTPRedirection(URLSession&, URLSessionDataTask&, const HTTPURLResponse&,
                                                    const URLRequest& newRequest,
                                                    std::function<void(std::optional<URLRequest>)> completion) {
    completion(newRequest);
}
// As with redirects, the task waits for the answer. Default handling lets the transfer start;
// CancelAuthenticationChallenge ends the task as cancelled.
void URLSessionDelegate::didReceiveChallenge(URLSession&, const URLAuthenticationChallenge&,
                                             std::function<void(URLSessionAuthChallengeDisposition)> completion) {
    completion(URLSessionAuthChallengeDisposition::PerformDefaultHandling);
}
void URLSessionDelegate::taskIsWaitingForConnectivity(URLSession&, URLSessionDataTask&) {}
void URLSessionDelegate::didBecomeInvalidWithError(URLSession&, foundation::ErrorPtr) {}

// MARK: - Engine

// The session's working part. One thread runs libcurl's multi handle and
// owns the records of the running tasks; other threads reach it only by
// posting commands. Delegate calls go through a FIFO per task, drained by
// at most one operation on the delegate queue at a time.
struct URLSession::Engine : std::enable_shared_from_this<URLSession::Engine> {
    using Event = std::function<void(URLSession&, URLSessionDelegate&)>;
    using AlarmId = foundation::Clock::AlarmId;

    // What a record is waiting for. An answer or alarm that finds its record in another phase is
    // ignored, and the request time-out counts in Transferring alone.
    enum class Phase { Idle, AwaitingChallenge, Transferring, AwaitingRedirect, WaitingForConnectivity };
    // What becomes of a response's body: delivered to the delegate, or not
    // needed (a redirect, or a 304 answered from the cache).
    enum class BodyUse { Deliver, Skip };
    // Moves forward only. From Pending on, resumed tasks are cancelled while running ones go on;
    // Done is entered once, which is why the delegate hears of it once.
    enum class Invalidation { None, Pending, Done };

    // A running task, on the engine thread.
    struct Record {
        URLSessionDataTaskPtr task;
        // Kept from the start of the task, because its deadlines and alarm ids mean something only
        // to the clock they came from.
        std::shared_ptr<foundation::Clock> clock;
        URLRequest request; // what the task loads now (follows redirects)
        URLRequest sent;    // the same, with cache validators when revalidating
        // Points in time are the clock's uptime in seconds. A time-out of 0 or less switches that
        // check off.
        double resumedAt = 0, lastActivity = 0, requestTimeout = 0, resourceTimeout = 0;
        // Body bytes received since windowStart, for the low-speed limit.
        double windowStart = 0;
        std::int64_t windowBytes = 0;
        ResponseBodyLimit bodyLimit;
        // 0 stands for no alarm.
        AlarmId requestAlarm = 0, resourceAlarm = 0, retryAlarm = 0;
        // Set while a transfer is in the multi handle; transferDone relies on it being null once
        // the transfer was released.
        std::unique_ptr<CurlTransfer> transfer;
        Phase phase = Phase::Idle;
        std::uint64_t step = 0; // answers from the delegate name the step they answer
        int redirects = 0;
        bool reportedWaiting = false;
        // The cache entry that a 304 would confirm; set just when `sent` carries its validators.
        std::optional<CachedURLResponse> revalidating;
        HTTPURLResponsePtr response; // of the current transfer
        BodyUse bodyUse = BodyUse::Deliver;
        // Starts with the response and turns false as soon as the body outgrows what the cache
        // takes.
        bool keepBody = false; // for the cache
        foundation::Data body;
        // Why the engine stopped the current transfer: the error code to end
        // the task with, or 0 when the rest of the response was not needed.
        std::optional<long> stoppedWith;

        Record(URLSessionDataTaskPtr t, const URLRequest& r, std::int64_t sessionMaximumBodyLength)
            : task(std::move(t)), request(r), sent(r), bodyLimit(r, sessionMaximumBodyLength) {}
        std::uint64_t id() const { return task->taskIdentifier(); }
    };
    using RecordPtr = std::shared_ptr<Record>;

    // One task's waiting delegate calls. enqueue creates the channel when needed, and drain erases
    // it when it finds it empty.
    struct Channel {
        std::deque<std::pair<Event, bool>> events; // event, whether it is the completion
        bool draining = false;
    };

    const URLSessionConfiguration configuration;
    // Initialised from `configuration`, so it must stay declared after it.
    const URLCachePolicy cachePolicy;
    const foundation::OperationQueuePtr delegateQueue;
    // Weak because the session owns the engine; a strong pointer would keep both alive for good.
    std::weak_ptr<URLSession> session;
    CURLM* const multi;
    // Invalidation and destruction may both stop the thread.
    foundation::Mutex threadMutex;
    std::thread thread GUARDED_BY(threadMutex);

    // Guards what the engine shares with other threads. It is not held while a delegate method or
    // a posted command runs, since both may come back and lock it.
    foundation::Mutex mutex;
    // Run in the order posted. Those still waiting when `stopping` is seen are dropped unrun.
    std::vector<std::function<void()>> commands GUARDED_BY(mutex);
    bool stopping GUARDED_BY(mutex) = false;
    // Reset when the session has become invalid; events still queued after that are taken out
    // without a call.
    std::shared_ptr<URLSessionDelegate> delegate GUARDED_BY(mutex);
    Invalidation invalidation GUARDED_BY(mutex) = Invalidation::None;
    // Started tasks whose completion was not delivered yet, plus invalidation
    // calls in progress: the session becomes invalid when this drops to 0.
    std::size_t unfinished GUARDED_BY(mutex) = 0;
    std::uint64_t lastIdentifier GUARDED_BY(mutex) = 0;
    // Weak, so that this list does not keep a task alive. It includes tasks never resumed, which
    // invalidateAndCancel must reach too.
    std::map<std::uint64_t, std::weak_ptr<URLSessionDataTask>> tasks GUARDED_BY(mutex);
    std::map<std::uint64_t, Channel> channels GUARDED_BY(mutex);

    // Engine thread only.
    std::map<std::uint64_t, RecordPtr> records;
    // Origins whose challenge was not cancelled, kept for the engine's lifetime. Two tasks may
    // both ask about one origin if the second starts before the first is answered.
    std::set<std::string> trustedOrigins;

    Engine(URLSessionConfiguration config, foundation::OperationQueuePtr queue,
           std::shared_ptr<URLSessionDelegate> sessionDelegate)
        : configuration(std::move(config)), cachePolicy(configuration.urlCache), delegateQueue(std::move(queue)),
          multi(makeMulti()), delegate(std::move(sessionDelegate)) {}

    // The thread's function holds a reference to the engine, so run has returned and removed its
    // transfers from the multi handle before this can happen.
    ~Engine() { curl_multi_cleanup(multi); }

    static CURLM* makeMulti() {
        // curl_global_init has to precede other libcurl use and belongs to the whole process, so
        // sessions created at the same time share one call.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        return curl_multi_init();
    }

    // MARK: Any thread

    void startThread() EXCLUDES(threadMutex) {
        foundation::MutexLock lock(threadMutex);
        // The captured reference keeps the engine alive until stop makes run return, even when the
        // session is already gone.
        thread = std::thread([self = shared_from_this()] { self->run(); });
    }

    void stop() EXCLUDES(mutex, threadMutex) {
        {
            foundation::MutexLock lock(mutex);
            stopping = true;
            // Without the wake-up the thread could sleep in curl_multi_poll for up to a second
            // before it sees `stopping`.
            curl_multi_wakeup(multi);
        }
        // `mutex` was released above, because run needs it to see `stopping` and a join under it
        // would never end. A second stop finds the thread no longer joinable and returns.
        foundation::MutexLock lock(threadMutex);
        if (!thread.joinable()) return;
        // A thread cannot join itself; when detached, it ends by itself at the top of run's next
        // round.
        if (thread.get_id() == std::this_thread::get_id()) thread.detach();
        else thread.join();
    }

    void post(std::function<void()> command) {
        foundation::MutexLock lock(mutex);
        if (stopping) return;
        commands.push_back(std::move(command));
        curl_multi_wakeup(multi);
    }

    // Runs `command` on the engine thread if the engine still exists.
    static void postTo(const std::weak_ptr<Engine>& weak, std::function<void(Engine&)> command) {
        if (auto engine = weak.lock()) {
            // A raw pointer is enough, as commands run on the thread that holds the engine. A
            // shared pointer stored in the engine's own queue would be a reference cycle.
            Engine* raw = engine.get();
            engine->post([raw, command = std::move(command)] { command(*raw); });
        }
    }

    void registerTask(const URLSessionDataTaskPtr& task) {
        foundation::MutexLock lock(mutex);
        // Destroyed tasks do not sign off, so their entries are swept out whenever a new one is
        // added.
        std::erase_if(tasks, [](const auto& entry) { return entry.second.expired(); });
        tasks.emplace(task->taskIdentifier(), task);
    }

    std::uint64_t nextIdentifier() {
        foundation::MutexLock lock(mutex);
        return ++lastIdentifier;
    }

    bool isInvalidated() {
        foundation::MutexLock lock(mutex);
        return invalidation != Invalidation::None;
    }

    std::shared_ptr<URLSessionDelegate> currentDelegate() {
        foundation::MutexLock lock(mutex);
        return delegate;
    }

    // `deadline` is an uptime of the record's clock. The alarm decides nothing itself: it posts
    // checkTimeouts, which looks at the state of that moment and finds no record if the task has
    // ended.
    AlarmId scheduleTimeoutCheck(const Record& record, double deadline) {
        std::weak_ptr<Engine> weak = weak_from_this();
        return record.clock->scheduleAlarm(
            deadline, [weak, id = record.id()] { postTo(weak, [id](Engine& engine) { engine.checkTimeouts(id); }); });
    }

    // Runs on the thread that resumed the task, after resumeTask has set it to Running.
    void start(const URLSessionDataTaskPtr& task) {
        auto record = std::make_shared<Record>(task, task->originalRequest(), configuration.maximumResponseBodyLength);
        record->clock = foundation::Clock::current();
        record->resumedAt = record->lastActivity = record->clock->uptime();
        record->requestTimeout =
            task->originalRequest().timeoutInterval().value_or(configuration.timeoutIntervalForRequest);
        record->resourceTimeout =
            task->originalRequest().resourceTimeoutInterval().value_or(configuration.timeoutIntervalForResource);
        // Alarms and the command are set up under the lock so that an alarm
        // firing at once still finds the record on the engine thread.
        foundation::MutexLock lock(mutex);
        if (stopping) {
            // Resumed while the session was being invalidated or destroyed.
            lock.unlock();
            // The engine's mutex is given up first, so the two mutexes are not held together here.
            foundation::MutexLock taskLock(task->mutex_);
            task->state_ = URLSessionTaskState::Completed;
            task->error_ = makeURLError(URLErrorCancelled, task->originalRequest().url().absoluteString());
            return;
        }
        // Counted under the same lock that ruled out `stopping`. drain takes it off again once the
        // completion has been handed over.
        ++unfinished;
        if (record->requestTimeout > 0)
            record->requestAlarm = scheduleTimeoutCheck(*record, record->resumedAt + record->requestTimeout);
        if (record->resourceTimeout > 0)
            record->resourceAlarm = scheduleTimeoutCheck(*record, record->resumedAt + record->resourceTimeout);
        commands.push_back([this, record] { begin(record); });
        curl_multi_wakeup(multi);
    }

    // A task cancelled before it was resumed completes without a transfer.
    void completeUnstarted(const URLSessionDataTaskPtr& task, foundation::ErrorPtr error) {
        {
            foundation::MutexLock lock(mutex);
            // drain lowers the count after each completion, so a task that never reached start has
            // to be added here first.
            ++unfinished;
        }
        deliverCompletion(task, std::move(error));
    }

    void enqueue(const URLSessionDataTaskPtr& task, Event event, bool completes = false) {
        const std::uint64_t id = task->taskIdentifier();
        bool startDrain = false;
        {
            foundation::MutexLock lock(mutex);
            auto& channel = channels[id];
            channel.events.emplace_back(std::move(event), completes);
            // exchange returns the old flag, so only the call that finds no drain at work adds an
            // operation. Later events join the running drain, which keeps a task's calls in order
            // and one at a time, even on a concurrent queue.
            startDrain = !std::exchange(channel.draining, true);
        }
        if (startDrain) delegateQueue->addOperationWithBlock([self = shared_from_this(), id] { self->drain(id); });
    }

    void drain(std::uint64_t id) {
        // Holds the session for the whole loop. If it is already gone, the events are still
        // removed and completions still counted, but nobody is called.
        auto owner = session.lock();
        for (;;) {
            std::pair<Event, bool> next;
            std::shared_ptr<URLSessionDelegate> target;
            {
                foundation::MutexLock lock(mutex);
                auto channel = channels.find(id);
                if (channel->second.events.empty()) {
                    // Erased under the same lock that saw the queue empty: an event enqueued
                    // afterwards creates a new channel and starts a new drain, so none is
                    // stranded.
                    channels.erase(channel);
                    return;
                }
                next = std::move(channel->second.events.front());
                channel->second.events.pop_front();
                target = delegate;
            }
            if (owner && target) next.first(*owner, *target);
            // Counted after the delegate has returned, so that didBecomeInvalidWithError is not
            // queued before the last completion call is over.
            if (next.second) unfinishedWorkDone();
        }
    }

    // Goes through the task's own channel, hence behind all body data queued before it.
    void deliverCompletion(const URLSessionDataTaskPtr& task, foundation::ErrorPtr error) {
        enqueue(
            task,
            [task, error](URLSession& owner, URLSessionDelegate& target) {
                target.didCompleteWithError(owner, *task, error);
            },
            true);
    }

    // A completion was delivered, or an invalidation call is through.
    void unfinishedWorkDone() {
        bool invalidateNow;
        {
            foundation::MutexLock lock(mutex);
            --unfinished;
            // The decision is made under the lock, the delivery after it, because the delivered
            // block locks the same mutex.
            invalidateNow = invalidateIfIdleLocked();
        }
        if (invalidateNow) deliverInvalidation();
    }

    // True for one caller only: the change to Done happens under the lock that the caller holds,
    // so a second one no longer finds Pending.
    bool invalidateIfIdleLocked() REQUIRES(mutex) {
        if (invalidation != Invalidation::Pending || unfinished > 0) return false;
        invalidation = Invalidation::Done;
        return true;
    }

    // Returns the tasks that may still need cancelling. The call counts as
    // unfinished work until the caller's unfinishedWorkDone(), so that tasks
    // completing meanwhile do not end the session before those are cancelled.
    std::vector<URLSessionDataTaskPtr> beginInvalidation() {
        foundation::MutexLock lock(mutex);
        // A repeated call leaves Pending or Done as it is, so the delegate is not told twice.
        if (invalidation == Invalidation::None) invalidation = Invalidation::Pending;
        ++unfinished;
        std::vector<URLSessionDataTaskPtr> live;
        // Completed tasks may be in the list too; cancelTask passes over them.
        for (const auto& [id, weak] : tasks)
            if (auto task = weak.lock()) live.push_back(std::move(task));
        return live;
    }

    void deliverInvalidation() {
        delegateQueue->addOperationWithBlock([self = shared_from_this()] {
            auto owner = self->session.lock();
            auto target = self->currentDelegate();
            if (owner && target) target->didBecomeInvalidWithError(*owner, nullptr);
            {
                foundation::MutexLock lock(self->mutex);
                // Lets go of the delegate, which may own the session in turn; their cycle would
                // otherwise never be freed.
                self->delegate.reset();
            }
            // No task can run any more.
            self->stop();
        });
    }

    // MARK: Engine thread

    void run() {
        // Each round runs the posted commands, lets libcurl work, ends the finished transfers and
        // then sleeps until there is traffic, a wake-up or a second has passed.
        for (;;) {
            std::vector<std::function<void()>> batch;
            {
                foundation::MutexLock lock(mutex);
                if (stopping) break;
                // Swapping lets the commands run without the lock. What they post themselves goes
                // to the next round.
                batch.swap(commands);
            }
            for (auto& command : batch) command();
            int running = 0;
            // The response, data and activity callbacks of startTransfer run inside this call.
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                void* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
                // The tag is the task identifier given to the CurlTransfer, so the record is
                // looked up again and not reached by a stored pointer.
                transferDone(static_cast<CurlTransfer*>(transfer)->tag(), message->data.result);
            }
            // A curl_multi_wakeup that came before this call makes it return at once, so a command
            // posted since the swap does not wait for the second to pass.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Tasks still running when the engine stops end as cancelled. No delegate call is queued
        // for them; their state and error show it.
        for (auto& [id, record] : records) {
            release(*record);
            foundation::MutexLock lock(record->task->mutex_);
            if (record->task->state_ != URLSessionTaskState::Completed) {
                record->task->state_ = URLSessionTaskState::Completed;
                record->task->error_ = makeURLError(URLErrorCancelled, record->request.url().absoluteString());
            }
        }
        records.clear();
    }

    // Null once a task has finished. Late answers and alarms rely on this to come to nothing.
    RecordPtr find(std::uint64_t id) {
        auto found = records.find(id);
        return found == records.end() ? nullptr : found->second;
    }

    // Names the URL loaded now: after a redirect that is the target, not the original one.
    foundation::ErrorPtr urlError(const Record& record, long code) {
        return makeURLError(code, record.request.url().absoluteString());
    }

    // Stops the transfer and the alarms of a record.
    void release(Record& record) {
        if (record.transfer) {
            // libcurl wants an easy handle taken out of the multi handle before it is destroyed.
            curl_multi_remove_handle(multi, record.transfer->handle());
            record.transfer.reset();
        }
        for (AlarmId alarm : {record.requestAlarm, record.resourceAlarm, record.retryAlarm})
            if (alarm) record.clock->cancelAlarm(alarm);
        record.requestAlarm = record.resourceAlarm = record.retryAlarm = 0;
    }

    // Takes the pointer by value, since the erase below may drop the last other reference while
    // the record is still in use. State and error are set before the completion is queued, so the
    // delegate already sees a completed task.
    void finish(RecordPtr record, foundation::ErrorPtr error) {
        release(*record);
        {
            foundation::MutexLock lock(record->task->mutex_);
            record->task->state_ = URLSessionTaskState::Completed;
            record->task->error_ = error;
        }
        records.erase(record->id());
        deliverCompletion(record->task, std::move(error));
    }

    void begin(RecordPtr record) {
        records[record->id()] = record;
        // The task was cancelled between resume and this command. The cancel command itself may
        // have run earlier and found no record, so the state is what counts.
        if (record->task->state() == URLSessionTaskState::Canceling)
            finish(record, urlError(*record, URLErrorCancelled));
        else load(record);
    }

    void cancel(std::uint64_t id) {
        if (auto record = find(id)) finish(record, urlError(*record, URLErrorCancelled));
    }

    void checkTimeouts(std::uint64_t id) {
        auto record = find(id);
        if (!record) return;
        const double now = record->clock->uptime();
        // Checked first and in every phase: the total time goes on while the delegate or the
        // network is awaited.
        if (record->resourceTimeout > 0 && now >= record->resumedAt + record->resourceTimeout) {
            finish(record, urlError(*record, URLErrorTimedOut));
            return;
        }
        if (record->requestTimeout <= 0) return;
        // Only a transfer can time out for lack of progress; waiting for
        // the delegate or for connectivity does not count.
        const bool transferring = record->phase == Phase::Transferring;
        if (transferring && hasStalled(*record, now)) {
            finish(record, urlError(*record, URLErrorTimedOut));
            return;
        }
        // This check may stem from an older alarm that had fired before startTransfer set a new
        // one; cancelling keeps a single request alarm per record.
        record->clock->cancelAlarm(record->requestAlarm);
        // With a time-out of 60, a last activity at 140 and a window begun at 150, the next check
        // comes at 200, the earlier of the two deadlines. Outside a transfer a full interval
        // starts from now.
        const double next = transferring ? std::min(record->lastActivity, record->windowStart) + record->requestTimeout
                                         : now + record->requestTimeout;
        record->requestAlarm = scheduleTimeoutCheck(*record, next);
    }

    // Whether a transfer received nothing for its request time-out, or too
    // little in the window that just ended (a server that trickles a byte
    // now and then). Starts the next window otherwise.
    static bool hasStalled(Record& record, double now) {
        const double interval = record.requestTimeout;
        if (now >= record.lastActivity + interval) return true;
        if (now < record.windowStart + interval) return false;
        // With a time-out of 60 s a window must bring 60 body bytes: 59 count as stalled, 60 open
        // the next window.
        if (static_cast<double>(record.windowBytes) < interval * kMinimumBytesPerSecond) return true;
        record.windowStart = now;
        record.windowBytes = 0;
        return false;
    }

    // Sends the record's request (after a redirect or a connectivity retry
    // too), unless the cache answers it.
    void load(RecordPtr record) {
        record->phase = Phase::Idle;
        const URL& url = record->request.url();
        const std::string scheme = url.scheme();
        // Checked here and not just at the start, because a redirect may lead to any scheme.
        if (scheme != "http" && scheme != "https") {
            finish(record, urlError(*record, URLErrorUnsupportedURL));
            return;
        }
        if (url.host().empty()) {
            finish(record, urlError(*record, URLErrorBadURL));
            return;
        }
        // Comes before the challenge: an answer from the cache needs no connection, so the
        // delegate is not asked about the origin.
        if (answerFromCache(record)) return;
        if (scheme == "https" && !trustedOrigins.contains(url.origin())) {
            askForTrust(record);
            return;
        }
        startTransfer(record);
    }

    // Applies the request's cache policy; true when the task was answered
    // (or failed) without the network. Otherwise `sent` is what to send.
    bool answerFromCache(const RecordPtr& record) {
        auto decision = cachePolicy.decide(record->request, record->clock->now());
        // The validators go into `sent` alone. Redirects, errors and the cache work with
        // `request`, which stays free of them.
        record->sent = decision.revalidation.value_or(record->request);
        // An entry left from an earlier load of this record, such as the one before a redirect,
        // must not be confirmed by a 304 to another request.
        record->revalidating.reset();
        switch (decision.action) {
        case URLCachePolicy::Decision::Action::Serve: serveCached(record, *decision.cached); return true;
        case URLCachePolicy::Decision::Action::Fail:
            finish(record, urlError(*record, URLErrorResourceUnavailable));
            return true;
        case URLCachePolicy::Decision::Action::Load:
            if (decision.revalidation) record->revalidating = std::move(decision.cached);
            return false;
        }
        return false;
    }

    void publishResponse(Record& record, const HTTPURLResponsePtr& response, std::int64_t expected) {
        foundation::MutexLock lock(record.task->mutex_);
        record.task->response_ = response;
        // The total is -1 when the length is unknown. Both counts start over with every published
        // response.
        record.task->progress()->setTotalUnitCount(expected);
        record.task->progress()->setCompletedUnitCount(0);
    }

    // Delivers a complete answer (from the cache, or held back) and finishes.
    void answer(RecordPtr record, const HTTPURLResponsePtr& response, foundation::Data data) {
        // The whole body is at hand, so progress goes straight to complete: 500 of 500 bytes. An
        // empty body brings no didReceiveData, just the completion.
        const auto length = static_cast<std::int64_t>(data.length());
        publishResponse(*record, response, length);
        record->task->progress()->setCompletedUnitCount(length);
        if (!data.empty()) {
            enqueue(record->task,
                    [task = record->task, data = std::move(data)](URLSession& owner, URLSessionDelegate& target) {
                        target.didReceiveData(owner, *task, data);
                    });
        }
        finish(record, nullptr);
    }

    void serveCached(const RecordPtr& record, const CachedURLResponse& cached) {
        answer(record, cached.response, cached.data);
    }

    void askForTrust(const RecordPtr& record) {
        record->phase = Phase::AwaitingChallenge;
        // The new number outdates the answers to earlier questions of this record.
        const std::uint64_t step = ++record->step;
        URLAuthenticationChallenge challenge;
        challenge.host = record->request.url().host();
        challenge.port = record->request.url().effectivePort();
        // The delegate may keep the completion for as long as it likes; a weak pointer does not
        // hold the engine for it.
        std::weak_ptr<Engine> weak = weak_from_this();
        enqueue(record->task,
                [weak, challenge, id = record->id(), step](URLSession& owner, URLSessionDelegate& target) {
                    target.didReceiveChallenge(owner, challenge,
                                               [weak, id, step](URLSessionAuthChallengeDisposition disposition) {
                                                   postTo(weak, [id, step, disposition](Engine& engine) {
                                                       engine.trustDecided(id, step, disposition);
                                                   });
                                               });
                });
    }

    void trustDecided(std::uint64_t id, std::uint64_t step, URLSessionAuthChallengeDisposition disposition) {
        auto record = find(id);
        // Drops an answer that comes after cancellation or a time-out, or a second one to the same
        // challenge, since the first has moved the record out of this phase.
        if (!record || record->phase != Phase::AwaitingChallenge || record->step != step) return;
        if (disposition == URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge) {
            finish(record, urlError(*record, URLErrorCancelled));
            return;
        }
        trustedOrigins.insert(record->request.url().origin());
        startTransfer(record);
    }

    void startTransfer(const RecordPtr& record) {
        // A record may go through several transfers, after redirects or retries. Nothing of the
        // last response may show in the next one: transferDone reads these fields.
        record->response.reset();
        record->body = {};
        record->bodyUse = BodyUse::Deliver;
        record->keepBody = false;
        record->stoppedWith.reset();
        // The record owns the transfer and the transfer its callbacks, so a shared pointer in them
        // would keep the record alive for ever.
        Record* raw = record.get();
        CurlTransfer::Callbacks callbacks;
        // Only notes the time and leaves the alarm alone; checkTimeouts works out the new deadline
        // when it fires, which spares an alarm change for each piece of data.
        callbacks.activity = [raw](std::size_t) { raw->lastActivity = raw->clock->uptime(); };
        callbacks.response = [this, raw](int status, std::map<std::string, std::string> headers) {
            return responseArrived(*raw, status, std::move(headers));
        };
        callbacks.data = [this, raw](const std::uint8_t* bytes, std::size_t length) {
            return dataArrived(*raw, bytes, length);
        };
        record->transfer = std::make_unique<CurlTransfer>(record->id(), record->sent,
                                                          configuration.httpAdditionalHeaders, std::move(callbacks));
        curl_multi_add_handle(multi, record->transfer->handle());
        record->phase = Phase::Transferring;
        // Both marks start now, so time spent waiting for the challenge or a redirect decision is
        // not held against the transfer.
        record->lastActivity = record->windowStart = record->clock->uptime();
        record->windowBytes = 0;
        // The request time-out counts from the transfer's start.
        if (record->requestTimeout > 0) {
            record->clock->cancelAlarm(record->requestAlarm);
            record->requestAlarm = scheduleTimeoutCheck(*record, record->lastActivity + record->requestTimeout);
        }
    }

    // Answers whether the transfer goes on; otherwise `stoppedWith` says why.
    bool responseArrived(Record& record, int status, std::map<std::string, std::string> headers) {
        // Called from within libcurl, where the transfer must not be destroyed. Hence an error
        // does not call finish here: it is noted in `stoppedWith`, and transferDone ends the task.
        auto response = std::make_shared<HTTPURLResponse>(record.request.url(), status, std::move(headers));
        record.response = response;
        record.body = {};
        record.bodyLimit.restart();
        const auto length = ResponseBodyLimit::declaredLength(*response);
        if (!length) return stop(record, URLErrorBadServerResponse);
        // A 304 is special only if the engine itself added the validators. When the caller set
        // If-None-Match, it is delivered like any other response.
        if (URLRedirectPolicy::isRedirect(*response) || (status == 304 && record.revalidating)) {
            record.bodyUse = BodyUse::Skip;
        } else {
            if (!record.bodyLimit.admits(record.request, *length))
                return stop(record, URLErrorDataLengthExceedsMaximum);
            record.bodyUse = BodyUse::Deliver;
            record.keepBody = cachePolicy.keepsBodyOf(record.request);
            // Skipped responses are not published here, so the task does not show a redirect that
            // is followed.
            publishResponse(record, response, expectedLength(*response));
        }
        return true;
    }

    static bool stop(Record& record, long code) {
        record.stoppedWith = code;
        return false;
    }

    bool dataArrived(Record& record, const std::uint8_t* bytes, std::size_t length) {
        record.task->bytesReceived_ += static_cast<std::int64_t>(length);
        // Counted before the body is judged; hasStalled compares this sum with the minimum for the
        // window.
        record.windowBytes += static_cast<std::int64_t>(length);
        // A skipped body is not read further: it may never end.
        if (record.bodyUse == BodyUse::Skip) return stop(record, 0);
        if (!record.bodyLimit.take(length)) return stop(record, URLErrorDataLengthExceedsMaximum);
        deliver(record, bytes, length);
        return true;
    }

    void deliver(Record& record, const std::uint8_t* bytes, std::size_t length) {
        auto& progress = *record.task->progress();
        progress.setCompletedUnitCount(progress.completedUnitCount() + static_cast<std::int64_t>(length));
        if (record.keepBody) {
            // Asked with the new total before appending. With a disk capacity of 1000, 40 kept
            // bytes plus 20 more exceed the limit of 50, so the copy is given up and its memory
            // freed while delivery goes on.
            if (cachePolicy.mayKeep(record.body.length() + length)) {
                record.body.append(bytes, length);
            } else {
                record.keepBody = false;
                record.body = {};
            }
        }
        enqueue(record.task,
                [task = record.task, data = foundation::Data(bytes, length)](
                    URLSession& owner, URLSessionDelegate& target) { target.didReceiveData(owner, *task, data); });
    }

    // The URL error a finished transfer ends its task with; 0 for none.
    static long transferErrorCode(const Record& record, CURLcode result) {
        if (result == CURLE_OK) return 0;
        // A callback that declines more data surfaces as a write error. `stoppedWith` then gives
        // the real reason, and its 0 turns the deliberate stop of a skipped body into success.
        if (result == CURLE_WRITE_ERROR && record.stoppedWith) return *record.stoppedWith;
        return record.transfer->urlErrorCode(result);
    }

    void transferDone(std::uint64_t id, CURLcode result) {
        auto record = find(id);
        if (!record || !record->transfer) return;
        curl_multi_remove_handle(multi, record->transfer->handle());
        // Must come before the reset below, because the transfer itself translates libcurl's
        // result.
        const long code = transferErrorCode(*record, result);
        record->transfer.reset();
        record->phase = Phase::Idle;
        if (code != 0) {
            // A retry keeps the record and its resource time-out; finish would end the task for
            // good.
            if (configuration.waitsForConnectivity && isConnectivityError(code)) waitForConnectivity(record);
            else finish(record, urlError(*record, code));
            return;
        }
        if (!record->response) {
            finish(record, urlError(*record, URLErrorBadServerResponse));
            return;
        }
        switch (record->bodyUse) {
        case BodyUse::Skip:
            // Skip covers two cases. A redirect may also arrive while an entry is being
            // revalidated, so the status has to tell them apart.
            if (record->revalidating && record->response->statusCode() == 304) answerNotModified(record);
            else redirect(record);
            return;
        case BodyUse::Deliver:
            // Reached for complete bodies only, as a failed transfer has returned above. Storing
            // before finish means that the entry has been offered to the cache when the delegate
            // hears of the completion.
            if (record->keepBody)
                cachePolicy.store(record->request, record->response, std::move(record->body), record->clock->now());
            finish(record, nullptr);
            return;
        }
    }

    // The delegate gets the cached status and body with renewed fields, and never sees the 304.
    void answerNotModified(const RecordPtr& record) {
        serveCached(record, cachePolicy.refresh(record->request, *record->revalidating, *record->response,
                                                record->clock->now()));
    }

    void redirect(const RecordPtr& record) {
        // `redirects` counts those already followed: 16 pass, the 17th ends the task.
        if (record->redirects >= URLRedirectPolicy::kMaximumRedirects) {
            finish(record, urlError(*record, URLErrorHTTPTooManyRedirects));
            return;
        }
        auto response = record->response;
        auto target = URLRedirectPolicy::target(*response, record->request.url());
        if (!target) {
            // Without a usable target the redirect response becomes the answer, with an empty body
            // because its own was skipped.
            answer(record, response, {});
            return;
        }
        URLRequest next = URLRedirectPolicy::proposedRequest(record->request, *target, response->statusCode());
        record->phase = Phase::AwaitingRedirect;
        const std::uint64_t step = ++record->step;
        std::weak_ptr<Engine> weak = weak_from_this();
        enqueue(record->task,
                [weak, task = record->task, response, next, step](URLSession& owner, URLSessionDelegate& target) {
                    target.willPerformHTTPRedirection(
                        owner, *task, *response, next,
                        [weak, id = task->taskIdentifier(), step](std::optional<URLRequest> chosen) {
                            postTo(weak, [id, step, chosen = std::move(chosen)](Engine& engine) {
                                engine.redirectDecided(id, step, chosen);
                            });
                        });
                });
    }

    void redirectDecided(std::uint64_t id, std::uint64_t step, const std::optional<URLRequest>& chosen) {
        auto record = find(id);
        if (!record || record->phase != Phase::AwaitingRedirect || record->step != step) return;
        // The delegate declined the redirect, so the response that proposed it is the answer.
        if (!chosen) {
            answer(record, record->response, {});
            return;
        }
        // Compares with the request the delegate chose, which may differ in URL or body from the
        // one proposed.
        if (URLRedirectPolicy::exposesBody(record->request, *chosen)) {
            finish(record, urlError(*record, URLErrorAppTransportSecurityRequiresSecureConnection));
            return;
        }
        ++record->redirects;
        record->request = *chosen;
        {
            foundation::MutexLock lock(record->task->mutex_);
            record->task->current_ = *chosen;
        }
        // The new request passes the scheme, cache and challenge steps again like a first one.
        load(record);
    }

    void waitForConnectivity(const RecordPtr& record) {
        record->phase = Phase::WaitingForConnectivity;
        // Ties the alarm to this wait, so one left over from an earlier wait cannot start a second
        // transfer.
        const std::uint64_t step = ++record->step;
        std::weak_ptr<Engine> weak = weak_from_this();
        record->retryAlarm = record->clock->scheduleAlarm(
            record->clock->uptime() + kConnectivityRetryDelay,
            [weak, id = record->id(), step] { postTo(weak, [id, step](Engine& engine) { engine.retry(id, step); }); });
        // The delegate hears of the waiting once per task, however many attempts follow.
        if (!std::exchange(record->reportedWaiting, true)) {
            enqueue(record->task, [task = record->task](URLSession& owner, URLSessionDelegate& target) {
                target.taskIsWaitingForConnectivity(owner, *task);
            });
        }
    }

    void retry(std::uint64_t id, std::uint64_t step) {
        auto record = find(id);
        if (!record || record->phase != Phase::WaitingForConnectivity || record->step != step) return;
        // The alarm has fired, so release has nothing left to cancel.
        record->retryAlarm = 0;
        // Starts again from load, so an entry that another task has cached meanwhile may answer
        // it.
        load(record);
    }
};

// MARK: - URLSessionDataTask

URLSessionDataTask::URLSessionDataTask(std::weak_ptr<URLSession> session, std::uint64_t identifier, URLRequest request)
    : session_(std::move(session)), identifier_(identifier), original_(request), current_(std::move(request)) {}

URLSessionDataTask::~URLSessionDataTask() = default;

URLRequest URLSessionDataTask::currentRequest() const {
    foundation::MutexLock lock(mutex_);
    return current_;
}

URLResponsePtr URLSessionDataTask::response() const {
    foundation::MutexLock lock(mutex_);
    return response_;
}

foundation::ErrorPtr URLSessionDataTask::error() const {
    foundation::MutexLock lock(mutex_);
    return error_;
}

URLSessionTaskState URLSessionDataTask::state() const {
    foundation::MutexLock lock(mutex_);
    return state_;
}

void URLSessionDataTask::resume() {
    if (auto session = session_.lock()) {
        session->resumeTask(sharedSelf<URLSessionDataTask>());
        return;
    }
    // The session is gone, and with it the engine's delegate calls: a suspended task simply
    // becomes completed with the cancelled error.
    foundation::MutexLock lock(mutex_);
    if (state_ != URLSessionTaskState::Suspended) return;
    state_ = URLSessionTaskState::Completed;
    error_ = makeURLError(URLErrorCancelled, original_.url().absoluteString());
}

void URLSessionDataTask::cancel() {
    if (auto session = session_.lock()) {
        session->cancelTask(sharedSelf<URLSessionDataTask>());
        return;
    }
    foundation::MutexLock lock(mutex_);
    if (state_ == URLSessionTaskState::Completed) return;
    state_ = URLSessionTaskState::Completed;
    error_ = makeURLError(URLErrorCancelled, original_.url().absoluteString());
}

std::string URLSessionDataTask::description() const {
    // Indexed by the value of URLSessionTaskState, so the order here must follow that enum.
    static const char* const names[] = {"running", "suspended", "canceling", "completed"};
    return "<URLSessionDataTask " + std::to_string(identifier_) + " " + currentRequest().url().absoluteString() + " " +
           names[static_cast<int>(state())] + ">";
}

// MARK: - URLSession

URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
                       foundation::OperationQueuePtr delegateQueue)
    : configuration_(std::move(configuration)), delegateQueue_(std::move(delegateQueue)),
      engine_(std::make_shared<Engine>(configuration_, delegateQueue_, std::move(delegate))) {}

// A factory, because the engine needs a weak pointer to the session, which exists only once a
// shared pointer owns it.
std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration,
                                               std::shared_ptr<URLSessionDelegate> delegate,
                                               foundation::OperationQueuePtr delegateQueue) {
    if (!delegateQueue) {
        delegateQueue = foundation::OperationQueue::create("URLSession delegate queue");
        // One operation at a time, so that with the default queue calls for different tasks do not
        // overlap either.
        delegateQueue->setMaxConcurrentOperationCount(1);
    }
    std::shared_ptr<URLSession> session(
        new URLSession(std::move(configuration), std::move(delegate), std::move(delegateQueue)));
    // Set before the session is handed out, since drain locks this pointer to find whom to pass to
    // the delegate.
    session->engine_->session = session;
    session->engine_->startThread();
    return session;
}

// Waits for the engine thread to end, which completes the running tasks as cancelled. Operations
// still on the delegate queue may keep the engine object itself a little longer.
URLSession::~URLSession() { engine_->stop(); }

std::shared_ptr<URLSessionDelegate> URLSession::delegate() const { return engine_->currentDelegate(); }

URLSessionDataTaskPtr URLSession::dataTaskWithRequest(const URLRequest& request) {
    URLSessionDataTaskPtr task(new URLSessionDataTask(weak_from_this(), engine_->nextIdentifier(), request));
    engine_->registerTask(task);
    return task;
}

void URLSession::resumeTask(const URLSessionDataTaskPtr& task) {
    // Read before the task is locked, so that the engine's mutex is not taken under the task's.
    const bool invalidated = engine_->isInvalidated();
    {
        foundation::MutexLock lock(task->mutex_);
        // Only the first resume gets past this check and the change below, so a task is started at
        // most once.
        if (task->state_ != URLSessionTaskState::Suspended) return;
        if (invalidated) {
            task->state_ = URLSessionTaskState::Completed;
            task->error_ = makeURLError(URLErrorCancelled, task->original_.url().absoluteString());
            return;
        }
        task->state_ = URLSessionTaskState::Running;
    }
    engine_->start(task);
}

void URLSession::cancelTask(const URLSessionDataTaskPtr& task) {
    URLSessionTaskState previous;
    foundation::ErrorPtr cancelled;
    {
        foundation::MutexLock lock(task->mutex_);
        previous = task->state_;
        if (previous == URLSessionTaskState::Completed || previous == URLSessionTaskState::Canceling) return;
        if (previous == URLSessionTaskState::Suspended) {
            cancelled = makeURLError(URLErrorCancelled, task->original_.url().absoluteString());
            task->state_ = URLSessionTaskState::Completed;
            task->error_ = cancelled;
        } else {
            // Canceling also covers a cancel that overtakes the start: its command then finds no
            // record, and begin sees this state and ends the task.
            task->state_ = URLSessionTaskState::Canceling;
        }
    }
    // A suspended task has no record, so its completion is delivered directly. A running one is
    // ended on the engine thread, where its transfer can be stopped.
    if (previous == URLSessionTaskState::Suspended) engine_->completeUnstarted(task, std::move(cancelled));
    else engine_->post([engine = engine_.get(), id = task->taskIdentifier()] { engine->cancel(id); });
}

void URLSession::invalidateAndCancel() {
    // beginInvalidation counts itself as unfinished work, so the session cannot become invalid
    // halfway through this loop; the call below takes that count off.
    for (const auto& task : engine_->beginInvalidation()) cancelTask(task);
    engine_->unfinishedWorkDone();
}

// Leaves the running tasks alone, and the last completion then ends the session. If none is
// running, unfinishedWorkDone does so at once. A task not yet resumed ends as cancelled when it
// is.
void URLSession::finishTasksAndInvalidate() {
    engine_->beginInvalidation();
    engine_->unfinishedWorkDone();
}

// True from the first invalidating call on, which may be long before the delegate is told.
bool URLSession::isInvalidated() const { return engine_->isInvalidated(); }

} // namespace net
