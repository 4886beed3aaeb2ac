#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"
#include "Platform/SearchIndex/SearchableItemAttributeSet.h"

#include <memory>
#include <optional>
#include <string>

namespace searchindex {

// One entry of the system search index: a unique identifier (indexing an
// item under an identifier the index holds replaces that entry), an optional
// domain identifier grouping items for deletion, the attributes and an
// optional expiration date after which the index no longer offers the item.
class SearchableItem : public foundation::Object {
public:
    // An empty unique identifier is replaced by a new UUID string.
    SearchableItem(std::string uniqueIdentifier, std::string domainIdentifier,
                   SearchableItemAttributeSetPtr attributeSet);

    const std::string& uniqueIdentifier() const { return uniqueIdentifier_; }
    void setUniqueIdentifier(std::string identifier) { uniqueIdentifier_ = std::move(identifier); }

    // Empty: the item belongs to no domain.
    const std::string& domainIdentifier() const { return domainIdentifier_; }
    void setDomainIdentifier(std::string identifier) { domainIdentifier_ = std::move(identifier); }

    const SearchableItemAttributeSetPtr& attributeSet() const { return attributeSet_; }
    void setAttributeSet(SearchableItemAttributeSetPtr attributeSet) { attributeSet_ = std::move(attributeSet); }

    // None: the item does not expire.
    std::optional<foundation::Date> expirationDate() const { return expirationDate_; }
    void setExpirationDate(std::optional<foundation::Date> date) { expirationDate_ = date; }

    // A copy that shares nothing mutable with this item (its attribute set is copied too).
    std::shared_ptr<SearchableItem> copy() const;

    std::string description() const override;
    // Equal identifiers, domains, expiration dates and equal attribute sets.
    bool isEqual(const foundation::Object& other) const override;
    std::size_t hash() const override;

private:
    std::string uniqueIdentifier_;
    std::string domainIdentifier_;
    SearchableItemAttributeSetPtr attributeSet_;
    std::optional<foundation::Date> expirationDate_;
};

using SearchableItemPtr = std::shared_ptr<SearchableItem>;

} // namespace searchindex
