#pragma once

#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <optional>
#include <string>

// A list header: a 27-point grey band with a bold white title in upper case.
class LYListHeaderCell : public ui::CollectionViewCell {
public:
    static constexpr double Height = 27;

    explicit LYListHeaderCell(const graphics::Rect& frame);

    const std::shared_ptr<ui::Label>& label() const { return label_; }

    // The label's text: the title upper-cased for the current locale.
    const std::optional<std::string>& title() const { return label_->text(); }
    void setTitle(const std::optional<std::string>& title);

    void layoutSubviews() override;
    // (the given width, 27), whatever the title.
    graphics::Size sizeThatFits(graphics::Size size) const override;

private:
    std::shared_ptr<ui::Label> label_;
};
