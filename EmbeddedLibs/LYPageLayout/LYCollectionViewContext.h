#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/EdgeInsets.h"

#include <memory>
#include <utility>

namespace ui {
class CollectionView;
} // namespace ui

class LYCollectionViewLayout;

// The state of one layout pass, made empty at the start of every pass: the
// collection view and layout, the behaviour of the previous section, the
// cursor (where the next section starts) and the scroll-indicator insets
// the behaviours ask for.
class LYCollectionViewContext : public foundation::Object {
public:
    LYCollectionViewContext() = default;

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
    void setCollectionView(std::shared_ptr<ui::CollectionView> collectionView) {
        collectionView_ = std::move(collectionView);
    }
    const std::shared_ptr<LYCollectionViewLayout>& layout() const { return layout_; }
    void setLayout(std::shared_ptr<LYCollectionViewLayout> layout) { layout_ = std::move(layout); }
    // nullptr while the first section is handled.
    const LYCollectionViewBehaviorPtr& previousBehavior() const { return previousBehavior_; }
    void setPreviousBehavior(LYCollectionViewBehaviorPtr behavior) { previousBehavior_ = std::move(behavior); }

    // Where the next section may start horizontally.
    double x() const { return x_; }
    void setX(double x) { x_ = x; }
    // Where the next section starts vertically; after a full pass, the
    // bottom of the laid-out content.
    double y() const { return y_; }
    void setY(double y) { y_ = y; }

    graphics::EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(const graphics::EdgeInsets& insets) { scrollIndicatorInsets_ = insets; }

private:
    std::shared_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<LYCollectionViewLayout> layout_;
    LYCollectionViewBehaviorPtr previousBehavior_;
    double x_ = 0;
    double y_ = 0;
    graphics::EdgeInsets scrollIndicatorInsets_;
};
