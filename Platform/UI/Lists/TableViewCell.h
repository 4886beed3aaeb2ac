#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class ImageView;
class Label;

// The built-in arrangements of a cell's text label, detail text label and
// image view, in the platform's numbering.
enum class TableViewCellStyle {
    // Image, then the text label; no detail text label.
    Default = 0,
    // The text label on the left, the detail text (grey) right-aligned.
    Value1 = 1,
    // A small right-aligned text label in the tint colour, the detail beside it.
    Value2 = 2,
    // The text label over a smaller detail text label.
    Subtitle = 3,
};

enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

enum class TableViewCellAccessoryType {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3,
    DetailButton = 4,
};

enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

// One row of a table view. What a row shows goes into the content view
// (subclasses add their views and constraints there); the default styles
// lay out the text label, detail text label and image view in it by
// frames. Around the content view the cell keeps its background view, the
// selected background view (shown while selected or highlighted, unless
// the selection style is None), the accessory on the trailing side and
// the separator line along the bottom; the content view is the bounds
// less the accessory and the separator.
//
// Selection and highlight also highlight the labels and image views of the
// content view and accessory (their highlighted colours and images).
//
// Create with std::make_shared (subclasses too); a table view makes the
// cells of the classes registered with it. Main thread only.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::optional<std::string> reuseIdentifier = std::nullopt);
    ~TableViewCell() override;

    TableViewCellStyle style() const { return style_; }
    const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }

    // The view the row's content lives in.
    const ViewPtr& contentView() const;
    // Made on first use, in the content view.
    std::shared_ptr<Label> textLabel() const;
    // nullptr in the Default style; made on first use otherwise.
    std::shared_ptr<Label> detailTextLabel() const;
    // Made on first use, in the content view; laid out when it has an image.
    std::shared_ptr<ImageView> imageView() const;

    // ---- Accessory
    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    virtual void setAccessoryType(TableViewCellAccessoryType type);
    // Shown instead of the accessory type's view when set.
    const ViewPtr& accessoryView() const { return accessoryView_; }
    void setAccessoryView(ViewPtr view);

    // ---- Selection
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    // Animated deselection fades the selected background out over
    // SelectionFadeDuration seconds.
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    static constexpr double SelectionFadeDuration = 0.3;

    // ---- Backgrounds
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);
    // A plain grey view unless set.
    const ViewPtr& selectedBackgroundView() const;
    void setSelectedBackgroundView(ViewPtr view);

    // ---- Editing
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);
    // How far the content moves in while editing, for the editing control.
    static constexpr double EditingIndentation = 38;

    // ---- Separator
    // The separator line's insets from the cell's edges (only left and
    // right count); the table's separator inset unless set.
    graphics::EdgeInsets separatorInset() const;
    void setSeparatorInset(const graphics::EdgeInsets& inset);

    // Runs before a table view hands the cell out again. The base ends
    // selection, highlight and editing; subclasses clear what they show.
    virtual void prepareForReuse();

    // As the platform's cell: the content view's constraints give the
    // height, at the target's width less the accessory, plus the separator;
    // content laid out by frames answers sizeThatFits. The cell is laid out
    // at the target width first, so that wrapping text knows its width.
    graphics::Size systemLayoutSizeFittingSize(graphics::Size targetSize);
    graphics::Size systemLayoutSizeFittingSize(graphics::Size targetSize, LayoutPriority horizontalFittingPriority,
                                               LayoutPriority verticalFittingPriority);
    // The default styles' height at `size`'s width: the labels' heights
    // with the content margins, at least the standard 44 points.
    graphics::Size sizeThatFits(graphics::Size size) const override;

    void layoutSubviews() override;
    void willMoveToSuperview(const ViewPtr& newSuperview) override;
    void tintColorDidChange() override;

    // The standard row height, separator included.
    static constexpr double StandardHeight = 44;

private:
    friend class TableView;

    struct TableSettings {
        bool separatorVisible = true;
        graphics::EdgeInsets separatorInset{0, 16, 0, 0};
        graphics::Color separatorColor = graphics::Color::rgba(0.78, 0.78, 0.8);
        bool indentsWhileEditing = true;
    };

    void attachSubviewsIfNeeded() const;
    // What the table says of the separator and editing for the cell's row.
    void applyTableSettings(const TableSettings& settings);
    double separatorThickness() const;
    bool separatorShows() const;
    ViewPtr shownAccessoryView() const;
    void updateBuiltInAccessory();
    graphics::Rect contentFrameInBounds(const graphics::Rect& bounds, const ViewPtr& accessory) const;
    // Gives the content view its frame in the current bounds; the table
    // calls it as it moves a cell, so that one layout of the engine takes
    // both frames.
    graphics::Rect placeContentView();
    void layoutAccessory(const ViewPtr& accessory, const graphics::Rect& contentFrame);
    void layoutSeparator();
    void layoutStandardViews();
    bool contentUsesConstraints() const;
    double standardContentHeight(double contentWidth) const;
    bool showsSelection() const;
    void updateSelectionAppearance(bool animated);
    void highlightSubviews(View& view, bool highlighted);

    TableViewCellStyle style_;
    std::optional<std::string> reuseIdentifier_;
    ViewPtr contentView_;
    mutable std::shared_ptr<Label> textLabel_;
    mutable std::shared_ptr<Label> detailTextLabel_;
    mutable std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    ViewPtr accessoryView_;
    ViewPtr builtInAccessory_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    ViewPtr backgroundView_;
    mutable ViewPtr selectedBackgroundView_;
    ViewPtr separatorView_;
    std::optional<graphics::EdgeInsets> separatorInset_;
    TableSettings tableSettings_;
    // Counts selection changes, so that a fade that ends after a new
    // selection leaves the selected background alone.
    int selectionGeneration_ = 0;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

} // namespace ui
