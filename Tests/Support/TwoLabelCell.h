#pragma once

// Header-only, so that the benchmarks use the same cell without linking the
// test support library.

#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// A self-sizing cell: a one-line title over a body that wraps, both along
// the content view's margins, 4 points apart.
class TwoLabelCell : public ui::TableViewCell {
public:
    TwoLabelCell(ui::TableViewCellStyle style, std::optional<std::string> identifier)
        : ui::TableViewCell(style, std::move(identifier)) {
        const auto& content = contentView();
        body->setNumberOfLines(0);
        body->setFont(graphics::Font::systemFont(13));
        for (const auto& label : {title, body}) {
            label->setTranslatesAutoresizingMaskIntoConstraints(false);
            content->addSubview(label);
        }
        const auto& margins = content->layoutMarginsGuide();
        ui::LayoutConstraint::activateConstraints({
            title->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
            title->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
            title->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
            body->topAnchor()->constraintEqualToAnchor(title->bottomAnchor(), 4),
            body->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
            body->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
            body->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor()),
        });
    }

    std::shared_ptr<ui::Label> title = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Label> body = std::make_shared<ui::Label>();
};

} // namespace testsupport
