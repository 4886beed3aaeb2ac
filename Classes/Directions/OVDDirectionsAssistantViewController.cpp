/*
 * Builds a fixed-height sheet with two buttons and forwards their taps to a weakly held delegate.
 * Loading the view makes the buttons first and then the constraints that refer to them. The one
 * piece of state is resumeEnabled_: it selects both the left button's title and the action its tap
 * sends, and each delivered tap flips it.
 */
#include "Classes/Directions/OVDDirectionsAssistantViewController.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "controls/Categories/ButtonTheme.h"
#include "controls/Helpers/OVDTheme.h"

double OVDDirectionsAssistantViewControllerHeight = 100.0;

namespace {

const graphics::Color kEndRouteRed = graphics::Color::rgba(0.92, 0.27, 0.21, 1);

// The title is a localisation key, while the identifier is used as given and so is the same in
// every language. Autoresizing translation is off because its implied constraints would conflict
// with the ones activated later.
OVDButtonPtr makeButton(const std::string& title, const std::optional<graphics::Color>& titleColor,
                        const graphics::Color& background, const std::string& identifier) {
    auto button = OVDButton::buttonWithType(ui::ButtonType::System);
    ov_themeAsRoundedRectButton(*button);
    button->setTitle(ErrorHelpers::localizedString(title), ui::ControlStateNormal);
    button->setTitleColor(titleColor, ui::ControlStateNormal);
    button->setBackgroundColor(background);
    button->setAccessibilityIdentifier(identifier);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

} // namespace

OVDDirectionsAssistantViewController::OVDDirectionsAssistantViewController()
    : OVDBottomSheetAbstractController(false, 0) {
    setFixedHeight(OVDDirectionsAssistantViewControllerHeight);
    setShouldShowBehindTabBar(false);
}

void OVDDirectionsAssistantViewController::viewDidLoad() {
    OVDBottomSheetAbstractController::viewDidLoad();
    addDirectionButtons();
    buildConstraints();
}

void OVDDirectionsAssistantViewController::addDirectionButtons() {
    const auto self = sharedSelf<OVDDirectionsAssistantViewController>();
    // The state may have been set before the view loaded, so the first title is chosen from it.
    // The identifier stays "Overview" even while the button reads Resume.
    overviewButton_ = makeButton(resumeEnabled_ ? "Resume" : "Overview", OVDTheme::sharedTheme()->primaryColor(),
                                 OVDTheme::directionsOverviewLightGray(), "Overview");
    overviewButton_->addTarget(self, &OVDDirectionsAssistantViewController::overview, ui::ControlEventTouchUpInside);
    overviewButton_->addDefaultFeedback();
    endRouteButton_ = makeButton("End Route", graphics::Color::white(), kEndRouteRed, "End Route");
    endRouteButton_->addTarget(self, &OVDDirectionsAssistantViewController::endRoute, ui::ControlEventTouchUpInside);
    endRouteButton_->addDefaultFeedback();
    contentView()->addSubview(overviewButton_);
    contentView()->addSubview(endRouteButton_);
}

void OVDDirectionsAssistantViewController::buildConstraints() {
    const std::map<std::string, std::shared_ptr<ui::View>> views{{"overviewButton", overviewButton_},
                                                                 {"endRouteButton", endRouteButton_}};
    // With 20 above and a height of 54, the buttons end at 74 in a sheet of the default height of
    // 100.
    std::vector<ui::LayoutConstraintPtr> constraints =
        ui::LayoutConstraint::constraintsWithVisualFormat("V:|-(20)-[overviewButton(54)]", 0, {}, views);
    for (const auto& constraint : ui::LayoutConstraint::constraintsWithVisualFormat(
             "H:|-(17)-[overviewButton]-(15)-[endRouteButton]-(17)-|", 0, {}, views))
        constraints.push_back(constraint);
    // Equal widths make the horizontal row solvable: in a view 390 wide, 390 - 17 - 15 - 17 = 341
    // leaves 170.5 for each button.
    constraints.push_back(
        overviewButton_->widthAnchor()->constraintEqualToAnchor(endRouteButton_->widthAnchor(), 1.0, 0));
    // The right button has no vertical rule of its own; it takes centre and height from the left
    // one, so both move together when that changes.
    constraints.push_back(endRouteButton_->centerYAnchor()->constraintEqualToAnchor(overviewButton_->centerYAnchor()));
    constraints.push_back(endRouteButton_->heightAnchor()->constraintEqualToAnchor(overviewButton_->heightAnchor()));
    ui::LayoutConstraint::activateConstraints(constraints);
}

void OVDDirectionsAssistantViewController::overview() {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    // The delegate is called before the flip and still sees the state that was tapped. The flip
    // then reads resumeEnabled_ afresh, so a delegate that changes it during this call has its
    // change reversed.
    delegate->didRequestDirectionsAction(resumeEnabled_ ? OVDDirectionsActionResume : OVDDirectionsActionOverview);
    setResumeEnabled(!resumeEnabled_);
}

// Leaves resumeEnabled_ as it was; ending the route does not reset the left button.
void OVDDirectionsAssistantViewController::endRoute() {
    if (const auto delegate = delegate_.lock()) delegate->didRequestDirectionsAction(OVDDirectionsActionEndRoute);
}

void OVDDirectionsAssistantViewController::setResumeEnabled(bool enabled) {
    // Also ends the call before the button is touched when nothing changes.
    if (enabled == resumeEnabled_) return;
    resumeEnabled_ = enabled;
    // Before the view is loaded there is no button yet; it is made with the
    // title of the state then in force.
    if (overviewButton_)
        overviewButton_->setTitle(ErrorHelpers::localizedString(enabled ? "Resume" : "Overview"),
                                  ui::ControlStateNormal);
}
