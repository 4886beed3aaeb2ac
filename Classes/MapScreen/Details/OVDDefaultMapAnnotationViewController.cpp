/*
 * Shows an annotation's title and, if there is one, its subtitle in a bottom sheet, in two stages.
 * viewDidLoad copies the texts into the labels and puts the subtitle label into the stack view;
 * viewWillAppear then adds the views to the content and pins them. The getters make the labels and
 * the stack on first use, so a host may style them before the sheet loads. textConstraints_ holds
 * the active set, which lets each appearance replace the one before.
 */
#include "Classes/MapScreen/Details/OVDDefaultMapAnnotationViewController.h"

#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "controls/Helpers/FontOVDFormView.h"

namespace {

// When the wanted font is not there, the 16-point system font is scaled in its place.
graphics::Font scaled(const std::optional<graphics::Font>& font, graphics::FontTextStyle style) {
    return ovd_dynamicFont(font ? *font : graphics::Font::systemFont(16), style);
}

} // namespace

OVDDefaultMapAnnotationViewController::OVDDefaultMapAnnotationViewController(OVAnnotationViewPtr annotationView)
    : OVDBottomSheetAbstractController(true, MinimumHeight), annotationView_(std::move(annotationView)) {}

OVAnnotationPtr OVDDefaultMapAnnotationViewController::detailedAnnotation() const {
    return annotationView_ ? annotationView_->annotation() : nullptr;
}

const std::shared_ptr<ui::Label>& OVDDefaultMapAnnotationViewController::titleLabel() {
    if (titleLabel_) return titleLabel_;
    titleLabel_ = std::make_shared<ui::Label>();
    // Left on, the mask would add constraints of its own that clash with those of layOutTexts.
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setFont(scaled(ovd_openSansSemiBold(), graphics::FontTextStyle::Title3));
    return titleLabel_;
}

const std::shared_ptr<ui::Label>& OVDDefaultMapAnnotationViewController::subtitleLabel() {
    if (subtitleLabel_) return subtitleLabel_;
    subtitleLabel_ = std::make_shared<ui::Label>();
    subtitleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    subtitleLabel_->setFont(scaled(ovd_openSans(), graphics::FontTextStyle::Subheadline));
    return subtitleLabel_;
}

const std::shared_ptr<ui::StackView>& OVDDefaultMapAnnotationViewController::stackView() {
    if (stackView_) return stackView_;
    stackView_ = std::make_shared<ui::StackView>();
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    stackView_->setAxis(ui::LayoutConstraintAxis::Vertical);
    stackView_->setSpacing(8);
    stackView_->setAlignment(ui::StackViewAlignment::Fill);
    stackView_->setDistribution(ui::StackViewDistribution::Fill);
    return stackView_;
}

void OVDDefaultMapAnnotationViewController::viewDidLoad() {
    OVDBottomSheetAbstractController::viewDidLoad();
    const OVAnnotationPtr annotation = detailedAnnotation();
    const auto title = annotation ? annotation->title() : std::nullopt;
    if (title) titleLabel()->setText(*title);
    const auto subtitle = annotation ? annotation->subtitle() : std::nullopt;
    // Without a subtitle nothing is added to the stack, and layOutTexts leaves an empty stack out.
    if (subtitle) {
        subtitleLabel()->setText(*subtitle);
        stackView()->addArrangedSubview(subtitleLabel());
    }
}

void OVDDefaultMapAnnotationViewController::viewWillAppear(bool animated) {
    OVDBottomSheetAbstractController::viewWillAppear(animated);
    // Done at each appearance, not once at load, so that the layout follows the close button's
    // present state.
    layOutTexts();
}

// The title on the close button's line, one line high however long it is;
// the subtitle, if any, below it between the content's margins.
void OVDDefaultMapAnnotationViewController::layOutTexts() {
    // The old set must go first: if closeEnabled() has changed since, the title would be pinned
    // both to the button and to the content's top.
    ui::LayoutConstraint::deactivateConstraints(textConstraints_);
    textConstraints_.clear();
    const auto& content = contentView();
    const auto& title = titleLabel();
    if (!title->superview()) content->addSubview(title);
    const auto& margins = content->layoutMarginsGuide();
    const auto& close = closeButton();
    // Beside a close button the title ends exactly 4 points before it: with the button starting at
    // x 300, the title stops at 296. Without one, the title may end anywhere up to the right
    // margin.
    if (close && closeEnabled()) {
        textConstraints_.push_back(title->centerYAnchor()->constraintEqualToAnchor(close->centerYAnchor()));
        textConstraints_.push_back(title->trailingAnchor()->constraintEqualToAnchor(close->leadingAnchor(), -4));
    } else {
        textConstraints_.push_back(title->topAnchor()->constraintEqualToAnchor(content->topAnchor()));
        textConstraints_.push_back(
            title->trailingAnchor()->constraintLessThanOrEqualToAnchor(margins->trailingAnchor()));
    }
    textConstraints_.push_back(title->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()));
    // The line height is read now, so a font set later counts only from the next appearance.
    textConstraints_.push_back(title->heightAnchor()->constraintEqualToConstant(title->font().lineHeight()));
    const auto& stack = stackView();
    // The stack's contents decide, not the subtitle, so views a host has put in the stack show
    // even without one.
    if (!stack->arrangedSubviews().empty()) {
        if (!stack->superview()) content->addSubview(stack);
        textConstraints_.push_back(stack->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()));
        textConstraints_.push_back(stack->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()));
        textConstraints_.push_back(stack->topAnchor()->constraintEqualToAnchor(title->bottomAnchor(), 4));
    }
    // Activation comes last because constraints between views need a common ancestor, which the
    // title and stack have only once added to the content.
    ui::LayoutConstraint::activateConstraints(textConstraints_);
}
