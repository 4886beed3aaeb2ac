#pragma once

namespace ui {

// Layers belong to the main thread. A worker may still build a layer tree
// that nothing else holds yet, and read it, while a PrivateLayerTree is
// alive on that thread: the layers' main-thread checks let the thread
// through, and property changes run no actions (a layer that is not on
// screen has none). The floor-plan reader builds its layers so, off the
// main thread. The tree must not leave the thread while the scope lives,
// nor be put on screen there.
class PrivateLayerTree {
public:
    PrivateLayerTree();
    ~PrivateLayerTree();
    PrivateLayerTree(const PrivateLayerTree&) = delete;
    PrivateLayerTree& operator=(const PrivateLayerTree&) = delete;

    // Whether the calling thread is inside one.
    static bool isActive();
    // The main-thread check of layer entry points: passes on the main
    // thread, and on a thread inside a PrivateLayerTree.
    static void assertLayerThread(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
                                  int line = __builtin_LINE());

private:
    bool wasActive_;
};

} // namespace ui
