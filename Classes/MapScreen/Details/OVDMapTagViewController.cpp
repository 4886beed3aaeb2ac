/*
 * Builds a bottom sheet with the details of one tag and keeps it up to date while its picture
 * loads. On loading, the scroll view and its rows are made first, then the picture is requested
 * and its view put into its frame, and last the constraints tie the views together; these steps
 * rely on that order. The picture comes back later through a request and a decoding step, which
 * open the frame and report to the sheet's container. Directions go from the button to a weakly
 * held delegate, and the sheet stays dimmed until it disappears.
 */
#include "Classes/MapScreen/Details/OVDMapTagViewController.h"

#include "Classes/Annotations/OVURLImageView.h"
#include "Classes/Core/Helpers/DatePrettyString.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/StringCase.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "controls/Categories/ButtonTheme.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <utility>
#include <vector>

namespace {

constexpr double kNameFontSize = 20;
constexpr double kNameInset = 16;
constexpr double kNameHeight = 45;
constexpr double kButtonTop = 10;
constexpr double kButtonHeight = 54;
constexpr double kDetailsTop = 12;
constexpr double kRowSpacing = 18;
constexpr double kLabelRowHeight = 50;
constexpr double kFormRowHeight = 40;
constexpr double kHeaderTop = 4;
constexpr double kHeaderFontSize = 12;
constexpr double kValueTop = 8;
constexpr double kValueFontSize = 16;
// Between a row's body and its separator line.
constexpr double kSeparatorGap = 10;
constexpr double kLabelSpacing = 2;
constexpr double kLabelInset = 4;
constexpr double kSeparatorHeight = 1;
constexpr double kPictureCornerRadius = 4;
constexpr double kPictureShadowRadius = 5;
constexpr double kPictureShadowOpacity = 0.5;
constexpr float kLoadingAlpha = 0.1f;
constexpr long kPeekState = 2;
constexpr long kMiddleState = 3;
constexpr double kPeekHeightOffset = 45;
constexpr double kFloatingPeekHeightOffset = 90;

// What the sheet tells its container it has loaded: the picture's bytes, or
// no bytes when it reports that its texts are there.
struct LoadedContent final : foundation::Object {
    // The default argument serves viewWillAppear, which reports without bytes. showImage passes
    // the bytes as they were received, not the decoded picture.
    explicit LoadedContent(foundation::Data bytes = {}) : data(std::move(bytes)) {}
    const foundation::Data data;
};

// Translates first and uppercases the result. The other order would look up a key such as "LABEL"
// instead of "Label", so callers pass the key in its original case.
std::string uppercasedString(const std::string& key) {
    return foundation::localizedUppercaseString(ErrorHelpers::localizedString(key));
}

std::shared_ptr<ui::Label> headerLabel(const std::string& text) {
    auto label = std::make_shared<ui::Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(graphics::Font::systemFont(kHeaderFontSize));
    label->setText(text);
    return label;
}

// Fixes only its own height. newRow has to add the line to a row and pin its sides and bottom, or
// its width and place stay undefined.
ui::ViewPtr seperatorLine() {
    auto line = std::make_shared<ui::View>();
    line->setTranslatesAutoresizingMaskIntoConstraints(false);
    line->setBackgroundColor(graphics::Color::gray());
    line->heightAnchor()->constraintEqualToConstant(kSeparatorHeight)->setActive(true);
    return line;
}

// A row with its header at the top, its body below the header and a
// separator line along its bottom. The row is `height` high unless its
// texts need more: at the kit's fonts a header and a value take 51 points,
// and a row that did not grow would draw its line through the value.
ui::ViewPtr newRow(double height, const std::shared_ptr<ui::Label>& header, const ui::ViewPtr& body) {
    // The body's trailing edge is left open here: a text label takes its width from its text,
    // while a body without a width of its own, such as the strip in labelFormView, has to be
    // pinned by the caller.
    auto row = std::make_shared<ui::View>();
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto line = seperatorLine();
    row->addSubview(header);
    row->addSubview(body);
    row->addSubview(line);
    // The weak equality pulls the row down to `height`, and the required minimums push it up. The
    // fixed gaps take 4 + 8 + 10 = 22 points, so a row of 40 leaves 18 for header and body
    // together; beyond that the equality gives way and the row grows. Without it, nothing would
    // stop the row from being taller than needed.
    const auto preferredHeight = row->heightAnchor()->constraintEqualToConstant(height);
    preferredHeight->setPriority(ui::LayoutPriorityDefaultLow);
    ui::LayoutConstraint::activateConstraints({
        preferredHeight,
        row->heightAnchor()->constraintGreaterThanOrEqualToConstant(height),
        row->bottomAnchor()->constraintGreaterThanOrEqualToAnchor(body->bottomAnchor(), kSeparatorGap),
        header->topAnchor()->constraintEqualToAnchor(row->topAnchor(), kHeaderTop),
        header->leadingAnchor()->constraintEqualToAnchor(row->leadingAnchor()),
        body->topAnchor()->constraintEqualToAnchor(header->bottomAnchor(), kValueTop),
        body->leadingAnchor()->constraintEqualToAnchor(row->leadingAnchor()),
        line->leadingAnchor()->constraintEqualToAnchor(row->leadingAnchor()),
        line->trailingAnchor()->constraintEqualToAnchor(row->trailingAnchor()),
        line->bottomAnchor()->constraintEqualToAnchor(row->bottomAnchor()),
    });
    return row;
}

// Shows one label name in a bordered button. No target is attached, so a tap on it does nothing in
// this sheet.
std::shared_ptr<ui::Button> labelButton(const std::string& name) {
    const auto theme = OVDTheme::sharedTheme();
    // The theme may have no primary colour; the border is then drawn in the clear colour, so the
    // button still builds.
    const auto primary = theme->primaryColor().value_or(graphics::Color::clear());
    auto button = ui::Button::buttonWithType(ui::ButtonType::System);
    button->setTitle(name, ui::ControlStateNormal);
    button->titleLabel()->setFont(graphics::Font::systemFont(kValueFontSize));
    button->setContentEdgeInsets({kLabelInset, kLabelInset, kLabelInset, kLabelInset});
    button->setTintColor(theme->secondaryColor());
    button->setBackgroundColor(primary.withAlpha(0.1));
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(primary);
    return button;
}

} // namespace

