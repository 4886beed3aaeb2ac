#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYSectionDelegate.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/CollectionViewCell.h"

#include <concepts>
#include <memory>
#include <string>
#include <vector>

class LYSection;
using LYSectionPtr = std::shared_ptr<LYSection>;

// One row of a page: it names the class of the one cell that draws it,
// fills that cell and measures itself against a sizing cell of that class.
// It may also carry a layout behaviour, background operations, a tap
// action and an in-place update; each of those has a default that does
// nothing. Main thread only (its operations run on the controller's queue).
class LYSection : public foundation::Object {
public:
    // The class of a section's cell: its name (the reuse identifier) and
    // how a cell of it is made.
    struct CellClass {
        std::string name;
        ui::CollectionViewCellFactory make;

        template <std::derived_from<ui::CollectionViewCell> Cell>
        static CellClass of() {
            return {foundation::bareClassName(typeid(Cell)),
                    [](const graphics::Rect& frame) { return std::make_shared<Cell>(frame); }};
        }
    };

    // Fills a cell of cellClass() for display.
    virtual void configureCell(ui::CollectionViewCell& cell) = 0;
    // The size of this section's cell within `size`, measured on `cell`, the
    // sizing cell of cellClass().
    virtual graphics::Size sizeThatFits(graphics::Size size, ui::CollectionViewCell& cell) = 0;
    virtual CellClass cellClass() const = 0;

    // The controller showing the section; set by it.
    std::shared_ptr<LYSectionDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LYSectionDelegate> delegate) { delegate_ = std::move(delegate); }

    // Takes over the contents of `newer`, a section of exactly this class
    // from a later version of the page; true when this object may stay in
    // its place. The default declines, so a reload replaces the section.
    virtual bool updateWithSection(LYSection& /*newer*/) { return false; }
    // Called once when the section is first shown, after its delegate is set.
    virtual void setup() {}
    // The user tapped the section's cell.
    virtual void select() {}
    // How the layout places the section; nullptr for the default behaviour.
    virtual LYCollectionViewBehaviorPtr behavior() const { return nullptr; }
    // Background work, queued when the section is first shown and cancelled
    // when it leaves the page.
    virtual std::vector<foundation::OperationPtr> operations() const { return {}; }

private:
    std::weak_ptr<LYSectionDelegate> delegate_;
};
