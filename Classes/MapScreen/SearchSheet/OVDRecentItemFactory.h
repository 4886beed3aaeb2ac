#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentItem.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Object.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>

// Makes the search sheet's recent items, of OVDSheetSearchRecentItem or of
// the subclass a host sets. The shared factory is installable; a test
// replaces it with OVDRecentItemFactory::Scope. Main thread only.
class OVDRecentItemFactory : public foundation::Object, public foundation::Installable<OVDRecentItemFactory> {
public:
    // The class of the items made: its name, how its archives decode and
    // how an item is made for a chosen result.
    struct ItemClass {
        std::string name;
        const foundation::CodingClass* coding = nullptr;
        std::function<OVDSheetSearchRecentItemPtr(const OVDSearchResultDisplayable&, foundation::Date)> make;

        template <std::derived_from<OVDSheetSearchRecentItem> T>
        static ItemClass of() {
            return {foundation::bareClassName(typeid(T)), &T::codingClass(),
                    [](const OVDSearchResultDisplayable& result, foundation::Date timestamp) {
                        return OVDSheetSearchRecentItem::itemWithResult<T>(result, timestamp);
                    }};
        }
    };

    // Items of OVDSheetSearchRecentItem.
    OVDRecentItemFactory();

    // The installed factory.
    static std::shared_ptr<OVDRecentItemFactory> shared() { return Installable::shared(); }

    // Makes items of T from now on: OVDSheetSearchRecentItem or a subclass
    // (another class does not compile).
    template <std::derived_from<OVDSheetSearchRecentItem> T>
    void setRecentItemClass() {
        foundation::assertMainThread();
        recentItemClass_ = ItemClass::of<T>();
    }
    const ItemClass& recentItemClass() const { return recentItemClass_; }

    // A new item of the item class for the result, stamped now; none for
    // no result or a result without an identifier.
    OVDSheetSearchRecentItemPtr recentItemWithDisplayable(const OVDSearchResultDisplayablePtr& displayable) const;

    // "<OVDRecentItemFactory class=<item class>>"
    std::string description() const override;

private:
    ItemClass recentItemClass_;
};