// The tag must not be null: the view getters and viewWillAppear read through it without a check.
OVDMapTagViewController::OVDMapTagViewController(OVTagPtr tag)
    : OVDBottomSheetAbstractController(true, MinimumHeight), tag_(std::move(tag)) {}

// A host that is not an OVDMapTagDelegate leaves the present delegate as it was. The table data
// supplier plays no part, since the rows here are built from the tag itself.
bool OVDMapTagViewController::connectToHost(const ui::ViewControllerPtr& host,
                                            const TableDataSourceSupplier& /*supplier*/) {
    // The host's controller adopts the sheet's delegate protocol at its choice.
    if (auto delegate = std::dynamic_pointer_cast<OVDMapTagDelegate>(host)) setDelegate(delegate);
    return false;
}

void OVDMapTagViewController::setDelegate(std::weak_ptr<OVDMapTagDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The check comes first because directionsButton() returns null until the view has loaded.
    // After that, this call may itself be the one that makes the button.
    if (isViewLoaded()) directionsButton()->setHidden(delegate_.expired());
}

// MARK: - Views

const std::shared_ptr<ui::Label>& OVDMapTagViewController::tagNameLabel() {
    // The getters below share this guard: it hands back the finished view, or null while there is
    // no view to put it into. Callers that may run before loading have to allow for the null.
    if (tagNameLabel_ || !isViewLoaded()) return tagNameLabel_;
    tagNameLabel_ = std::make_shared<ui::Label>();
    tagNameLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    tagNameLabel_->setNumberOfLines(2);
    tagNameLabel_->setFont(graphics::Font::systemFont(kNameFontSize));
    tagNameLabel_->setText(tag_->name().value_or(""));
    // The name goes into the sheet's top area, not into contentView() like the button and the
    // details, so it stays in place while the rows scroll.
    topContentView()->addSubview(tagNameLabel_);
    return tagNameLabel_;
}

