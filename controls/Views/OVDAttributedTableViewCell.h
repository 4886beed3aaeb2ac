#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "controls/Views/OVDAttributedLabel.h"

#include <memory>
#include <optional>
#include <string>

// Hears the link taps of an OVDAttributedTableViewCell.
class OVDAttributedTableViewCellDelegate {
public:
    virtual ~OVDAttributedTableViewCellDelegate() = default;
    // false: not implemented.
    virtual bool didTapAddressURL(const std::string& /*url*/) { return false; }
};

// A cell that shows attributed text, 14 points from its top and bottom
// within the readable width, and reports taps on its links. Use create().
class OVDAttributedTableViewCell : public ui::TableViewCell, public OVDAttributedLabelDelegate {
public:
    using TextPtr = std::shared_ptr<const graphics::AttributedText>;

    static std::shared_ptr<OVDAttributedTableViewCell>
    create(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
           std::optional<std::string> reuseIdentifier = std::nullopt);
    OVDAttributedTableViewCell(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier);

    const TextPtr& attributedText() const { return attributedText_; }
    // Shown unless it is the very text object already shown (an equal text
    // in another object is set again).
    void setAttributedText(TextPtr text);
    std::weak_ptr<OVDAttributedTableViewCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDAttributedTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<OVDAttributedLabel>& attributedLabel() const { return attributedLabel_; }
    void setAttributedLabel(std::shared_ptr<OVDAttributedLabel> label) { attributedLabel_ = std::move(label); }

    void attributedLabelDidSelectLinkWithURL(OVDAttributedLabel& label, const std::string& url) override;

private:
    void buildLabel();

    TextPtr attributedText_;
    std::shared_ptr<OVDAttributedLabel> attributedLabel_;
    std::weak_ptr<OVDAttributedTableViewCellDelegate> delegate_;
};
