/*
 * Keeps the count of pages, items, empty pages and time for one paged reading and turns the first
 * bound passed into a marked error. A reader calls admit before each fetch and keep after it; both
 * work on the same counters, so what keep adds decides what the next admit answers. The mark in
 * the user info lets isBound tell these errors from network errors with the same code.
 */
#include "Classes/Core/REST/OVPageTrail.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Marks the errors of a trail in their user info.
constexpr const char* kBoundKey = "OVPageTrailBound";

// Errors are rebuilt, not changed: the user info is copied, marked and put into a new error of the
// same domain and code.
foundation::ErrorPtr boundError(long code, const std::string& url) {
    auto error = net::makeURLError(code, url);
    foundation::JSON userInfo = error->userInfo();
    userInfo[kBoundKey] = true;
    return foundation::Error::make(error->domain(), code, std::move(userInfo));
}

} // namespace

// Time runs from construction, so a trail should be made right before its first request.
OVPageTrail::OVPageTrail(std::string list, Bounds bounds)
    : list_(std::move(list)), bounds_(bounds), startedAt_(foundation::Clock::current()->uptime()) {}

foundation::ErrorPtr OVPageTrail::admit(const std::string& url) {
    // Tested first, so a link back is reported as a bad response even when the page bound is
    // reached too.
    if (seen_.contains(url)) return refuse(net::URLErrorBadServerResponse, url, "it was read before");
    // With a bound of 3, three different URLs pass and the fourth is refused.
    if (seen_.size() >= bounds_.pages)
        return refuse(net::URLErrorDataLengthExceedsMaximum, url,
                      foundation::stringWithFormat("%lu pages were read", static_cast<unsigned long>(seen_.size())));
    if (emptyPages_ >= bounds_.emptyPages)
        return refuse(
            net::URLErrorDataLengthExceedsMaximum, url,
            foundation::stringWithFormat("%lu pages brought nothing", static_cast<unsigned long>(emptyPages_)));
    if (room() == 0)
        return refuse(net::URLErrorDataLengthExceedsMaximum, url,
                      foundation::stringWithFormat("%lu items are kept", static_cast<unsigned long>(items_)));
    const double elapsed = foundation::Clock::current()->uptime() - startedAt_;
    if (elapsed > bounds_.seconds)
        return refuse(net::URLErrorTimedOut, url, foundation::stringWithFormat("%g s have passed", elapsed));
    // Only admitted URLs are recorded; a refused one does not count as a page.
    seen_.insert(url);
    return nullptr;
}

foundation::ErrorPtr OVPageTrail::keep(std::size_t offered) {
    if (offered == 0) ++emptyPages_;
    // With room for 5 and 8 offered, 5 are counted and the error is returned; the next admit then
    // finds no room.
    const std::size_t kept = std::min(offered, room());
    items_ += kept;
    if (kept == offered) return nullptr;
    OVLogError("Reading no more %@: a page offered %lu items where %lu more could be kept (at most %lu)", list_,
               static_cast<unsigned long>(offered), static_cast<unsigned long>(kept),
               static_cast<unsigned long>(bounds_.items));
    return boundError(net::URLErrorDataLengthExceedsMaximum, "");
}

foundation::ErrorPtr OVPageTrail::expire() { return boundError(net::URLErrorTimedOut, ""); }

foundation::ErrorPtr OVPageTrail::refusePage(const foundation::ErrorPtr& failure) const {
    if (!failure || failure->domain() != net::URLErrorDomain ||
        failure->code() != net::URLErrorDataLengthExceedsMaximum)
        return nullptr;
    const auto& userInfo = failure->userInfo();
    const auto url = userInfo.find(net::URLErrorFailingURLStringKey);
    return refuse(net::URLErrorDataLengthExceedsMaximum,
                  url != userInfo.end() && url->is_string() ? url->get<std::string>() : "",
                  "the page is longer than a page is read");
}

bool OVPageTrail::isBound(const foundation::ErrorPtr& error) {
    if (!error) return false;
    const auto& userInfo = error->userInfo();
    const auto found = userInfo.find(kBoundKey);
    // The type is tested before get, which throws on a value that is no boolean.
    return found != userInfo.end() && found->is_boolean() && found->get<bool>();
}

foundation::ErrorPtr OVPageTrail::refuse(long code, const std::string& url, const std::string& why) const {
    // The link is outside text: logged as a value, which the log bounds.
    OVLogError("Reading no more %@ at %@: %@ (at most %lu pages, %lu items, %g s)", list_, foundation::JSON(url), why,
               static_cast<unsigned long>(bounds_.pages), static_cast<unsigned long>(bounds_.items), bounds_.seconds);
    return boundError(code, url);
}
