#include "Platform/Foundation/DateComponentsFormatter.h"

#include <cmath>
#include <cstdio>

namespace foundation {

std::optional<std::string> DateComponentsFormatter::stringFromTimeInterval(double seconds) const {
    if (!std::isfinite(seconds)) return std::nullopt;
    struct Unit {
        double seconds;
        const char* symbol;
    };
    static const Unit units[] = {{86400, "d"}, {3600, "h"}, {60, "m"}, {1, "s"}};
    double magnitude = std::fabs(seconds);
    for (const Unit& unit : units) {
        double count = std::floor(magnitude / unit.seconds);
        if (count >= 1 || unit.seconds == 1) {
            std::string sign = count >= 1 && seconds < 0 ? "-" : "";
            char number[32];
            std::snprintf(number, sizeof number, "%.0f", count);
            return sign + number + unit.symbol;
        }
    }
    return std::nullopt;
}

} // namespace foundation
