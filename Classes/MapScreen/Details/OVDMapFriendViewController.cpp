/*
 * Shows a friend's name, a directions button and when the friend was last heard from in a bottom
 * sheet. connectToHost takes a delegate from the host's controller, and setDelegate shows or hides
 * the button to match. A tap runs directions(), which puts the sheet into its loading state and
 * passes the friend to the delegate. That state lasts until setIsLoading(false), which the sheet
 * calls itself when it is about to disappear. The delegate is held weakly, so each tap has to lock
 * it again.
 */
#include "Classes/MapScreen/Details/OVDMapFriendViewController.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "controls/Categories/ButtonTheme.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kDimmedAlpha = 0.1;
const graphics::Color kNameColor = graphics::Color::rgba(0.24, 0.24, 0.24, 1);
const graphics::Color kCaptionColor = graphics::Color::rgba(0.39, 0.40, 0.41, 1);

std::shared_ptr<ui::Label> makeLabel(double size, const graphics::Color& color) {
    auto label = std::make_shared<ui::Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(graphics::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

} // namespace

OVDMapFriendViewController::OVDMapFriendViewController(OVFriendPtr friendData)
    : OVDBottomSheetAbstractController(true, MinimumHeight), friendData_(std::move(friendData)) {}

bool OVDMapFriendViewController::connectToHost(const ui::ViewControllerPtr& host,
                                               const TableDataSourceSupplier& /*supplier*/) {
    // The host's controller adopts the sheet's delegate protocol at its choice.
    if (auto delegate = std::dynamic_pointer_cast<OVDMapFriendDelegate>(host)) setDelegate(delegate);
    // False even when a delegate was taken: the answer concerns table data sources only, and the
    // supplier is not used here.
    return false;
}

void OVDMapFriendViewController::setDelegate(std::weak_ptr<OVDMapFriendDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The getter makes the button if need be, so a delegate may be set before the view loads.
    // Expiry is tested only at this moment; directions() tests again at the tap.
    directionsButton()->setHidden(delegate_.expired());
}

const OVDButtonPtr& OVDMapFriendViewController::directionsButton() {
    if (directionsButton_) return directionsButton_;
    directionsButton_ = OVDButton::buttonWithType(ui::ButtonType::System);
    ov_themeAsBottomSheetDirectionsButton(*directionsButton_);
    // sharedSelf needs a controller already held by a shared pointer, which rules out making the
    // button in the constructor.
    directionsButton_->addTarget(sharedSelf<OVDMapFriendViewController>(), &OVDMapFriendViewController::directions,
                                 ui::ControlEventTouchUpInside);
    directionsButton_->addDefaultFeedback();
    directionsButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    return directionsButton_;
}

// A location without a time has not been heard lately, as far as anyone
// can tell: it is "Location not available", as the friend's marker says.
std::optional<std::string> OVDMapFriendViewController::lastHeardText() const {
    // No friend or no location gives no text, so the time label stays blank under its caption.
    if (!friendData_ || !friendData_->location()) return std::nullopt;
    return friendData_->statusAbbreviated(false);
}

void OVDMapFriendViewController::viewDidLoad() {
    OVDBottomSheetAbstractController::viewDidLoad();
    friendNameLabel_ = makeLabel(20, kNameColor);
    friendNameLabel_->setNumberOfLines(2);
    friendNameLabel_->setText(friendData_ ? friendData_->name() : std::string());
    lastHeardLabel_ = makeLabel(12, kCaptionColor);
    lastHeardLabel_->setText(ErrorHelpers::localizedString("LAST HEARD"));
    timeLabel_ = makeLabel(16, kCaptionColor);
    timeLabel_->setText(lastHeardText());
    // All four views must exist and sit in the content view before buildConstraints, whose formats
    // name them and pin them to their superview with "|".
    for (const ui::ViewPtr& view : {ui::ViewPtr(friendNameLabel_), ui::ViewPtr(directionsButton()),
                                    ui::ViewPtr(lastHeardLabel_), ui::ViewPtr(timeLabel_)})
        contentView()->addSubview(view);
    buildConstraints();
}

void OVDMapFriendViewController::buildConstraints() {
    const std::map<std::string, ui::ViewPtr> views{{"friendNameLabel", friendNameLabel_},
                                                   {"timeLabel", timeLabel_},
                                                   {"directionsButton", directionsButton()},
                                                   {"lastHeardLabel", lastHeardLabel_}};
    std::vector<ui::LayoutConstraintPtr> constraints;
    const auto add = [&](const std::string& format, unsigned options) {
        for (auto& constraint : ui::LayoutConstraint::constraintsWithVisualFormat(format, options, {}, views))
            constraints.push_back(std::move(constraint));
    };
    // From the top, the gaps and heights add up to 18 + 27 + 18 + 54 + 21 + 17 + 7 + 22 = 184
    // points; with no closing "|", the bottom is left free. The option lines up the left edges of
    // all four views, which is why the two captions below need only a distance on the right.
    add("V:|-(18)-[friendNameLabel(27)]-(18)-[directionsButton(54)]-(21)-[lastHeardLabel(17)]-(7)-[timeLabel(22)]",
        ui::LayoutFormatAlignAllLeft);
    add("H:|-[friendNameLabel]-|", 0);
    add("H:[lastHeardLabel]-(30)-|", 0);
    add("H:[timeLabel]-(30)-|", 0);
    add("H:|-[directionsButton]-|", 0);
    ui::LayoutConstraint::activateConstraints(constraints);
}

void OVDMapFriendViewController::viewWillDisappear(bool animated) {
    OVDBottomSheetAbstractController::viewWillDisappear(animated);
    // Ends the loading state that directions() began, so that a sheet shown again is not still
    // dimmed.
    setIsLoading(false);
}

void OVDMapFriendViewController::setIsLoading(bool loading) {
    OVDBottomSheetAbstractController::setIsLoading(loading);
    const double alpha = loading ? kDimmedAlpha : 1.0;
    // Reads the button's field, not its getter, so that a change of loading state does not create
    // the button. Before viewDidLoad the labels are still null, hence the test in the loop.
    for (const ui::ViewPtr& view : {ui::ViewPtr(directionsButton_), ui::ViewPtr(friendNameLabel_),
                                    ui::ViewPtr(lastHeardLabel_), ui::ViewPtr(timeLabel_)})
        if (view) view->setAlpha(alpha);
}

void OVDMapFriendViewController::directions() {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    // Loading begins before the delegate is called, so a delegate that ends it during the call has
    // the last word. In the other order the sheet would stay dimmed.
    setIsLoading(true);
    delegate->directionsStartedForFriend(friendData_);
}
