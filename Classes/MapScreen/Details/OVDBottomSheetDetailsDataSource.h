#pragma once

#include "Classes/MapScreen/Details/OVDAnnotationTableDataSource.h"

#include <any>
#include <memory>
#include <vector>

// The plain data source of a placemark sheet's details table: one section
// of rows, one of which is the hero image once there is one (first or
// last). Rows are of any kind; a host's data source derives from this and
// answers the cells of its own rows (the base answers an empty cell). Main
// thread.
class OVDBottomSheetDetailsDataSource : public OVDAnnotationTableDataSource {
public:
    using Row = std::any;

    OVDBottomSheetDetailsDataSource() = default;

    // Whether the hero image row goes first (else last).
    bool imageAlwaysOnTop() const { return imageAlwaysOnTop_; }
    void setImageAlwaysOnTop(bool onTop) { imageAlwaysOnTop_ = onTop; }
    const std::vector<Row>& bottomSheetTableData() const { return rows_; }
    // New rows take the hero image, if any, at its place among them.
    void setBottomSheetTableData(std::vector<Row> rows);
    // Whether `row` is the hero image row.
    bool isHeroImageRow(const Row& row) const;

    std::weak_ptr<OVDPlacemarkSheetDataSourceDelegate> callbackDelegate() const override { return callbackDelegate_; }
    void setCallbackDelegate(std::weak_ptr<OVDPlacemarkSheetDataSourceDelegate> delegate) override {
        callbackDelegate_ = std::move(delegate);
    }
    const graphics::ImagePtr& heroImage() const override { return heroImage_; }
    // Takes the old image's row out and puts the new one in (first or last
    // as imageAlwaysOnTop says); the same image again changes nothing.
    void setHeroImage(graphics::ImagePtr image) override;
    ui::ContentMode heroImageContentMode() const override { return heroImageContentMode_; }
    void setHeroImageContentMode(ui::ContentMode mode) override { heroImageContentMode_ = mode; }

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    // The hero image row shows the image; any other row an empty cell.
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    bool imageAlwaysOnTop_ = true;
    graphics::ImagePtr heroImage_;
    ui::ContentMode heroImageContentMode_ = ui::ContentMode::ScaleAspectFill;
    std::vector<Row> rows_;
    std::weak_ptr<OVDPlacemarkSheetDataSourceDelegate> callbackDelegate_;
};