const OVDButtonPtr& OVDMapTagViewController::directionsButton() {
    // The first read also adds the button to contentView(). buildConstraints counts on this, since
    // a constraint between two views needs them in one view tree.
    if (directionsButton_ || !isViewLoaded()) return directionsButton_;
    directionsButton_ = OVDButton::buttonWithType(ui::ButtonType::System);
    directionsButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    ov_themeAsBottomSheetDirectionsButton(*directionsButton_);
    directionsButton_->addTarget(sharedSelf<OVDMapTagViewController>(), &OVDMapTagViewController::directions,
                                 ui::ControlEventTouchUpInside);
    directionsButton_->addDefaultFeedback();
    contentView()->addSubview(directionsButton_);
    return directionsButton_;
}

const std::shared_ptr<ui::ScrollView>& OVDMapTagViewController::scrollView() {
    if (scrollView_ || !isViewLoaded()) return scrollView_;
    scrollView_ = std::make_shared<ui::ScrollView>();
    scrollView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Making the scroll view makes the stack and its rows too, so a set scrollView_ means that
    // stackView_ is set. scrollStateDidChangeToEnabled relies on this.
    scrollView_->addSubview(stackView());
    contentView()->addSubview(scrollView_);
    return scrollView_;
}

const std::shared_ptr<ui::StackView>& OVDMapTagViewController::stackView() {
    if (stackView_ || !isViewLoaded()) return stackView_;
    stackView_ = std::make_shared<ui::StackView>();
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    stackView_->setAxis(ui::LayoutConstraintAxis::Vertical);
    stackView_->setDistribution(ui::StackViewDistribution::EqualSpacing);
    // Leading alignment does not stretch the rows to the stack's width; buildConstraints pins both
    // sides of each row for that.
    stackView_->setAlignment(ui::StackViewAlignment::Leading);
    stackView_->setSpacing(kRowSpacing);
    // The order of this list is the order on screen. Reading the four getters here also fills the
    // row members that buildConstraints later uses directly, so a new row needs a place in both.
    for (const auto& row : {tagImageContainerView(), labelFormView(), lastHeardFormView(), externalIDFormView()})
        stackView_->addArrangedSubview(row);
    return stackView_;
}

// Hidden as well as 0 high until the picture is there: a stack keeps the
// spacing after a row of no height, which would leave a gap above the
// labels. The height gives way to the stack's own while the frame is hidden.
const ui::ViewPtr& OVDMapTagViewController::tagImageContainerView() {
    if (tagImageContainerView_ || !isViewLoaded()) return tagImageContainerView_;
    tagImageContainerView_ = std::make_shared<ui::View>();
    tagImageContainerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    tagImageContainerView_->setHidden(true);
    // The shadow belongs to the container and the rounded corners to the image view inside it.
    // Clipping to bounds also cuts off a view's shadow, so one view could not do both.
    const auto& layer = tagImageContainerView_->layer();
    layer->setShadowColor(graphics::Color::black());
    layer->setShadowRadius(kPictureShadowRadius);
    layer->setShadowOffset({0, 0});
    layer->setShadowOpacity(kPictureShadowOpacity);
    // Kept in a member because showImage raises its constant from 0 to 120 once a picture has
    // decoded. One point below required lets the stack collapse the hidden frame without a
    // conflict.
    imageHeightConstraint_ = tagImageContainerView_->heightAnchor()->constraintEqualToConstant(0);
    imageHeightConstraint_->setPriority(ui::LayoutPriorityRequired - 1);
    imageHeightConstraint_->setActive(true);

    // Made together with its frame but not added to it yet; loadImage does that.
    tagImageView_ = std::make_shared<ui::ImageView>();
    tagImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    tagImageView_->layer()->setCornerRadius(kPictureCornerRadius);
    tagImageView_->setClipsToBounds(true);
    tagImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    return tagImageContainerView_;
}

