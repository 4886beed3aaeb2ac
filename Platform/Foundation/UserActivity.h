#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace searchindex {
class SearchableItemAttributeSet;
}

namespace foundation {

// What the host is showing, offered to the system for search and hand-off:
// an activity type (a reverse-DNS identifier), a title, keywords, a small
// JSON dictionary to restore the activity from, the search index's
// attribute set describing its content, and whether the system search may
// offer it. A plain record; nothing is published by making one.
class UserActivity : public Object {
public:
    explicit UserActivity(std::string activityType);

    const std::string& activityType() const { return activityType_; }

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

    const std::set<std::string>& keywords() const { return keywords_; }
    void setKeywords(std::set<std::string> keywords) { keywords_ = std::move(keywords); }

    // A JSON dictionary; empty unless set.
    const JSON& userInfo() const;
    void setUserInfo(const JSON& userInfo);

    const std::shared_ptr<searchindex::SearchableItemAttributeSet>& contentAttributeSet() const {
        return contentAttributeSet_;
    }
    void setContentAttributeSet(std::shared_ptr<searchindex::SearchableItemAttributeSet> attributeSet) {
        contentAttributeSet_ = std::move(attributeSet);
    }

    bool isEligibleForSearch() const { return eligibleForSearch_; }
    void setEligibleForSearch(bool eligible) { eligibleForSearch_ = eligible; }

    // "<UserActivity type=… title=…>"
    std::string description() const override;

private:
    std::string activityType_;
    std::optional<std::string> title_;
    std::set<std::string> keywords_;
    std::shared_ptr<const JSON> userInfo_;
    std::shared_ptr<searchindex::SearchableItemAttributeSet> contentAttributeSet_;
    bool eligibleForSearch_ = false;
};

using UserActivityPtr = std::shared_ptr<UserActivity>;

} // namespace foundation
