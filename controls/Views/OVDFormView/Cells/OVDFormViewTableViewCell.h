#pragma once

#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormCellIdentifier.h"
#include "controls/Views/OVDFormView/Rows/OVDFormRowProtocol.h"
#include "controls/Views/OVDFormView/UIKitSubclasses/OVDLabel.h"

#include <memory>
#include <string>

// The base of the form cells: a vertical stack, pinned to the content
// view's margins, whose first view is the row's title; subclasses append
// their control below it. The cell's height follows the stack.
//
// Made by the table (see ovd_registerCellClass): constructed, then setUp()
// once shared. Subclasses call the base setUp() and configure() first.
class OVDFormViewTableViewCell : public ui::TableViewCell {
public:
    OVDFormViewTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    static std::string identifier() { return ovdFormCellIdentifier<OVDFormViewTableViewCell>(); }

    // Builds the cell's views.
    virtual void setUp();
    // Shows the row's title: translated by the host's main bundle (the
    // title itself without a translation), in upper case.
    virtual void configure(const OVDFormRowPtr& row);

    const std::shared_ptr<ui::StackView>& stackView() const { return stackView_; }
    const std::shared_ptr<OVDLabel>& titleLabel() const { return titleLabel_; }

    // The row's title as the cells show it.
    static std::string displayedTitle(const std::string& title);

private:
    std::shared_ptr<OVDLabel> titleLabel_ = OVDLabel::titleLabel();
    std::shared_ptr<ui::StackView> stackView_;
};
