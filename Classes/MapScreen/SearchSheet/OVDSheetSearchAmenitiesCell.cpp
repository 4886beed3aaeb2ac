/*
 * Arranges amenity items in a vertical stack of horizontal rows and reports taps by position. A
 * configure call clears the old rows, pads the list to whole rows and makes one round view per
 * entry, with the cell as its delegate and its list position as its tag. A tap comes back through
 * that delegate call and leaves with the tag as the index.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenitiesCell.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchTitledRoundView.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "controls/Categories/StackViewConvenience.h"

#include <algorithm>
#include <cstddef>

namespace {

std::shared_ptr<ui::StackView> makeStack(ui::LayoutConstraintAxis axis, double spacing) {
    auto stack = std::make_shared<ui::StackView>();
    stack->setFrame({});
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->setAxis(axis);
    stack->setSpacing(spacing);
    // Equal shares are what make padding necessary: a row of three views would give each a third
    // of the width instead of a quarter.
    stack->setDistribution(ui::StackViewDistribution::FillEqually);
    return stack;
}

} // namespace

std::string OVDSheetSearchAmenitiesCell::reuseIdentifer() { return "amenitiesCell"; }

OVDSheetSearchAmenitiesCell::OVDSheetSearchAmenitiesCell(ui::TableViewCellStyle style,
                                                         std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    const auto stack = makeStack(ui::LayoutConstraintAxis::Vertical, Spacing);
    const ui::ViewPtr& content = contentView();
    content->addSubview(stack);
    // Only a weak reference is kept, so the content view has to own the stack first; the local
    // pointer holds it until then.
    stackView_ = stack;
    ui::LayoutConstraint::activateConstraints({
        stack->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor(), Inset),
        stack->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor(), -2 * Inset),
        stack->topAnchor()->constraintEqualToAnchor(content->topAnchor(), Inset),
        stack->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor(), -Inset),
    });
}

std::shared_ptr<ui::StackView> OVDSheetSearchAmenitiesCell::newStackViewRow() const {
    auto row = makeStack(ui::LayoutConstraintAxis::Horizontal, Spacing);
    row->setAlignment(ui::StackViewAlignment::FirstBaseline);
    return row;
}

void OVDSheetSearchAmenitiesCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    removeRows();
}

void OVDSheetSearchAmenitiesCell::removeRows() {
    if (const auto stack = stackView()) removeAllArrangedSubviews(*stack);
}

void OVDSheetSearchAmenitiesCell::configureWithItems(const std::vector<OVDSheetSearchAmenityItemPtr>& items) {
    if (items.empty()) {
        OVLogWarn("didn't have any amenity items to configure with");
        return;
    }
    auto kept = items;
    if (long(kept.size()) > kSheetSearchMaxAmenitiesCount) {
        OVLogError("we should never attempt to configure with more than 8 items, truncating items to first %ld",
                   kSheetSearchMaxAmenitiesCount);
        kept.resize(std::size_t(kSheetSearchMaxAmenitiesCount));
    }
    // Cleared here as well as on reuse, because a cell can be configured twice without being
    // reused in between.
    removeRows();
    // Fills the last row: 5 items give (8 - 5) % 4 = 3 and 3 items give 5 % 4 = 1, while 4 or 8
    // give 0. The cut above keeps the difference from going negative, and the sum works because 8
    // is a multiple of 4.
    const long padding = (kSheetSearchMaxAmenitiesCount - long(kept.size())) % kSheetSearchMaxAmenitiesRowSize;
    for (long i = 0; i < padding; ++i) kept.push_back(OVDSheetSearchAmenityItem::asPadding());

    const auto stack = stackView();
    const auto self = weakSelf<OVDSheetSearchAmenitiesCell>();
    auto row = newStackViewRow();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // A missing item only holds its place, as padding does.
        const auto item = kept[i] ? kept[i] : OVDSheetSearchAmenityItem::asPadding();
        const auto view = OVDSheetSearchTitledRoundView::create(*item);
        view->setDelegate(self);
        view->setTag(int(i));
        row->addArrangedSubview(view);
        // A row joins the stack only once full, which the padding ensures for the last one; the
        // empty row made after it is dropped.
        if (long(row->arrangedSubviews().size()) == kSheetSearchMaxAmenitiesRowSize) {
            stack->addArrangedSubview(row);
            row = newStackViewRow();
        }
    }
}

void OVDSheetSearchAmenitiesCell::roundViewTapped(OVDSheetSearchTitledRoundView& view) {
    // The tag runs across rows, so the second view of the second row reports 5. With no living
    // delegate the tap is dropped.
    if (const auto delegate = delegate_.lock()) delegate->amenitiesCell(*this, view.tag());
}
