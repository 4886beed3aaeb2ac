/*
 * Builds list rows that show a setting and, when tapped, push a page to edit it. Each row captures
 * copies of its title, range or choices and its current value, and keeps the owning page only
 * weakly. A tap creates a fresh editor page, fills it from those copies and pushes it through the
 * owning page's delegate. The shown text and the captured value are fixed when the row is made, so
 * after a change the caller has to build the row again to show the new value.
 */
#include "Classes/Diagnostics/OVSettingListSections.h"

#include "Classes/Diagnostics/OVEnumPage.h"
#include "Classes/Diagnostics/OVSliderPage.h"
#include "EmbeddedLibs/LYPageLayout/LYPageDelegate.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kDefaultMark = " (Default)";

// Removes each occurrence, not just one at the end: "High (Default)" becomes "High". A name
// without the mark comes back unchanged.
std::string withoutDefaultMark(std::string name) {
    for (auto at = name.find(kDefaultMark); at != std::string::npos; at = name.find(kDefaultMark))
        name.erase(at, kDefaultMark.size());
    return name;
}

// Pushes a page for `pushed` on the navigation stack of `page`'s controller.
void push(const std::weak_ptr<LYPage>& page, const std::shared_ptr<LYPage>& pushed) {
    // Any missing link, from an expired page to a controller outside a navigation stack, leaves
    // `navigation` null and the tap without effect. `caller` also keeps the page alive during the
    // call.
    const auto caller = page.lock();
    const auto delegate = caller ? caller->delegate() : nullptr;
    const auto parent = delegate ? delegate->parentViewControllerForPage(*caller) : nullptr;
    const auto navigation = parent ? parent->navigationController() : nullptr;
    if (navigation) navigation->pushViewController(LYPageViewController::create(pushed), true);
}

// Whether `format` holds exactly one floating-point conversion (flags, a
// width and a precision allowed) besides "%%", so that the number is all it
// reads.
bool hasOneDoubleConversion(const std::string& format) {
    // The text goes to snprintf with a single double, so any conversion that would read something
    // else must be refused. "%.1f m" passes, while "%d", "%*f", "%s" and "%f %f" do not.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isFlag = [](char c) { return std::string_view("-+ #0").find(c) != std::string_view::npos; };
    const auto isDouble = [](char c) { return std::string_view("fFeEgG").find(c) != std::string_view::npos; };
    int conversions = 0;
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%') continue;
        // "%%" prints a percent sign and reads no argument, so it does not count. A lone "%" at
        // the end falls through and is refused below, once `at` reaches the end.
        if (++at < format.size() && format[at] == '%') continue;
        while (at < format.size() && isFlag(format[at])) ++at;
        while (at < format.size() && isDigit(format[at])) ++at;
        if (at < format.size() && format[at] == '.') {
            const std::size_t precision = ++at;
            while (at < format.size() && isDigit(format[at])) ++at;
            // A point needs at least one digit after it here, so "%.f" is refused although printf
            // would take it.
            if (at == precision) return false;
        }
        if (at == format.size() || !isDouble(format[at])) return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

std::string formattedSettingValue(const std::string& format, double value) {
    char text[128];
    // With a refused format, 2.5 shows as "2.5" without any unit. In both branches snprintf cuts
    // the text to 127 characters and ends it with a null.
    if (!hasOneDoubleConversion(format)) std::snprintf(text, sizeof text, "%g", value);
    else std::snprintf(text, sizeof text, format.c_str(), value); // NOLINT: checked above
    return text;
}

std::shared_ptr<OVListSection> OVEnumListSection(const std::shared_ptr<LYPage>& page, const std::string& title,
                                                 const std::vector<std::string>& names,
                                                 const std::vector<foundation::JSON>& values,
                                                 const foundation::JSON& value,
                                                 std::function<void(const foundation::JSON&)> setter) {
    // The first match wins when a value occurs twice. A match without a name beside it counts as
    // not found: with three values and two names, the third value leaves `index` empty and the
    // row's text blank.
    const auto found = std::find(values.begin(), values.end(), value);
    std::optional<std::size_t> index;
    if (found != values.end() && static_cast<std::size_t>(found - values.begin()) < names.size())
        index = static_cast<std::size_t>(found - values.begin());
    const std::string shown = index ? withoutDefaultMark(names[*index]) : std::string();
    // A strong pointer in the row's action would keep the page alive for as long as the row
    // exists.
    const std::weak_ptr<LYPage> weakPage = page;
    auto row = std::make_shared<OVListSection>(title, shown, [weakPage, title, names, values, index, setter] {
        if (weakPage.expired()) return;
        auto choice = std::make_shared<OVEnumPage>();
        choice->setTitle(title);
        // The editor gets the names with their default marks; only the row's text drops them.
        choice->setValues(names);
        choice->setIndex(index);
        choice->setAction([values, setter](std::size_t chosen) {
            // The editor counts names, not values, so a choice beyond the shorter `values` is
            // dropped here.
            if (setter && chosen < values.size()) setter(values[chosen]);
        });
        push(weakPage, choice);
    });
    row->setShowActionIndicator(true);
    return row;
}

std::shared_ptr<OVListSection> OVSliderListSection(const std::shared_ptr<LYPage>& page, const std::string& title,
                                                   const std::string& format, std::function<void(double)> setter,
                                                   double minimum, double maximum, double value) {
    const std::weak_ptr<LYPage> weakPage = page;
    auto row = std::make_shared<OVListSection>(title, formattedSettingValue(format, value),
                                               [weakPage, title, format, setter, minimum, maximum, value] {
                                                   if (weakPage.expired()) return;
                                                   auto slider = std::make_shared<OVSliderPage>();
                                                   slider->setTitle(title);
                                                   slider->setFormatString(format);
                                                   slider->setMinimumValue(minimum);
                                                   slider->setMaximumValue(maximum);
                                                   // This is the value from when the row was built, so
                                                   // the slider starts at the number the row shows.
                                                   slider->setValue(value);
                                                   slider->setAction(setter);
                                                   push(weakPage, slider);
                                               });
    row->setShowActionIndicator(true);
    return row;
}
