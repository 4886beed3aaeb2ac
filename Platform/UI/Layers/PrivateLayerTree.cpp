/*
 * A per-thread flag exempts a thread from the main-thread check while a scope object lives on it.
 */
#include "Platform/UI/Layers/PrivateLayerTree.h"

#include "Platform/Foundation/MainThread.h"

namespace ui {

namespace {

thread_local bool buildingPrivateTree = false;

} // namespace

PrivateLayerTree::PrivateLayerTree() : wasActive_(buildingPrivateTree) { buildingPrivateTree = true; }

// Restores the saved value rather than false, so ending a nested scope leaves the outer one
// active.
PrivateLayerTree::~PrivateLayerTree() { buildingPrivateTree = wasActive_; }

bool PrivateLayerTree::isActive() { return buildingPrivateTree; }

void PrivateLayerTree::assertLayerThread(const char* function, const char* file, int line) {
    if (!buildingPrivateTree) foundation::assertMainThread(function, file, line);
}

} // namespace ui
