/*
 * Gathers a section's rows into one dictionary keyed by title, and edits the row list. data() goes
 * through the rows in order, turns styled text into a string, then applies the section's data
 * transform if one is set.
 */
#include "controls/Views/OVDFormView/Rows/OVDFormSection.h"

#include <algorithm>

std::shared_ptr<OVDFormSection> OVDFormSection::sectionWithTitle(std::optional<std::string> title,
                                                                 std::vector<OVDFormRowPtr> rows) {
    auto section = std::make_shared<OVDFormSection>();
    section->setTitle(std::move(title));
    section->setRows(std::move(rows));
    section->setAttributedTextTransformBlock(
        [](const graphics::AttributedText& text) -> std::optional<std::string> { return text.string(); });
    return section;
}

OVDFormData OVDFormSection::data() const {
    OVDFormData data;
    for (const auto& row : rows_) {
        auto value = row->value();
        if (!value) continue;
        if (const auto* styled = std::get_if<graphics::AttributedText>(&*value)) {
            std::optional<std::string> plain = styled->string();
            if (attributedTextTransformBlock_) plain = attributedTextTransformBlock_(*styled);
            if (!plain) {
                // Also removes what an earlier row of the same title stored: "Note" = "a" followed
                // by a styled "Note" that the transform drops leaves no "Note" key. A row without
                // a value, skipped above, leaves the earlier entry alone.
                data.erase(row->title());
                continue;
            }
            value = OVDFormValue(std::move(*plain));
        }
        data.insert_or_assign(row->title(), std::move(*value));
    }
    return dataTransformBlock_ ? dataTransformBlock_(data) : data;
}

OVDFormRowPtr OVDFormSection::rowForIdentifier(const std::string& identifier) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const OVDFormRowPtr& row) { return row->title() == identifier; });
    return found == rows_.end() ? nullptr : *found;
}

bool OVDFormSection::insertRow(const OVDFormRowPtr& row, std::size_t index) {
    auto rows = rows_;
    // Clamped to the end: index 9 with three rows inserts at 3.
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(index, rows.size())), row);
    rows_ = std::move(rows);
    return true;
}

bool OVDFormSection::removeRowAtIndex(std::size_t index) {
    // True says that the section supports removal, not that a row was removed.
    if (index >= rows_.size()) return true;
    auto rows = rows_;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    rows_ = std::move(rows);
    return true;
}
