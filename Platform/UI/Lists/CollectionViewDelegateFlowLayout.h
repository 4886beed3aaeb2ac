#pragma once

#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/CollectionViewDelegate.h"

#include <optional>

namespace ui {

class CollectionViewLayout;

// What a flow layout asks the delegate of its collection view, per item or
// section; nullopt (every default) takes the layout's own value.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    virtual std::optional<graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView& /*collectionView*/,
                                                                                     CollectionViewLayout& /*layout*/,
                                                                                     const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<graphics::EdgeInsets>
    collectionViewLayoutInsetForSectionAtIndex(CollectionView& /*collectionView*/, CollectionViewLayout& /*layout*/,
                                               int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double>
    collectionViewLayoutMinimumLineSpacingForSectionAtIndex(CollectionView& /*collectionView*/,
                                                            CollectionViewLayout& /*layout*/, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double>
    collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(CollectionView& /*collectionView*/,
                                                                 CollectionViewLayout& /*layout*/, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<graphics::Size>
    collectionViewLayoutReferenceSizeForHeaderInSection(CollectionView& /*collectionView*/,
                                                        CollectionViewLayout& /*layout*/, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<graphics::Size>
    collectionViewLayoutReferenceSizeForFooterInSection(CollectionView& /*collectionView*/,
                                                        CollectionViewLayout& /*layout*/, int /*section*/) {
        return std::nullopt;
    }
};

} // namespace ui
