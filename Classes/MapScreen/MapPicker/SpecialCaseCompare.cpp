/*
 * Sorts each name into a kind by matching it against two translated texts, and compares
 * alphabetically only when both names are of the same kind.
 */
#include "Classes/MapScreen/MapPicker/SpecialCaseCompare.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Platform/Foundation/StringCase.h"

#include <string>

namespace {

// Buildings without a group, unnamed buildings, named buildings.
enum class BuildingKind { Ungrouped, Unnamed, Named };

BuildingKind kindOf(std::string_view name, const std::string& ungrouped, const std::string& unnamed) {
    if (name == ungrouped) return BuildingKind::Ungrouped;
    // A prefix is enough here, whereas the ungrouped text must match whole.
    if (name.starts_with(unnamed)) return BuildingKind::Unnamed;
    return BuildingKind::Named;
}

} // namespace

std::weak_ordering specialCaseCompare(std::string_view name, std::string_view other) {
    const std::string ungrouped = ErrorHelpers::localizedString("No Associated Building");
    const std::string unnamed = ErrorHelpers::localizedString("Unnamed Building");
    const BuildingKind kind = kindOf(name, ungrouped, unnamed);
    const BuildingKind otherKind = kindOf(other, ungrouped, unnamed);
    // The enumerators' declaration order is the sort order: in English, "Unnamed Building" (1)
    // comes before "Annex" (2) despite the alphabet.
    if (kind != otherKind) return kind <=> otherKind;
    if (kind == BuildingKind::Ungrouped) return std::weak_ordering::equivalent;
    return foundation::localizedCaseInsensitiveCompare(name, other);
}
