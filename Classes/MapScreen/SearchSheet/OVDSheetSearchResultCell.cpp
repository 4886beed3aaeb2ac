/*
 * Builds the parts of a search row once, in the constructor, and then refits them to whatever
 * content the row is given. The view hierarchy keeps the icon, labels and pill alive, while the
 * cell holds weak pointers to them. Two groups of constraints change during a row's life: the one
 * placing the title vertically depends on the sub-text, and the pair ending title and subtitle on
 * the right depends on the distance pill. The configuration methods swap both groups, and
 * prepareForReuse blanks the row between uses. An accessory type has to be set before a distance
 * is shown, because setting it sends the title back to the content's edge.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/MapScreen/Base/OVDInsetPillLabel.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Graphics/Font.h"

#include <utility>

namespace {

// The least gap, in points, between the subtitle and the bottom of the content; the constraint is
// an inequality, so a taller row leaves more.
constexpr double kSubtitleBottomInset = 4;
// Twice IconRadius (2 x 15), so the glyph is asked for at the disc's full diameter.
constexpr double kCategoryIconSide = 30;
// Compared as a prefix, so a longer type that starts with this word also counts as a restroom. The
// results data source groups by the same prefix, and the two must agree for titles and groups to
// match.
constexpr const char* kRestroomType = "restroom";

const graphics::Color kTitleColor = graphics::Color::rgba(0.04, 0.04, 0.04, 1);
const graphics::Color kGreyTextColor = graphics::Color::rgba(0.46, 0.46, 0.46, 1);
const graphics::Color kPillColor = graphics::Color::rgba(0.96, 0.96, 0.96, 1);
const graphics::Color kCategoryFillColor = graphics::Color::rgba(0.38, 0.38, 0.38, 1);

// The face when it is registered, else the system font at that size.
graphics::Font namedFont(const std::string& name, double size) {
    return graphics::Font::fontWithName(name, size).value_or(graphics::Font::systemFont(size));
}

// The empty frame is enough because constraints give the label its place. Translation of the
// autoresizing mask has to be off, or the constraints made from that frame would conflict with
// those the cell adds.
std::shared_ptr<ui::Label> makeLabel(const graphics::Font& font, const graphics::Color& color) {
    auto label = std::make_shared<ui::Label>(graphics::Rect{});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// "Building - Floor"; a missing name is left out rather than shown as a
// placeholder.
std::string locationText(const OVPlacemark& placemark) {
    std::string text;
    // The building comes before the floor, and the separator is added only once something stands
    // before it: "North" and "Level 2" give "North - Level 2", while a missing building gives just
    // "Level 2".
    for (const auto& name : {placemark.mapGroupName(), placemark.mapName()}) {
        if (!name || !ov_isStringWithAnyText(*name)) continue;
        if (!text.empty()) text += " - ";
        text += *name;
    }
    return text;
}

// Needs a non-empty list whose first entry is not null, which the caller checks. The count covers
// the whole list but the location is read from the first placemark, so the list should come from
// one floor. Three placemarks on Level 2 of North read "View 3 On North - Level 2" in English;
// without a location the text ends after the count.
std::string categorySubtitle(const std::vector<OVPlacemarkPtr>& placemarks) {
    const std::string count = foundation::stringWithFormat("%@ %lu", ErrorHelpers::localizedString("View"),
                                                           static_cast<unsigned long>(placemarks.size()));
    const std::string location = locationText(*placemarks.front());
    if (location.empty()) return count;
    return foundation::stringWithFormat("%@ %@ %@", count, ErrorHelpers::localizedString("On"), location);
}

} // namespace

std::string OVDSheetSearchResultCell::reuseIdentifier() { return "SearchResultCell"; }

// Made on first use and shared from then on, so scrolling rows do not each pay for a formatter.
// With no fraction digits, 12.6 metres is shown as 13.
const foundation::LengthFormatter& OVDSheetSearchResultCell::measurementFormatter() {
    static const foundation::LengthFormatter formatter = [] {
        foundation::LengthFormatter made;
        made.setMaximumFractionDigits(0);
        return made;
    }();
    return formatter;
}

// The order matters: the title's leading edge is tied to the icon, so the icon must exist first.
// The trailing constraints that buildLabels activates are stored at the end, so that the first
// reset can find and deactivate them.
OVDSheetSearchResultCell::OVDSheetSearchResultCell(ui::TableViewCellStyle style,
                                                   std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    buildIcon();
    std::vector<ui::LayoutConstraintPtr> trailing;
    buildLabels(trailing);
    buildDistanceLabel();
    titleTrailingConstraints_ = std::move(trailing);
}

void OVDSheetSearchResultCell::buildIcon() {
    const ui::ViewPtr& content = contentView();
    const auto icon = OVDSheetSearchRoundView::create(IconRadius, graphics::Color::clear(), nullptr);
    content->addSubview(icon);
    iconView_ = icon;
    // Pinning the icon to both top and bottom lets its height, plus the two insets, drive the
    // height of a self-sizing row.
    ui::LayoutConstraint::activateConstraints({
        icon->topAnchor()->constraintEqualToAnchor(content->topAnchor(), IconInset),
        icon->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor(), -IconInset),
        icon->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor(), IconInset),
        icon->centerYAnchor()->constraintEqualToAnchor(content->centerYAnchor()),
    });
}

// Activates the title's and subtitle's constraints and also returns the two trailing ones in
// `trailing`, since those are replaced later while the rest stay for the life of the cell. The
// title gets no vertical constraint here; setTitleCenterYConstraintForSubtext adds it at
// configuration.
void OVDSheetSearchResultCell::buildLabels(std::vector<ui::LayoutConstraintPtr>& trailing) {
    const ui::ViewPtr& content = contentView();
    const auto title = makeLabel(namedFont("OpenSans-SemiBold", 16), kTitleColor);
    content->addSubview(title);
    titleLabel_ = title;
    trailing.push_back(title->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor(), -TrailingInset));
    ui::LayoutConstraint::activateConstraints({
        title->leadingAnchor()->constraintEqualToAnchor(iconView()->trailingAnchor(), TitleLeading),
        trailing.back(),
    });

    const auto subtitle = makeLabel(namedFont("OpenSans-Regular", 13), kGreyTextColor);
    content->addSubview(subtitle);
    subtitleLabel_ = subtitle;
    // The subtitle follows the title's right edge instead of the content's, so shortening the
    // title for the pill shortens both.
    trailing.push_back(subtitle->trailingAnchor()->constraintEqualToAnchor(title->trailingAnchor()));
    ui::LayoutConstraint::activateConstraints({
        subtitle->topAnchor()->constraintEqualToAnchor(title->bottomAnchor()),
        subtitle->bottomAnchor()->constraintLessThanOrEqualToAnchor(content->bottomAnchor(), -kSubtitleBottomInset),
        subtitle->leadingAnchor()->constraintEqualToAnchor(title->leadingAnchor()),
        trailing.back(),
    });
}

void OVDSheetSearchResultCell::buildDistanceLabel() {
    const ui::ViewPtr& content = contentView();
    auto distance = std::make_shared<OVDInsetPillLabel>();
    distance->setTranslatesAutoresizingMaskIntoConstraints(false);
    distance->setFont(namedFont("OpenSans-SemiBold", 14));
    distance->setTextColor(kGreyTextColor);
    distance->setBackgroundColor(kPillColor);
    distance->setHidden(true);
    // Required hugging keeps the pill as wide as its text; when space is left over, the title
    // takes it.
    distance->setContentHuggingPriority(ui::LayoutPriorityRequired, ui::LayoutConstraintAxis::Horizontal);
    content->addSubview(distance);
    distanceLabel_ = distance;
    ui::LayoutConstraint::activateConstraints({
        distance->centerYAnchor()->constraintEqualToAnchor(content->centerYAnchor()),
        distance->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor(), -TrailingInset),
    });
}

// The pill is hidden before the accessory is reset, and that last call also ends the title at the
// content's edge again, so no constraint to the pill outlives the distance it was made for.
void OVDSheetSearchResultCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    titleLabel()->setText(std::nullopt);
    subtitleLabel()->setText(std::nullopt);
    iconView()->setIcon(nullptr);
    // The pointer is kept but inactive, so the title has no vertical position until the row is
    // configured again.
    if (titleYConstraint_) titleYConstraint_->setActive(false);
    subtitleLabel()->setHidden(false);
    distanceLabel()->setHidden(true);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
}

void OVDSheetSearchResultCell::setAccessoryType(ui::TableViewCellAccessoryType type) {
    ui::TableViewCell::setAccessoryType(type);
    resetTrailingTitleConstraintsWith(trailingConstraintsTo(contentView()->trailingAnchor(), -TrailingInset));
}

// The base class places the accessory during its own layout, so the correction has to follow it.
// The pill's centre is in content view coordinates and is converted because the accessory may sit
// in another superview. A hidden pill still has a position and still serves as the guide.
void OVDSheetSearchResultCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const auto& accessory = accessoryView();
    const auto distance = distanceLabel();
    if (!accessory || !distance || !accessory->superview()) return;
    const graphics::Point centre = contentView()->convertPointToView(distance->center(), accessory->superview().get());
    accessory->setCenter(centre);
}

// Builds the pair without activating it; resetTrailingTitleConstraintsWith does that. A negative
// constant moves the title's end to the left of `anchor`.
std::vector<ui::LayoutConstraintPtr>
OVDSheetSearchResultCell::trailingConstraintsTo(const ui::LayoutXAxisAnchorPtr& anchor, double constant) const {
    const auto title = titleLabel();
    return {
        title->trailingAnchor()->constraintEqualToAnchor(anchor, constant),
        subtitleLabel()->trailingAnchor()->constraintEqualToAnchor(title->trailingAnchor()),
    };
}

// The old set goes first, because two required trailing edges active at once could not both hold.
// An empty list leaves the labels with no trailing constraint.
void OVDSheetSearchResultCell::resetTrailingTitleConstraintsWith(std::vector<ui::LayoutConstraintPtr> constraints) {
    ui::LayoutConstraint::deactivateConstraints(titleTrailingConstraints_);
    if (!constraints.empty()) ui::LayoutConstraint::activateConstraints(constraints);
    titleTrailingConstraints_ = std::move(constraints);
}

// The two layouts use different anchors of the title, so the constraint is made anew each time
// instead of having its constant changed. The old one is deactivated first, or title bottom and
// title centre would both be held to the icon's centre.
void OVDSheetSearchResultCell::setTitleCenterYConstraintForSubtext(const std::optional<std::string>& subtext) {
    if (titleYConstraint_) titleYConstraint_->setActive(false);
    const auto title = titleLabel();
    const auto icon = iconView();
    const bool shows = subtext && ov_isStringWithAnyText(*subtext);
    subtitleLabel()->setHidden(!shows);
    titleYConstraint_ = shows ? title->bottomAnchor()->constraintEqualToAnchor(icon->centerYAnchor())
                              : title->centerYAnchor()->constraintEqualToAnchor(icon->centerYAnchor());
    titleYConstraint_->setActive(true);
}

void OVDSheetSearchResultCell::configureWithResult(const OVDSearchResultDisplayable& result) {
    iconView()->configureWithResult(result);
    titleLabel()->setText(result.searchTitleText());
    // Set even when absent, so that no earlier result's sub-text stays.
    const auto subtext = result.searchSubText();
    subtitleLabel()->setText(subtext);
    setTitleCenterYConstraintForSubtext(subtext);
    showDistance(result.distanceToUser());
}

void OVDSheetSearchResultCell::configureWithResult(const OVDSearchResultDisplayable& result,
                                                   const std::optional<std::string>& subtextOverride) {
    // Applies the result's own sub-text first; the next two calls then replace both the text and
    // the title's position, so an override without text centres the title even if the result has
    // sub-text.
    configureWithResult(result);
    subtitleLabel()->setText(subtextOverride);
    setTitleCenterYConstraintForSubtext(subtextOverride);
}

// Without a distance the pill is hidden and the title may run to the
// content's edge again, whatever an earlier result showed.
void OVDSheetSearchResultCell::showDistance(std::optional<double> metres) {
    const auto distance = distanceLabel();
    std::optional<std::string> text;
    if (metres) {
        // The distance arrives in metres and is divided for feet: 10 metres are about 32.8 feet,
        // shown as 33.
        if (foundation::Locale::usesMetricSystem())
            text = measurementFormatter().stringFromValue(*metres, foundation::LengthFormatterUnit::Meter);
        else
            text = measurementFormatter().stringFromValue(*metres / foundation::LengthFormatter::MetersPerFoot,
                                                          foundation::LengthFormatterUnit::Foot);
    }
    if (!text) {
        // A visible pill means the title is tied to its leading edge, so the constraints are put
        // back only then; with the pill already hidden they are left alone.
        if (!distance->isHidden())
            resetTrailingTitleConstraintsWith(trailingConstraintsTo(contentView()->trailingAnchor(), -TrailingInset));
        distance->setHidden(true);
        return;
    }
    distance->setText(text);
    distance->setHidden(false);
    resetTrailingTitleConstraintsWith(trailingConstraintsTo(distance->leadingAnchor(), -PillSpacing));
}

// Only the list and its first entry are checked. On the early return the row keeps what it had,
// which is blank after reuse.
void OVDSheetSearchResultCell::configureForPlacemarkTypeNameWith(const std::vector<OVPlacemarkPtr>& placemarks) {
    if (placemarks.empty() || !placemarks.front()) {
        OVLogWarn("tried to configure a search result cell with a nil or empty collection");
        return;
    }
    const OVPlacemark& first = *placemarks.front();
    titleLabel()->setText(first.type().starts_with(kRestroomType) ? first.typeCategory().value_or("")
                                                                  : first.typeName());
    const std::string subtitle = categorySubtitle(placemarks);
    subtitleLabel()->setText(subtitle);
    setTitleCenterYConstraintForSubtext(subtitle);

    const auto icon = iconView();
    const auto glyph =
        OVResources::mapIconNamed("generic", {kCategoryIconSide, kCategoryIconSide}, graphics::Color::white());
    // Straight into the image view: the glyph keeps its own colours.
    icon->imageView()->setImage(glyph ? glyph->withRenderingMode(graphics::ImageRenderingMode::AlwaysOriginal)
                                      : nullptr);
    icon->setFillColor(kCategoryFillColor);
    icon->setTintColor(graphics::Color::white());
    showDistance(std::nullopt);
    // Comes after showDistance, as it also resets the title's right edge; with no pill shown, both
    // calls want the content's edge.
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}
