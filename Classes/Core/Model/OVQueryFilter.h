#pragma once

#include "Platform/Foundation/Object.h"

#include <memory>
#include <optional>
#include <string>

class OVQueryFilter;
using OVQueryFilterPtr = std::shared_ptr<OVQueryFilter>;

// One field filter of a placemark request: the query parameter `field`
// with `value`.
class OVQueryFilter : public foundation::Object {
public:
    // A missing or empty field, or a missing value, throws
    // InvalidArgumentException; an empty value is fine.
    OVQueryFilter(const std::optional<std::string>& field, const std::optional<std::string>& value);
    static OVQueryFilterPtr filterWithField(const std::optional<std::string>& field,
                                            const std::optional<std::string>& value);

    const std::string& field() const { return field_; }
    void setField(std::string field) { field_ = std::move(field); }
    const std::string& value() const { return value_; }
    void setValue(std::string value) { value_ = std::move(value); }

    // "<OVQueryFilter field=value>"
    std::string description() const override;

private:
    std::string field_;
    std::string value_;
};
