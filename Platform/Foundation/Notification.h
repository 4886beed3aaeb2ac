#pragma once

#include "Platform/Foundation/Object.h"

#include <any>
#include <map>
#include <memory>
#include <string>

namespace foundation {

// What a NotificationCenter hands its observers: the name, the object that
// posted it (may be none) and extra values keyed by name.
struct Notification {
    std::string name;
    std::shared_ptr<Object> object;
    std::map<std::string, std::any> userInfo;
};

} // namespace foundation
