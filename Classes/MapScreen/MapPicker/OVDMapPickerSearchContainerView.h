#pragma once

#include "Platform/UI/Controllers/SearchBar.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The map picker's search bar, with room on its left for a back button
// that slides in from the left edge (pushing the bar to the right) while
// one building's floors are listed.
//
// Create with create(). Main thread only.
class OVDMapPickerSearchContainerView : public ui::View {
public:
    static constexpr double Inset = 8;
    static constexpr double BackButtonAnimationDuration = 0.28;

    // A white view without autoresizing constraints, its search bar in place.
    static std::shared_ptr<OVDMapPickerSearchContainerView> create();
    OVDMapPickerSearchContainerView();

    const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
    // While shown (a button fading out is no longer).
    std::shared_ptr<ui::Button> backButton() const { return backButton_.lock(); }

    // Adds the back button unless there is one.
    void showBackButton(bool animated);
    // Takes the back button away, if any.
    void removeBackButton(bool animated);

private:
    void build();

    std::shared_ptr<ui::SearchBar> searchBar_;
    std::weak_ptr<ui::Button> backButton_;
    ui::LayoutConstraintPtr searchBarLeading_;
    ui::LayoutConstraintPtr backButtonLeading_;
    ui::LayoutConstraintPtr backButtonTrailing_;
};
