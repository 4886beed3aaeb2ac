#pragma once

#include <string>

namespace ui {

class SearchBar;

// What a search bar tells about its editing and its buttons; every member
// is optional.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;

    virtual bool searchBarShouldBeginEditing(SearchBar& /*searchBar*/) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar& /*searchBar*/) {}
    virtual bool searchBarShouldEndEditing(SearchBar& /*searchBar*/) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar& /*searchBar*/) {}
    // The user changed the text (not setText).
    virtual void searchBarTextDidChange(SearchBar& /*searchBar*/, const std::string& /*searchText*/) {}
    // The return key of the keyboard.
    virtual void searchBarSearchButtonClicked(SearchBar& /*searchBar*/) {}
    virtual void searchBarCancelButtonClicked(SearchBar& /*searchBar*/) {}
};

} // namespace ui
