#pragma once

#include "Platform/Foundation/Object.h"
#include "controls/Views/OVDFormView/Rows/OVDFormValue.h"

#include <memory>
#include <optional>
#include <string>

// Row type codes: the form data source picks a row's cell by its type alone.
enum OVDFormRowType : unsigned long {
    OVDFormRowTypeSubtitle = 0,
    OVDFormRowTypeTextField = 1,
    OVDFormRowTypeSecureTextField = 2,
    OVDFormRowTypeTextView = 3,
    OVDFormRowTypeSwitch = 4,
    OVDFormRowTypeSegment = 5,
    OVDFormRowTypeCustom = 6,
};

// One row of a form: a title (also its key in the section's data), a type,
// the value it started with and the value it holds now.
class OVDFormRowProtocol : public foundation::Object {
public:
    virtual const std::string& title() const = 0;
    virtual unsigned long type() const = 0;
    virtual const std::optional<OVDFormValue>& initialValue() const = 0;
    virtual std::optional<OVDFormValue> value() const = 0;
    // The row takes no input.
    virtual bool disabled() const = 0;
    virtual void setDisabled(bool disabled) = 0;
    // The form offers swipe-to-delete (where the section has a delete block).
    virtual bool canBeDeleted() const = 0;
    virtual void setCanBeDeleted(bool canBeDeleted) = 0;
    // Shown while the row's text is empty; none unless a row has one.
    virtual std::optional<OVDFormPlaceholder> placeholderValue() const { return std::nullopt; }
    // The row holds a value other than the one it started with.
    virtual bool hasChanges() const {
        const auto current = value();
        if (!current) return false;
        const auto& initial = initialValue();
        return !initial || !ovdFormValuesEqual(*initial, *current);
    }
};

using OVDFormRowPtr = std::shared_ptr<OVDFormRowProtocol>;
