#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/UI/Views/View.h"
#include "controls/Views/OVDFormView/Rows/OVDFormRow.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// A row that shows a view of the host's own (type 6). Its value is what the
// data action makes of the view, asked anew on every read.
class OVDFormCustomRow : public OVDFormRow {
public:
    using ViewBlock = std::function<ui::ViewPtr()>;
    // The row's view and the tapped point in the view's coordinates.
    using SelectionAction = std::function<void(const ui::ViewPtr& view, graphics::Point point)>;
    using DataAction = std::function<std::optional<OVDFormValue>(const ui::ViewPtr& view)>;

    // Builds the view at once; the initial value is the data action's
    // result for it (none without a data action).
    static std::shared_ptr<OVDFormCustomRow> customRowWithTitle(std::string title, ViewBlock viewBlock,
                                                                SelectionAction selectionAction, DataAction dataAction);
    explicit OVDFormCustomRow(std::string title);

    const ViewBlock& viewBlock() const { return viewBlock_; }
    // Keeps the block and builds the row's view with it, once.
    void setViewBlock(ViewBlock block);
    const ui::ViewPtr& view() const { return view_; }
    const SelectionAction& selectionAction() const { return selectionAction_; }
    void setSelectionAction(SelectionAction action) { selectionAction_ = std::move(action); }
    const DataAction& dataAction() const { return dataAction_; }
    void setDataAction(DataAction action) { dataAction_ = std::move(action); }

    std::optional<OVDFormValue> value() const override;
    // What the view holds cannot be told from where it started: any value is a change.
    bool hasChanges() const override { return value().has_value(); }

private:
    ViewBlock viewBlock_;
    ui::ViewPtr view_;
    SelectionAction selectionAction_;
    DataAction dataAction_;
};
