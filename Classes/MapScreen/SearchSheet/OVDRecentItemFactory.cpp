/*
 * Builds recent items through a stored item class, so replacing that one value changes both what
 * is made and what the description names.
 */
#include "Classes/MapScreen/SearchSheet/OVDRecentItemFactory.h"

#include "Platform/Foundation/Format.h"

OVDRecentItemFactory::OVDRecentItemFactory() : recentItemClass_(ItemClass::of<OVDSheetSearchRecentItem>()) {}

OVDSheetSearchRecentItemPtr
OVDRecentItemFactory::recentItemWithDisplayable(const OVDSearchResultDisplayablePtr& displayable) const {
    foundation::assertMainThread();
    // The make function takes a reference, so a missing result ends here.
    if (!displayable) return nullptr;
    return recentItemClass_.make(*displayable, foundation::Date::now());
}

std::string OVDRecentItemFactory::description() const {
    return foundation::stringWithFormat("<OVDRecentItemFactory class=%@>", recentItemClass_.name);
}
