#pragma once

#include "Platform/UI/Lists/CollectionViewLayoutInvalidationContext.h"

// An invalidation context that always invalidates everything: used after
// the sections of a page were replaced.
class WLCollectionViewLayoutInvalidationContext : public ui::CollectionViewLayoutInvalidationContext {
public:
    bool invalidateEverything() const override { return true; }
};
