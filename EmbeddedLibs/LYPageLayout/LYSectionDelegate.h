#pragma once

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Lists/CollectionViewCell.h"

class LYSection;

// What a section asks of the controller that shows it.
class LYSectionDelegate {
public:
    virtual ~LYSectionDelegate() = default;

    // The controller from which the section presents or pushes.
    virtual ui::ViewControllerPtr parentViewControllerForSection(LYSection& section) = 0;
    // The section's cell while it is visible, else nullptr.
    virtual ui::CollectionViewCellPtr visibleCellForSection(LYSection& section) = 0;
    // Redraws the section's one cell.
    virtual void reloadSection(LYSection& section) = 0;
};
