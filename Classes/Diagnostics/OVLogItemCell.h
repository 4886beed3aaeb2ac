#pragma once

#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <string>

// The cell of a campaign log row: the message on top, wrapping onto as many
// lines as it needs, and along the bottom the time on the left and the
// beacon's major/minor on the right, above a hairline. Mirrored right to
// left. A host's cell class for log rows derives from this one.
class OVLogItemCell : public ui::CollectionViewCell {
public:
    static constexpr double HorizontalPadding = 10;
    static constexpr double VerticalPadding = 10;
    static constexpr double WarningStripeWidth = 4;

    explicit OVLogItemCell(const graphics::Rect& frame);

    std::string timestamp() const;
    virtual void setTimestamp(const std::string& timestamp);
    std::string message() const;
    virtual void setMessage(const std::string& message);
    std::string domain() const;
    virtual void setDomain(const std::string& domain);
    bool showWarningView() const { return showWarningView_; }
    void setShowWarningView(bool shows);

    const std::shared_ptr<ui::Label>& timestampLabel() const { return timestampLabel_; }
    const std::shared_ptr<ui::Label>& domainLabel() const { return domainLabel_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::View>& separator() const { return separator_; }
    const std::shared_ptr<ui::View>& warningView() const { return warningView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> timestampLabel_;
    std::shared_ptr<ui::Label> domainLabel_;
    std::shared_ptr<ui::Label> messageLabel_;
    std::shared_ptr<ui::View> separator_;
    std::shared_ptr<ui::View> warningView_;
    bool showWarningView_ = false;
};
