/*
 * Keeps the rows of a details table and places the hero image among them as a row of its own. Both
 * setters lead to setHeroImage, which keeps rows_ and heroImage_ in step; the cell method then
 * recognises the image row by comparing it with heroImage_.
 */
#include "Classes/MapScreen/Details/OVDBottomSheetDetailsDataSource.h"

#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Platform/UI/Lists/TableView.h"
#include "controls/Views/OVDImageTableViewCell.h"

#include <algorithm>

namespace {

// The pointer form of any_cast gives null, not an exception, for a row of another type.
bool holdsImage(const std::any& row, const graphics::ImagePtr& image) {
    const auto* held = std::any_cast<graphics::ImagePtr>(&row);
    return held && *held == image;
}

} // namespace

bool OVDBottomSheetDetailsDataSource::isHeroImageRow(const Row& row) const {
    return heroImage_ && holdsImage(row, heroImage_);
}

void OVDBottomSheetDetailsDataSource::setHeroImage(graphics::ImagePtr image) {
    if (image == heroImage_) return;
    if (!rows_.empty()) {
        // heroImage_ must still name the old image here, so it is assigned last. Rows {old, a, b}
        // become {new, a, b} with the image on top, {a, b, new} otherwise.
        std::erase_if(rows_, [&](const Row& row) { return holdsImage(row, heroImage_); });
        if (image) {
            if (imageAlwaysOnTop_ && !rows_.empty()) rows_.insert(rows_.begin(), image);
            else rows_.emplace_back(image);
        }
    } else if (image) {
        rows_.emplace_back(image);
    }
    heroImage_ = std::move(image);
}

void OVDBottomSheetDetailsDataSource::setBottomSheetTableData(std::vector<Row> rows) {
    rows_ = std::move(rows);
    if (!heroImage_) return;
    // Emptied first, or setHeroImage would see the same image and return before placing its row.
    graphics::ImagePtr image = std::exchange(heroImage_, nullptr);
    setHeroImage(std::move(image));
}

int OVDBottomSheetDetailsDataSource::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
    return int(rows_.size());
}

ui::TableViewCellPtr OVDBottomSheetDetailsDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    const auto row = std::size_t(indexPath.row);
    // The bounds test must come first; a negative row becomes a huge size_t and fails it too.
    if (row >= rows_.size() || !isHeroImageRow(rows_[row])) return std::make_shared<ui::TableViewCell>();
    auto cell = std::dynamic_pointer_cast<OVDImageTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(OVDDetailReusableIdentifer));
    if (!cell) {
        cell = std::make_shared<OVDImageTableViewCell>(ui::TableViewCellStyle::Default,
                                                       std::string(OVDDetailReusableIdentifer));
        cell->setUserInteractionEnabled(false);
    }
    // Set on every call, since a reused cell may still carry an earlier image or mode.
    cell->setHeroImage(heroImage_);
    cell->heroImageView()->setContentMode(heroImageContentMode_);
    return cell;
}
