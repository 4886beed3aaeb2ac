/*
 * Builds a table cell around one centred label and fills it with a sentence made from a format
 * string and two texts. The constructor lays out the label and loads the localized format,
 * configureWithSearchText() writes the sentence for one use, and prepareForReuse() clears it, so a
 * recycled cell stays blank until it is configured again.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchNoCurrentFloorResultsCell.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Layout/LayoutConstraint.h"

#include <utility>

namespace {

constexpr double kFontSize = 18;
const graphics::Color kTextColor = graphics::Color::rgba(0.35, 0.42, 0.49, 1);

} // namespace

std::string OVDSheetSearchNoCurrentFloorResultsCell::resuseIdentifier() { return "noResultsOnCurrentFloor"; }

OVDSheetSearchNoCurrentFloorResultsCell::OVDSheetSearchNoCurrentFloorResultsCell(
    ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    const ui::ViewPtr& content = contentView();
    content->setBackgroundColor(graphics::Color::white());

    auto label = std::make_shared<ui::Label>(graphics::Rect{});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setNumberOfLines(0);
    label->setTextAlignment(graphics::TextAlignment::Center);
    label->setTextColor(kTextColor);
    // Looking up a font by name gives nothing when that font is not available; the system font of
    // the same size then stands in.
    label->setFont(
        graphics::Font::fontWithName("OpenSans-Regular", kFontSize).value_or(graphics::Font::systemFont(kFontSize)));
    content->addSubview(label);
    // Only a weak reference is kept: once the constructor returns, the content view is what keeps
    // the label alive, so it has to stay a subview.
    titleLabel_ = label;

    const auto& safeArea = content->safeAreaLayoutGuide();
    // Pinning both top and bottom ties the content's height to the wrapped text: a label 44 points
    // high asks for 44 + 2 * 28 = 100. The bottom and trailing constants are negative because
    // offsets grow downwards and towards the trailing edge.
    ui::LayoutConstraint::activateConstraints({
        label->centerXAnchor()->constraintEqualToAnchor(content->centerXAnchor()),
        label->centerYAnchor()->constraintEqualToAnchor(content->centerYAnchor()),
        label->topAnchor()->constraintEqualToAnchor(content->topAnchor(), VerticalInset),
        label->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor(), -VerticalInset),
        label->leadingAnchor()->constraintEqualToAnchor(safeArea->leadingAnchor(), HorizontalInset),
        label->trailingAnchor()->constraintEqualToAnchor(safeArea->trailingAnchor(), -HorizontalInset),
    });

    formatString_ = ErrorHelpers::localizedString("No results for '%@' on %@.");
}

// The sentence comes from a translation table, so it is formatted at run
// time: a translation with other placeholders cannot read past the two texts.
void OVDSheetSearchNoCurrentFloorResultsCell::configureWithSearchText(const std::string& searchText,
                                                                      const std::string& buildingFloorText) {
    titleLabel()->setText(foundation::stringWithRuntimeFormat(formatString_, searchText, buildingFloorText));
}

void OVDSheetSearchNoCurrentFloorResultsCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    titleLabel()->setText(std::nullopt);
}
