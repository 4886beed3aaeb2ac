#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class OVSearchRequest;
using OVSearchRequestPtr = std::shared_ptr<OVSearchRequest>;

// The result limit of the nearby search that runs beside a sheet's server
// search.
inline constexpr std::int64_t kSheetSearchMaxLocalSearchResultsCount = 10;

// One text search of a location on the editor service: what the user typed,
// the application searched, the page size asked of the server and when the
// request was made. A plain value: its fields change only through the
// setters.
class OVSearchRequest : public foundation::Object {
public:
    // No query, application or timestamp; a limit of 100.
    OVSearchRequest();
    // A copy of the query and of the key, `pageSize` as the limit and now as
    // the timestamp. A missing application key is a programming error:
    // throws InternalInconsistencyException.
    OVSearchRequest(std::optional<std::string> query, const std::shared_ptr<const OVEditorKey>& appKey,
                    std::int64_t pageSize);

    const std::optional<std::string>& naturalLanguageQuery() const { return naturalLanguageQuery_; }
    void setNaturalLanguageQuery(std::optional<std::string> query) { naturalLanguageQuery_ = std::move(query); }
    // The query is a search expression the kit composed itself of checked,
    // quoted terms (as the recents search does), sent as it stands; false
    // (the default) for the user's text, which is sent as quoted words.
    bool isSearchExpression() const { return searchExpression_; }
    void setSearchExpression(bool expression) { searchExpression_ = expression; }
    const OVEditorKeyPtr& app() const { return app_; }
    // Stores a copy.
    void setApp(const std::shared_ptr<const OVEditorKey>& app);
    std::int64_t limit() const { return limit_; }
    void setLimit(std::int64_t limit) { limit_ = limit; }
    const std::optional<foundation::Date>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<foundation::Date> timestamp) { timestamp_ = timestamp; }

    // Both requests have a query and a timestamp, and they are equal.
    bool isEqualToRequest(const OVSearchRequest* other) const;
    // The request made later: `other` only when its timestamp is later than
    // this one's (a request without a timestamp counts as the earliest).
    OVSearchRequestPtr laterRequest(const OVSearchRequestPtr& other);

    // "<OVSearchRequest> query=<query>", with the class name of a subclass.
    std::string description() const override;

private:
    std::optional<std::string> naturalLanguageQuery_;
    OVEditorKeyPtr app_;
    bool searchExpression_ = false;
    std::int64_t limit_ = 100;
    std::optional<foundation::Date> timestamp_;
};
