#pragma once

#include "controls/Views/OVDFormView/Rows/OVDFormSectionProtocol.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The library's section: offers every member of the section protocol.
class OVDFormSection : public OVDFormSectionProtocol {
public:
    // With the default attributed-text transform (the plain characters);
    // no delete block, no data transform.
    static std::shared_ptr<OVDFormSection> sectionWithTitle(std::optional<std::string> title,
                                                            std::vector<OVDFormRowPtr> rows);
    // Without any block.
    OVDFormSection() = default;

    const std::vector<OVDFormRowPtr>& rows() const override { return rows_; }
    void setRows(std::vector<OVDFormRowPtr> rows) override { rows_ = std::move(rows); }
    const std::optional<std::string>& title() const override { return title_; }
    void setTitle(std::optional<std::string> title) override { title_ = std::move(title); }
    // Each row's value under its title (rows without a value left out; a
    // later row of the same title wins), styled text through the
    // attributed-text transform (kept plain when there is none), then the
    // whole through the data transform when there is one.
    OVDFormData data() const override;
    OVDFormRowPtr rowForIdentifier(const std::string& identifier) const override;

    // `index` at most the row count (the count appends); true.
    bool insertRow(const OVDFormRowPtr& row, std::size_t index) override;
    // `index` below the row count; true.
    bool removeRowAtIndex(std::size_t index) override;

    std::optional<DeleteRowBlock> deleteRowBlock() const override { return deleteRowBlock_; }
    void setDeleteRowBlock(DeleteRowBlock block) { deleteRowBlock_ = std::move(block); }
    std::optional<DataTransformBlock> dataTransformBlock() const override { return dataTransformBlock_; }
    void setDataTransformBlock(DataTransformBlock block) { dataTransformBlock_ = std::move(block); }
    std::optional<AttributedTextTransformBlock> attributedTextTransformBlock() const override {
        return attributedTextTransformBlock_;
    }
    void setAttributedTextTransformBlock(AttributedTextTransformBlock block) {
        attributedTextTransformBlock_ = std::move(block);
    }

private:
    std::vector<OVDFormRowPtr> rows_;
    std::optional<std::string> title_;
    DeleteRowBlock deleteRowBlock_;
    DataTransformBlock dataTransformBlock_;
    AttributedTextTransformBlock attributedTextTransformBlock_;
};
