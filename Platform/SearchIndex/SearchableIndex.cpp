/*
 * Fronts an IndexStore, which must not be used by two threads at once, with queued writes and
 * direct reads. Indexing and deleting pass through perform(), which runs them on a serial queue
 * under the state's mutex and then posts the completion to the main queue. Searches, lookups and
 * counts take the same mutex on the calling thread and return their result directly. Where expiry
 * matters, the current time is read just before the store is called, so time spent waiting counts
 * towards it.
 */
#include "Platform/SearchIndex/SearchableIndex.h"

#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/SearchIndex/IndexStore.h"

#include <mutex>

namespace searchindex {

// Held by shared pointer so that a queued block can own it: the store, mutex and queue outlive the
// SearchableIndex while work is pending.
struct SearchableIndex::State {
    explicit State(const std::string& path) : store(path) {}

    // Guards: store (index calls on the queue and searches on any thread).
    foundation::Mutex mutex;
    IndexStore store GUARDED_BY(mutex);
    foundation::DispatchQueuePtr queue = foundation::DispatchQueue::create("searchindex.SearchableIndex");
};

std::shared_ptr<SearchableIndex> SearchableIndex::defaultSearchableIndex() {
    // Neither static is ever freed, so no destructor runs at process exit while another thread may
    // still be asking for the index.
    static auto* mutex = new foundation::Mutex();
    static auto* shared PT_GUARDED_BY(*mutex) = new std::shared_ptr<SearchableIndex>();
    std::string path = foundation::Container::libraryPath() + "/SearchIndex/index.sqlite";
    foundation::MutexLock lock(*mutex);
    // The path is worked out on each call, so a changed container root yields a new index here.
    // Holders of the old object keep it, and work queued on it still runs against the old file.
    if (!*shared || (*shared)->databasePath() != path) *shared = std::make_shared<SearchableIndex>(path);
    return *shared;
}

bool SearchableIndex::isIndexingAvailable() { return IndexStore::fullTextSearchAvailable(); }

// The state is built from the member, since the parameter has already been moved from. This relies
// on databasePath_ being declared before state_.
SearchableIndex::SearchableIndex(std::string databasePath)
    : databasePath_(std::move(databasePath)), state_(std::make_shared<State>(databasePath_)) {}

SearchableIndex::~SearchableIndex() = default;

void SearchableIndex::perform(std::function<foundation::ErrorPtr(IndexStore&)> work, CompletionHandler completion) {
    // Captures the state rather than `this`, which may be gone by the time the block runs.
    state_->queue->async([state = state_, work = std::move(work), completion = std::move(completion)] {
        foundation::ErrorPtr error;
        {
            foundation::MutexLock lock(state->mutex);
            error = work(state->store);
        }
        if (completion) foundation::DispatchQueue::main()->async([completion, error] { completion(error); });
    });
}

void SearchableIndex::indexSearchableItems(const std::vector<SearchableItemPtr>& items, CompletionHandler completion) {
    std::vector<SearchableItemPtr> copies;
    copies.reserve(items.size());
    // A null entry stays in the list as null, so the store fails the whole call; skipping it would
    // let the rest be indexed.
    for (const auto& item : items) copies.push_back(item ? item->copy() : nullptr);
    perform(
        [copies = std::move(copies)](IndexStore& store) { return store.indexItems(copies, foundation::Date::now()); },
        std::move(completion));
}

void SearchableIndex::deleteSearchableItemsWithIdentifiers(std::vector<std::string> identifiers,
                                                           CompletionHandler completion) {
    perform([identifiers = std::move(identifiers)](
                IndexStore& store) { return store.deleteItemsWithIdentifiers(identifiers, foundation::Date::now()); },
            std::move(completion));
}

void SearchableIndex::deleteSearchableItemsWithDomainIdentifiers(std::vector<std::string> domainIdentifiers,
                                                                 CompletionHandler completion) {
    perform([domains = std::move(domainIdentifiers)](
                IndexStore& store) { return store.deleteItemsWithDomainIdentifiers(domains, foundation::Date::now()); },
            std::move(completion));
}

void SearchableIndex::deleteAllSearchableItems(CompletionHandler completion) {
    perform([](IndexStore& store) { return store.deleteAllItems(); }, std::move(completion));
}

std::vector<SearchableItemPtr> SearchableIndex::search(const std::string& text, foundation::ErrorPtr* error) const {
    // Only a running index call holds the mutex. One still waiting in the queue does not, so a
    // search made right after indexing may not see the new items; the completion marks when they
    // are in.
    foundation::MutexLock lock(state_->mutex);
    return state_->store.search(text, foundation::Date::now(), error);
}

SearchableItemPtr SearchableIndex::itemWithIdentifier(const std::string& uniqueIdentifier,
                                                      foundation::ErrorPtr* error) const {
    foundation::MutexLock lock(state_->mutex);
    return state_->store.itemWithIdentifier(uniqueIdentifier, foundation::Date::now(), error);
}

std::size_t SearchableIndex::itemCount(foundation::ErrorPtr* error) const {
    foundation::MutexLock lock(state_->mutex);
    return state_->store.itemCount(foundation::Date::now(), error);
}

std::string SearchableIndex::description() const {
    return foundation::stringWithFormat("<SearchableIndex: %p> %@", static_cast<const void*>(this), databasePath_);
}

} // namespace searchindex
