/*
 * Copies, describes, compares and hashes the attributes of a searchable item. The hash draws on
 * fewer fields than the comparison, which keeps the two consistent.
 */
#include "Platform/SearchIndex/SearchableItemAttributeSet.h"

#include "Platform/Foundation/Format.h"

#include <functional>

namespace searchindex {

SearchableItemAttributeSet::SearchableItemAttributeSet(std::string contentType)
    : contentType_(std::move(contentType)) {}

std::shared_ptr<SearchableItemAttributeSet> SearchableItemAttributeSet::copy() const {
    return std::make_shared<SearchableItemAttributeSet>(*this);
}

std::string SearchableItemAttributeSet::description() const {
    return foundation::stringWithFormat("<SearchableItemAttributeSet: %p> contentType: %@ title: %@ keywords: %lu",
                                        static_cast<const void*>(this), contentType_, title_, keywords_.size());
}

bool SearchableItemAttributeSet::isEqual(const foundation::Object& other) const {
    auto set = dynamic_cast<const SearchableItemAttributeSet*>(&other);
    // Keywords compare in order, so the same words rearranged make the sets unequal. A latitude or
    // longitude of NaN makes a set unequal even to its own copy.
    return set && contentType_ == set->contentType_ && title_ == set->title_ && displayName_ == set->displayName_ &&
           contentDescription_ == set->contentDescription_ && keywords_ == set->keywords_ &&
           thumbnailData_ == set->thumbnailData_ && latitude_ == set->latitude_ && longitude_ == set->longitude_;
}

std::size_t SearchableItemAttributeSet::hash() const {
    std::hash<std::string> text;
    // The differing multipliers keep equal texts from cancelling out: with a plain XOR, the same
    // string as content type and title would contribute zero.
    return text(contentType_) ^ (text(title_) * 31) ^ (text(contentDescription_) * 131);
}

} // namespace searchindex
