#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/AttributedText.h"
#include "controls/Views/OVDFormView/Rows/OVDFormRowProtocol.h"
#include "controls/Views/OVDFormView/Rows/OVDFormValue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVDFormSectionProtocol;
using OVDFormSectionPtr = std::shared_ptr<OVDFormSectionProtocol>;

// One section of a form: a title and rows in display order. The members
// returning std::optional (or bool) are optional: std::nullopt (false)
// means the section does not offer them. A section that offers deletable
// rows offers both deleteRowBlock and removeRowAtIndex.
class OVDFormSectionProtocol : public foundation::Object {
public:
    // Runs with the section, the row's index and the row before the row leaves.
    using DeleteRowBlock =
        std::function<void(const OVDFormSectionPtr& section, std::size_t index, const OVDFormRowPtr& row)>;
    using DataTransformBlock = std::function<OVDFormData(const OVDFormData& data)>;
    // std::nullopt drops the row from the data.
    using AttributedTextTransformBlock = std::function<std::optional<std::string>(const graphics::AttributedText&)>;

    virtual const std::vector<OVDFormRowPtr>& rows() const = 0;
    virtual void setRows(std::vector<OVDFormRowPtr> rows) = 0;
    // The section's header title; none shows no header.
    virtual const std::optional<std::string>& title() const = 0;
    virtual void setTitle(std::optional<std::string> title) = 0;
    virtual OVDFormData data() const = 0;
    // The first row with that title, or nullptr.
    virtual OVDFormRowPtr rowForIdentifier(const std::string& identifier) const = 0;

    // ---- Optional
    virtual bool removeRowAtIndex(std::size_t /*index*/) { return false; }
    virtual bool insertRow(const OVDFormRowPtr& /*row*/, std::size_t /*index*/) { return false; }
    // The block (empty when none is set).
    virtual std::optional<DeleteRowBlock> deleteRowBlock() const { return std::nullopt; }
    virtual std::optional<DataTransformBlock> dataTransformBlock() const { return std::nullopt; }
    virtual std::optional<AttributedTextTransformBlock> attributedTextTransformBlock() const { return std::nullopt; }
};
