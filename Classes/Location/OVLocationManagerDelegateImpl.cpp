/*
 * Answers a single query by handing the first usable location or error to the completion. Both
 * callbacks return true even for events they ignore, since the result only says that the member is
 * implemented.
 */
#include "Classes/Location/OVLocationManagerDelegateImpl.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"

#include <nlohmann/json.hpp>

namespace {

bool isForDebugging(const foundation::ErrorPtr& error) {
    if (!error) return false;
    const auto& info = error->userInfo();
    const auto flag = info.find(OVErrorForDebuggingKey);
    if (flag == info.end()) return false;
    if (flag->is_boolean()) return flag->get<bool>();
    // A numeric flag counts as well: 1 marks the error, while 0 or a string does not.
    return flag->is_number() && flag->get<double>() != 0;
}

} // namespace

bool OVLocationManagerDelegateImpl::locationManager(OVLocationManager& /*manager*/, const OVLocationPtr& location) {
    if (!completion_ || !location || location->isExpired()) return true;
    const auto completion = std::move(completion_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. Doing so
    // before the call keeps a nested callback from completing twice and lets the completion
    // install a new one.
    completion_ = nullptr;
    completion(location, nullptr);
    return true;
}

bool OVLocationManagerDelegateImpl::locationManager(OVLocationManager& /*manager*/, const foundation::ErrorPtr& error) {
    if (!completion_ || isForDebugging(error)) return true;
    const auto completion = std::move(completion_);
    completion_ = nullptr;
    completion(nullptr, error);
    return true;
}
