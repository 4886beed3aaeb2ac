/*
 * Plain storage behind the row protocol's getters: a setter overwrites its field and does nothing
 * else. The inherited hasChanges reads both values through virtual getters, so a subclass that
 * overrides value() is compared by its own result.
 */
#pragma once

#include "controls/Views/OVDFormView/Rows/OVDFormRowProtocol.h"

#include <optional>
#include <string>

// The state every row class of the library shares: title, type, initial
// value, value and the two flags (both off at creation).
class OVDFormRow : public OVDFormRowProtocol {
public:
    const std::string& title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    unsigned long type() const override { return type_; }
    void setType(unsigned long type) { type_ = type; }
    const std::optional<OVDFormValue>& initialValue() const override { return initialValue_; }
    // Leaves value_ alone, so a factory that wants an unchanged row has to set both.
    void setInitialValue(std::optional<OVDFormValue> value) { initialValue_ = std::move(value); }
    std::optional<OVDFormValue> value() const override { return value_; }
    void setValue(std::optional<OVDFormValue> value) { value_ = std::move(value); }
    bool disabled() const override { return disabled_; }
    void setDisabled(bool disabled) override { disabled_ = disabled; }
    bool canBeDeleted() const override { return canBeDeleted_; }
    void setCanBeDeleted(bool canBeDeleted) override { canBeDeleted_ = canBeDeleted; }

protected:
    // Both values start empty, and a row without a current value reports no changes.
    OVDFormRow(std::string title, unsigned long type) : title_(std::move(title)), type_(type) {}

private:
    std::string title_;
    unsigned long type_;
    std::optional<OVDFormValue> initialValue_;
    std::optional<OVDFormValue> value_;
    bool disabled_ = false;
    bool canBeDeleted_ = false;
};
