/*
 * Creates and describes a query filter, validating its field and value at construction.
 */
#include "Classes/Core/Model/OVQueryFilter.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"

OVQueryFilter::OVQueryFilter(const std::optional<std::string>& field, const std::optional<std::string>& value) {
    // Runs before either optional is dereferenced. An empty value passes, so field "a" with value
    // "" is accepted and described as "<OVQueryFilter a=>".
    if (!field || field->empty() || !value)
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "OVQueryFilter requires a valid field and value");
    field_ = *field;
    value_ = *value;
}

OVQueryFilterPtr OVQueryFilter::filterWithField(const std::optional<std::string>& field,
                                                const std::optional<std::string>& value) {
    return std::make_shared<OVQueryFilter>(field, value);
}

std::string OVQueryFilter::description() const {
    return foundation::stringWithFormat("<OVQueryFilter %@=%@>", field_, value_);
}