const ui::ViewPtr& OVDMapTagViewController::labelFormView() {
    // Builds a row whose body is a strip that scrolls sideways, so that many labels stay reachable
    // at any sheet width. A tag without labels still gets the row, with its header and an empty
    // strip.
    if (labelFormView_ || !isViewLoaded()) return labelFormView_;
    auto labels = std::make_shared<ui::StackView>();
    labels->setTranslatesAutoresizingMaskIntoConstraints(false);
    labels->setAxis(ui::LayoutConstraintAxis::Horizontal);
    labels->setAlignment(ui::StackViewAlignment::Center);
    labels->setDistribution(ui::StackViewDistribution::EqualSpacing);
    labels->setSpacing(kLabelSpacing);
    // Entries without a value are skipped: a list of "A", none and "B" gives two buttons.
    for (const auto& name : tag_->labels().value_or(std::vector<std::optional<std::string>>{}))
        if (name) labels->addArrangedSubview(labelButton(*name));

    auto strip = std::make_shared<ui::ScrollView>();
    strip->setTranslatesAutoresizingMaskIntoConstraints(false);
    strip->addSubview(labels);
    labelFormView_ = newRow(kLabelRowHeight, headerLabel(uppercasedString("Label")), strip);
    // The labels keep their own width however wide the strip is.
    const auto labelsTrailing = labels->trailingAnchor()->constraintEqualToAnchor(strip->trailingAnchor());
    labelsTrailing->setPriority(ui::LayoutPriorityFittingSizeLevel);
    // A scroll view has no size of its own, so the strip takes its trailing edge from the row and
    // its height from the labels. Without the height rule the strip could collapse to nothing and
    // newRow would see no body to make room for.
    ui::LayoutConstraint::activateConstraints({
        strip->trailingAnchor()->constraintEqualToAnchor(labelFormView_->trailingAnchor()),
        strip->heightAnchor()->constraintEqualToAnchor(labels->heightAnchor()),
        labels->topAnchor()->constraintEqualToAnchor(strip->topAnchor()),
        labels->leadingAnchor()->constraintEqualToAnchor(strip->leadingAnchor()),
        labels->bottomAnchor()->constraintEqualToAnchor(strip->bottomAnchor()),
        labelsTrailing,
    });
    return labelFormView_;
}

const ui::ViewPtr& OVDMapTagViewController::lastHeardFormView() {
    if (lastHeardFormView_ || !isViewLoaded()) return lastHeardFormView_;
    const auto& location = tag_->location();
    // Both the location and its time may be absent; either case leaves the value blank while the
    // row stays in place. The "ago" text is worked out once, when the row is made, and does not
    // advance while the sheet is open.
    const auto heard = location ? location->timestamp() : std::nullopt;
    lastHeardFormView_ = newFormViewWithHeader(uppercasedString("Last Heard"), heard ? ov_toTimeAgoString(*heard) : "");
    return lastHeardFormView_;
}

const ui::ViewPtr& OVDMapTagViewController::externalIDFormView() {
    if (externalIDFormView_ || !isViewLoaded()) return externalIDFormView_;
    // A tag without an external ID keeps the row with an empty value.
    externalIDFormView_ = newFormViewWithHeader(uppercasedString("External ID"), tag_->externalID().value_or(""));
    return externalIDFormView_;
}

// Expects a header that is already translated and uppercased, and uses both texts as given.
ui::ViewPtr OVDMapTagViewController::newFormViewWithHeader(const std::string& header, const std::string& text) {
    auto value = std::make_shared<ui::Label>();
    value->setTranslatesAutoresizingMaskIntoConstraints(false);
    value->setFont(graphics::Font::systemFont(kValueFontSize));
    value->setText(text);
    return newRow(kFormRowHeight, headerLabel(header), value);
}

// MARK: - Building

void OVDMapTagViewController::addTagViews() { scrollView(); }

