/*
 * Remembers, per scroll view, the part of the indicator insets that the layout added, so that the
 * setter can exchange that part and leave the rest alone. Reader and setter share one table.
 */
#include "EmbeddedLibs/LYPageLayout/ScrollViewLYAdditions.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Lists/ScrollView.h"

#include <map>
#include <memory>

namespace {

// The stored shares, per scroll view, for as long as the scroll view lives.
// Main thread only, like the scroll views.
using ShareTable = std::map<std::weak_ptr<const foundation::Object>, graphics::EdgeInsets, std::owner_less<>>;

ShareTable& shares() {
    static ShareTable table;
    return table;
}

// Run on each write, so that entries of ended scroll views do not pile up.
void forgetEndedScrollViews(ShareTable& table) {
    std::erase_if(table, [](const auto& entry) { return entry.first.expired(); });
}

} // namespace

graphics::EdgeInsets LYScrollIndicatorInsets(const ui::ScrollView& scrollView) {
    foundation::assertMainThread();
    const auto& table = shares();
    const auto entry = table.find(scrollView.weak_from_this());
    return entry == table.end() ? graphics::EdgeInsets::zero() : entry->second;
}

// With a current top of 30, a stored 10 and a new 25, the top becomes 45: the 20 from elsewhere
// stays. The old share must be read before the table is overwritten.
void setLYScrollIndicatorInsets(ui::ScrollView& scrollView, const graphics::EdgeInsets& insets) {
    foundation::assertMainThread();
    const graphics::EdgeInsets stored = LYScrollIndicatorInsets(scrollView);
    const graphics::EdgeInsets current = scrollView.scrollIndicatorInsets();
    scrollView.setScrollIndicatorInsets(
        {current.top - stored.top + insets.top, current.left - stored.left + insets.left,
         current.bottom - stored.bottom + insets.bottom, current.right - stored.right + insets.right});
    auto& table = shares();
    forgetEndedScrollViews(table);
    table[scrollView.weak_from_this()] = insets;
}
