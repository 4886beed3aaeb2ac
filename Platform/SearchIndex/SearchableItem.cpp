/*
 * Gives an index entry its identity, copying and comparison. Copies are deep as far as the
 * attribute set, which lets an index queue them while the caller goes on changing the original.
 */
#include "Platform/SearchIndex/SearchableItem.h"

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/UUID.h"

#include <functional>

namespace searchindex {

SearchableItem::SearchableItem(std::string uniqueIdentifier, std::string domainIdentifier,
                               SearchableItemAttributeSetPtr attributeSet)
    : uniqueIdentifier_(std::move(uniqueIdentifier)), domainIdentifier_(std::move(domainIdentifier)),
      attributeSet_(std::move(attributeSet)) {
    // Done only at construction: setUniqueIdentifier() with an empty string leaves the item
    // without an identifier, and indexing then rejects it.
    if (uniqueIdentifier_.empty()) uniqueIdentifier_ = foundation::UUID::create().uuidString();
}

std::shared_ptr<SearchableItem> SearchableItem::copy() const {
    auto item = std::make_shared<SearchableItem>(*this);
    // The member-wise copy above still shares the attribute set, so it is replaced here; a null
    // set stays null.
    if (attributeSet_) item->attributeSet_ = attributeSet_->copy();
    return item;
}

std::string SearchableItem::description() const {
    return foundation::stringWithFormat("<SearchableItem: %p> uniqueIdentifier: %@ domainIdentifier: %@",
                                        static_cast<const void*>(this), uniqueIdentifier_, domainIdentifier_);
}

bool SearchableItem::isEqual(const foundation::Object& other) const {
    auto item = dynamic_cast<const SearchableItem*>(&other);
    return item && uniqueIdentifier_ == item->uniqueIdentifier_ && domainIdentifier_ == item->domainIdentifier_ &&
           expirationDate_ == item->expirationDate_ &&
           foundation::objectsEqual(attributeSet_.get(), item->attributeSet_.get());
}

// Equal items have equal identifiers, so this agrees with isEqual(); items differing only in other
// fields merely collide.
std::size_t SearchableItem::hash() const { return std::hash<std::string>()(uniqueIdentifier_); }

} // namespace searchindex
