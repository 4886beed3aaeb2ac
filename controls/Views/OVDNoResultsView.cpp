/*
 * Shows a "no results" message in one wrapping label. The factory builds the label once and the
 * view holds it as a subview, while the weak member only gives later calls a way back to it. Text
 * comes from a localized format filled with the query. Layout waits until the view enters a
 * superview, because its constraints refer to that superview's guides.
 */
#include "controls/Views/OVDNoResultsView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Format.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Views/OVDTableView.h"

OVDNoResultsView::OVDNoResultsView() { setBackgroundColor(graphics::Color::white()); }

std::shared_ptr<OVDNoResultsView> OVDNoResultsView::create() {
    auto view = std::make_shared<OVDNoResultsView>();
    auto label = std::make_shared<ui::Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto regular = ovd_openSans();
    // Without the bundled font the message still appears, in the system font at the same 18
    // points.
    label->setFont(regular ? regular->withSize(18) : graphics::Font::systemFont(18));
    label->setTextColor(graphics::Color::rgba(0.35, 0.42, 0.49, 1));
    label->setTextAlignment(graphics::TextAlignment::Center);
    label->setNumberOfLines(0);
    view->addSubview(label);
    view->messageLabel_ = label;
    return view;
}

std::shared_ptr<OVDNoResultsView> OVDNoResultsView::create(const std::optional<std::string>& queryText) {
    auto view = create();
    if (queryText) view->messageLabel()->setText(foundation::stringWithRuntimeFormat(messageFormat(), *queryText));
    return view;
}

std::string OVDNoResultsView::messageFormat() {
    // The English text is both the lookup key and the result when there is no resource bundle.
    const std::string key = "No results for '%@'";
    const auto bundle = OVDResources::bundle();
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

void OVDNoResultsView::setQueryText(const std::optional<std::string>& queryText) {
    // None leaves the earlier query and its message as they were.
    if (!queryText) return;
    queryText_ = queryText;
    if (const auto label = messageLabel())
        label->setText(foundation::stringWithRuntimeFormat(messageFormat(), *queryText));
}

void OVDNoResultsView::didMoveToSuperview() {
    ui::View::didMoveToSuperview();
    const auto label = messageLabel();
    std::vector<ui::LayoutConstraintPtr> held = constraints();
    if (label) held.insert(held.end(), label->constraints().begin(), label->constraints().end());
    ui::LayoutConstraint::deactivateConstraints(held);
    const auto parent = superview();
    // Leaving a superview also calls this method, with no parent to constrain to, so it ends after
    // the deactivation.
    if (!parent || !label) return;
    const auto& guide = parent->readableContentGuide();
    // Behind a stateful table's rows, the message sits in the part of the table on screen.
    const auto table = std::dynamic_pointer_cast<OVDTableView>(parent);
    const auto& middle = table ? table->visibleAreaGuide() : guide;
    // The horizontal centre and width stay on the readable guide even in a table; only the
    // vertical centre switches. A 600-point guide gives a 584-point label, 8 points clear on each
    // side.
    ui::LayoutConstraint::activateConstraints({
        label->centerXAnchor()->constraintEqualToAnchor(guide->centerXAnchor()),
        label->centerYAnchor()->constraintEqualToAnchor(middle->centerYAnchor()),
        label->widthAnchor()->constraintEqualToAnchor(guide->widthAnchor(), 1, -16),
    });
}
