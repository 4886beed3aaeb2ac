#pragma once

#include "Platform/UI/Views/Responder.h"

#include <memory>

// Finds the responder that is first now. The last one found is kept
// (strongly) until the next search.
class ResponderFindFirst {
public:
    // The key window's first responder (where an action without a target
    // goes), or nullptr when none is first.
    static std::shared_ptr<ui::Responder> currentFirstResponder();
    static std::shared_ptr<ui::Responder> currentResponder();
    static void setCurrentResponder(std::shared_ptr<ui::Responder> responder);
    // Keeps `responder` as the current responder.
    static void trapResponder(const std::shared_ptr<ui::Responder>& responder);
};
