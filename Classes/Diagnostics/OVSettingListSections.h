#pragma once

#include "Classes/Diagnostics/OVListSection.h"
#include "EmbeddedLibs/LYPageLayout/LYPage.h"
#include "Platform/Foundation/JSON.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Rows of the diagnostics pages that edit one setting: the setting's title
// and current value, and a tap that pushes a page to change it onto the
// navigation stack of `page`'s controller. The new value reaches `setter`
// when that page is about to disappear.

// A choice among `names` (a name may end in " (Default)", which the row
// leaves out), standing for the parallel `values`; `value` is the current
// one. A value not in the list shows no name and no check mark.
std::shared_ptr<OVListSection> OVEnumListSection(const std::shared_ptr<LYPage>& page, const std::string& title,
                                                 const std::vector<std::string>& names,
                                                 const std::vector<foundation::JSON>& values,
                                                 const foundation::JSON& value,
                                                 std::function<void(const foundation::JSON&)> setter);

// A number between `minimum` and `maximum` on a slider, shown with
// `format` (a printf format with one double conversion).
std::shared_ptr<OVListSection> OVSliderListSection(const std::shared_ptr<LYPage>& page, const std::string& title,
                                                   const std::string& format, std::function<void(double)> setter,
                                                   double minimum, double maximum, double value);

// `value` formatted with `format`; a format that is not one double
// conversion shows the number plainly.
std::string formattedSettingValue(const std::string& format, double value);