// Reads the name and the button through their getters, which make them and add them to the view
// tree if nothing has done so yet. The picture's members are used directly and must already be set
// and connected by loadImage.
void OVDMapTagViewController::buildConstraints() {
    const auto& name = tagNameLabel();
    const auto top = topContentView();
    const auto& button = directionsButton();
    const auto& details = scrollView();
    const auto& stack = stackView();
    const auto& content = contentView();
    const auto& margins = content->layoutMarginsGuide();
    // The details begin 10 + 54 + 12 = 76 points below the top of the content. When the sheet is
    // lower than that, for example 45 points, reaching the content's bottom would take a negative
    // height, so this rule is weaker than the others and gives way.
    const auto detailsBottom = details->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor());
    detailsBottom->setPriority(ui::LayoutPriorityDefaultHigh);
    // The stack gets no bottom rule, because its height follows from its rows;
    // scrollStateDidChangeToEnabled hands that height to the scroll view. The picture's frame
    // takes its sides from the content's margins, so its width is the visible width and not that
    // of the scrolled content.
    std::vector<ui::LayoutConstraintPtr> constraints{
        name->topAnchor()->constraintEqualToAnchor(top->topAnchor()),
        name->leadingAnchor()->constraintEqualToAnchor(top->leadingAnchor(), kNameInset),
        name->trailingAnchor()->constraintEqualToAnchor(top->trailingAnchor(), -kNameInset),
        name->bottomAnchor()->constraintEqualToAnchor(top->bottomAnchor()),
        name->heightAnchor()->constraintEqualToConstant(kNameHeight),
        button->topAnchor()->constraintEqualToAnchor(content->topAnchor(), kButtonTop),
        button->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
        button->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
        button->heightAnchor()->constraintEqualToConstant(kButtonHeight),
        details->topAnchor()->constraintEqualToAnchor(button->bottomAnchor(), kDetailsTop),
        details->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
        details->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
        detailsBottom,
        stack->topAnchor()->constraintEqualToAnchor(details->topAnchor()),
        stack->leadingAnchor()->constraintEqualToAnchor(details->leadingAnchor()),
        stack->trailingAnchor()->constraintEqualToAnchor(details->trailingAnchor()),
        tagImageContainerView_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
        tagImageContainerView_->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
        tagImageView_->topAnchor()->constraintEqualToAnchor(tagImageContainerView_->topAnchor()),
        tagImageView_->leadingAnchor()->constraintEqualToAnchor(tagImageContainerView_->leadingAnchor()),
        tagImageView_->trailingAnchor()->constraintEqualToAnchor(tagImageContainerView_->trailingAnchor()),
        tagImageView_->bottomAnchor()->constraintEqualToAnchor(tagImageContainerView_->bottomAnchor()),
    };
    // Makes the separator lines run the full width of the stack, since each line is as wide as its
    // row.
    for (const auto& row : {labelFormView_, lastHeardFormView_, externalIDFormView_}) {
        constraints.push_back(row->leadingAnchor()->constraintEqualToAnchor(stack->leadingAnchor()));
        constraints.push_back(row->trailingAnchor()->constraintEqualToAnchor(stack->trailingAnchor()));
    }
    ui::LayoutConstraint::activateConstraints(constraints);
}

// MARK: - Picture

void OVDMapTagViewController::loadImage() {
    // Reading the container first makes sure that tagImageView_ exists for the last step of this
    // method.
    const auto& container = tagImageContainerView();
    const auto manager = OVEditorRequestManager::manager();
    const auto& url = tag_->imageURL();
    if (url && manager) {
        auto request = manager->GET(url->absoluteString(), nullptr, OVResponseEncodingImage);
        if (request) {
            // The URL comes from the server: the editor's credentials go
            // with it only to the editor service itself.
            OVEditorRequestManager::confineCredentialsToBaseOrigin(*request);
            // Weak, so that a pending request does not keep a closed sheet alive; an answer that
            // arrives afterwards is dropped.
            const std::weak_ptr<OVDMapTagViewController> weak = sharedSelf<OVDMapTagViewController>();
            manager->sendRequest(
                request, true, false,
                [weak](const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
                    const auto sheet = weak.lock();
                    // After a failed request the frame simply stays hidden and the container hears
                    // nothing about a picture.
                    if (!sheet || error) return;
                    const auto* data = object.data();
                    // An answer without data goes on as empty bytes, which leaves the decision
                    // about showing anything to showImage alone.
                    sheet->showImage(data ? *data : foundation::Data());
                });
        }
    }
    // Runs whether or not there is a picture to request: buildConstraints ties the image view to
    // this container in any case, and activating such a constraint between unconnected views
    // fails.
    container->addSubview(tagImageView_);
}

// The picture is decoded off the main thread, no larger than the frame
// shows it, so that a huge one from the server neither holds the main
// thread nor keeps its full pixels. Only a picture that decodes opens the
// frame: bytes that are none would leave an empty 120-point frame and tell
// the container there is content.
void OVDMapTagViewController::showImage(const foundation::Data& data) {
    // The width is the frame's current one, but the height has to be the constant, because the
    // frame is still 0 high until the first picture is shown.
    const graphics::Size shown =
        OVURLImageView::pixelsToCover({tagImageContainerView_->bounds().width(), PictureHeight});
    const std::weak_ptr<OVDMapTagViewController> weak = sharedSelf<OVDMapTagViewController>();
    // The bytes are captured by value: the parameter is a reference that may be gone when decoding
    // ends, and the report below still needs them.
    OVURLImageView::decodeImage(data, shown, [weak, data](graphics::ImagePtr image) {
        const auto sheet = weak.lock();
        if (!sheet) return;
        if (!image) {
            OVLogWarn("The tag's picture (%lu bytes) is not an image; the sheet shows none", data.length());
            return;
        }
        // The frame gets its picture and height before it is unhidden, and the report comes last,
        // so the container hears of the content when the frame is already open.
        sheet->tagImageView_->setImage(std::move(image));
        sheet->imageHeightConstraint_->setConstant(PictureHeight);
        sheet->tagImageContainerView_->setHidden(false);
        sheet->reportLoadedData(std::make_shared<LoadedContent>(data));
    });
}

