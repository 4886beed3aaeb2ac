#pragma once

#include "Platform/Foundation/ClassName.h"
#include "Platform/UI/Lists/TableViewCell.h"

#include <concepts>
#include <memory>
#include <string>
#include <typeinfo>

// The reuse identifier of a form cell class: the class's own name, so that
// every subclass has one of its own.
template <class T>
std::string ovdFormCellIdentifier() {
    return foundation::bareClassName(typeid(T));
}

// A form cell class: a table cell made with (style, reuse identifier) that
// builds its views in setUp() once shared, and answers its reuse
// identifier.
template <class T>
concept OVDFormCellIdentifier = std::derived_from<T, ui::TableViewCell> &&
    std::constructible_from<T, ui::TableViewCellStyle, std::string> && requires(T& cell) {
    { T::identifier() } -> std::convertible_to<std::string>;
    cell.setUp();
};
