/*
 * Holds a query with its results and error, and renders local and searched hits as two lists for
 * the description.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCombinedResults.h"

#include "Platform/Foundation/Format.h"

namespace {

template <class T>
std::string describeAll(const std::vector<std::shared_ptr<T>>& items) {
    // The opening bracket makes the length 1, so a comma is added only once something follows it:
    // hits a and b give "(a, b)", no hits give "()". Missing entries are skipped before the
    // separator, so they leave no gap.
    std::string text = "(";
    for (const auto& item : items) {
        if (!item) continue;
        text += text.size() > 1 ? ", " : "";
        text += item->resultDescription();
    }
    return text + ")";
}

} // namespace

OVDSheetSearchCombinedResults::OVDSheetSearchCombinedResults(std::string query) : query_(std::move(query)) {}

OVDSheetSearchCombinedResults::OVDSheetSearchCombinedResults(std::string query,
                                                             std::vector<OVDSearchResultDisplayablePtr> results,
                                                             foundation::ErrorPtr error)
    : query_(std::move(query)), results_(std::move(results)), error_(std::move(error)) {}

std::string OVDSheetSearchCombinedResults::description() const {
    return foundation::stringWithFormat("<OVDSheetSearchCombinedResults \nLocal=%@\nSearch=%@>",
                                        describeAll(localResults_), describeAll(results_));
}
