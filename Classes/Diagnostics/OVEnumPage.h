#pragma once

#include "EmbeddedLibs/LYPageLayout/LYPage.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A page that picks one of a list of named values: one row per name, a
// check mark on the chosen one. The choice goes to the action when the page
// is about to disappear, once, also when it did not change.
class OVEnumPage : public LYPage {
public:
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<std::string>& values() const { return values_; }
    void setValues(std::vector<std::string> values) { values_ = std::move(values); }
    // The chosen row; none for a value not in the list.
    std::optional<std::size_t> index() const { return index_; }
    void setIndex(std::optional<std::size_t> index) { index_ = index; }
    void setAction(std::function<void(std::size_t)> action) { action_ = std::move(action); }

    std::vector<LYSectionPtr> sections() override;
    void pageWillDisappear() override;

private:
    std::string title_;
    std::vector<std::string> values_;
    std::optional<std::size_t> index_;
    std::function<void(std::size_t)> action_;
};
