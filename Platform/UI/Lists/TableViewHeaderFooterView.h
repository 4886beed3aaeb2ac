#pragma once

#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Label;

// A section header or footer of a table view that can be reused: what it
// shows goes into the content view, or into its text label. A table view
// shows one for every section title (in its style's look: plain headers on
// a light grey band, grouped ones in small grey text over the table's
// background), and hands out the ones registered with it by identifier.
//
// Create with std::make_shared. Main thread only.
class TableViewHeaderFooterView : public View {
public:
    explicit TableViewHeaderFooterView(std::optional<std::string> reuseIdentifier = std::nullopt);
    ~TableViewHeaderFooterView() override;

    const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }
    const ViewPtr& contentView() const;
    // Made on first use, in the content view, laid out along its margins.
    std::shared_ptr<Label> textLabel() const;
    // Behind the content view, over the bounds, when set.
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);

    // Runs before a table view hands the view out again; the base does nothing.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void willMoveToSuperview(const ViewPtr& newSuperview) override;

private:
    friend class TableView;

    // The look of the platform's title headers and footers.
    void applyStandardAppearance(bool grouped, bool footer);
    void attachSubviewsIfNeeded() const;

    std::optional<std::string> reuseIdentifier_;
    ViewPtr contentView_;
    mutable std::shared_ptr<Label> textLabel_;
    ViewPtr backgroundView_;
    bool grouped_ = false;
    bool footer_ = false;
};

using TableViewHeaderFooterViewPtr = std::shared_ptr<TableViewHeaderFooterView>;

} // namespace ui
