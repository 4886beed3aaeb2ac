/*
 * Keeps the choice as a row position. A tap moves it and notifies the delegate, and the check mark
 * follows when sections() builds the rows again; the action hears of the choice only as the page
 * goes away.
 */
#include "Classes/Diagnostics/OVEnumPage.h"

#include "Classes/Diagnostics/OVListSection.h"
#include "EmbeddedLibs/LYPageLayout/LYPageDelegate.h"

namespace {

constexpr const char* kCheckMark = "\u2713";

} // namespace

std::vector<LYSectionPtr> OVEnumPage::sections() {
    std::vector<LYSectionPtr> rows;
    const std::weak_ptr<OVEnumPage> weak = weakSelf<OVEnumPage>();
    for (std::size_t position = 0; position < values_.size(); ++position) {
        rows.push_back(
            std::make_shared<OVListSection>(values_[position], index_ == position ? kCheckMark : "", [weak, position] {
                const auto self = weak.lock();
                if (!self) return;
                self->index_ = position;
                if (const auto delegate = self->delegate()) delegate->pageDidUpdate(*self);
            }));
    }
    return rows;
}

void OVEnumPage::pageWillDisappear() {
    // With no row chosen the action does not run.
    if (action_ && index_) action_(*index_);
}