// Does nothing when no container is listening. It can run several times for one sheet: at each
// appearance with texts to show, and once more for the picture.
void OVDMapTagViewController::reportLoadedData(foundation::ObjectPtr data) {
    if (const auto container = changeDelegate().lock())
        container->viewControllerDidLoadData(sharedSelf<ui::ViewController>(), data, nullptr);
}

// MARK: - Life cycle

void OVDMapTagViewController::viewDidLoad() {
    OVDBottomSheetAbstractController::viewDidLoad();
    // The picture step must come before the constraints, as it puts the image view into its frame.
    addTagViews();
    loadImage();
    buildConstraints();
}

void OVDMapTagViewController::viewWillAppear(bool animated) {
    OVDBottomSheetAbstractController::viewWillAppear(animated);
    const auto& location = tag_->location();
    // Only the presence of a time or an ID counts, so an ID that is an empty string is reported
    // too. A tag with neither reports nothing here, and its picture may then be the first news the
    // container gets.
    if ((location && location->timestamp()) || tag_->externalID()) reportLoadedData(std::make_shared<LoadedContent>());
}

void OVDMapTagViewController::viewWillDisappear(bool animated) {
    OVDBottomSheetAbstractController::viewWillDisappear(animated);
    // Ends the dimming that directions() started, so the sheet is at full strength if it appears
    // again.
    setIsLoading(false);
}

void OVDMapTagViewController::setIsLoading(bool loading) {
    OVDBottomSheetAbstractController::setIsLoading(loading);
    const double alpha = loading ? kLoadingAlpha : 1.0;
    // Uses the members and not the getters, so that a call before loading skips the missing views
    // and builds none. The rows below the picture keep their full strength.
    for (const ui::ViewPtr& view : {ui::ViewPtr(tagNameLabel_), ui::ViewPtr(directionsButton_), tagImageContainerView_})
        if (view) view->setAlpha(alpha);
}

// MARK: - Sheet

bool OVDMapTagViewController::isFloating() const {
    // A sheet without a parent counts as not floating, which gives state 2 and an offset of 45 in
    // the two methods below.
    const auto sheet = parentSheetViewController().lock();
    return sheet && sheet->isFloatingSheet();
}

long OVDMapTagViewController::preferredInitialSelectionState() const {
    return isFloating() ? kMiddleState : kPeekState;
}

double OVDMapTagViewController::peekHeightOffset() const {
    return isFloating() ? kFloatingPeekHeightOffset : kPeekHeightOffset;
}

bool OVDMapTagViewController::scrollStateDidChangeToEnabled(bool enabled) {
    if (!scrollView_) return true;
    // Takes the stack's frame as laid out at this moment, so the rows should have been laid out
    // before the call.
    scrollView_->setContentSize(stackView_->frame().size);
    const auto tabs = tabBarController();
    // The third value is the bottom inset: with a tab bar 49 points high, the last row can be
    // scrolled 49 points further up, clear of the bar.
    if (tabs && !tabs->tabBar()->isHidden()) scrollView_->setContentInset({0, 0, tabs->tabBar()->frame().height(), 0});
    scrollView_->setScrollEnabled(enabled);
    return true;
}

// MARK: - Directions

void OVDMapTagViewController::directions() {
    // The locked pointer keeps the delegate alive for the whole call. Without a delegate the
    // method stops before dimming, as nothing would follow.
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    // Dims before asking: if the delegate makes the sheet disappear within the call,
    // viewWillDisappear still has the last word and clears the dimming.
    setIsLoading(true);
    delegate->directionsStartedForTag(tag_);
}
