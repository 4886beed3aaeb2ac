/*
 * Keeps the activity's JSON dictionary behind a shared pointer, which stays null until one is set,
 * and formats the description.
 */
#include "Platform/Foundation/UserActivity.h"

#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

namespace foundation {

UserActivity::UserActivity(std::string activityType) : activityType_(std::move(activityType)) {}

const JSON& UserActivity::userInfo() const {
    // Allocated once and never freed, so references to it stay good even during static destruction
    // at exit.
    static const JSON* const empty = new JSON(JSON::object());
    return userInfo_ ? *userInfo_ : *empty;
}

void UserActivity::setUserInfo(const JSON& userInfo) { userInfo_ = std::make_shared<const JSON>(userInfo); }

std::string UserActivity::description() const {
    return stringWithFormat("<UserActivity type=%@ title=%@>", activityType_, title_);
}

} // namespace foundation
