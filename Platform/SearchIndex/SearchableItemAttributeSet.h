#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace searchindex {

// What the system search shows and matches for one item: its content type,
// the texts the search looks through (title, display name, content
// description, keywords), a thumbnail and an optional place. Texts and data
// are "none" when empty. A value record: copy() gives an independent set.
class SearchableItemAttributeSet : public foundation::Object {
public:
    SearchableItemAttributeSet() = default;
    // The content type is a reverse-DNS type identifier of the host's choosing.
    explicit SearchableItemAttributeSet(std::string contentType);

    const std::string& contentType() const { return contentType_; }
    void setContentType(std::string contentType) { contentType_ = std::move(contentType); }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    const std::string& displayName() const { return displayName_; }
    void setDisplayName(std::string displayName) { displayName_ = std::move(displayName); }

    const std::string& contentDescription() const { return contentDescription_; }
    void setContentDescription(std::string description) { contentDescription_ = std::move(description); }

    // In the order given; the search matches any of them.
    const std::vector<std::string>& keywords() const { return keywords_; }
    void setKeywords(std::vector<std::string> keywords) { keywords_ = std::move(keywords); }

    // Image bytes (PNG) shown next to the item.
    const foundation::Data& thumbnailData() const { return thumbnailData_; }
    void setThumbnailData(foundation::Data data) { thumbnailData_ = std::move(data); }

    // Degrees; each may be none.
    std::optional<double> latitude() const { return latitude_; }
    void setLatitude(std::optional<double> latitude) { latitude_ = latitude; }
    std::optional<double> longitude() const { return longitude_; }
    void setLongitude(std::optional<double> longitude) { longitude_ = longitude; }

    std::shared_ptr<SearchableItemAttributeSet> copy() const;

    std::string description() const override;
    // Equal when every attribute is equal.
    bool isEqual(const foundation::Object& other) const override;
    std::size_t hash() const override;

private:
    std::string contentType_;
    std::string title_;
    std::string displayName_;
    std::string contentDescription_;
    std::vector<std::string> keywords_;
    foundation::Data thumbnailData_;
    std::optional<double> latitude_;
    std::optional<double> longitude_;
};

using SearchableItemAttributeSetPtr = std::shared_ptr<SearchableItemAttributeSet>;

} // namespace searchindex
