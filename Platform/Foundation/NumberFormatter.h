#pragma once

#include "Platform/Foundation/Locale.h"

#include <optional>
#include <string>

namespace foundation {

// Writes a number as the user reads it: rounded to at most
// maximumFractionDigits (halves to the even neighbour), trailing zeros of
// the fraction dropped, thousands grouped and the fraction separated with
// the symbols of the user's locale (Locale::numberSymbols) as they were
// when the formatter was made. Stateless once configured; safe to share
// for reading.
class NumberFormatter {
public:
    NumberFormatter() : symbols_(Locale::numberSymbols()) {}

    // 0 by default: whole numbers. Kept within 0 to 15.
    int maximumFractionDigits() const { return maximumFractionDigits_; }
    void setMaximumFractionDigits(int digits);
    // true by default.
    bool usesGroupingSeparator() const { return usesGroupingSeparator_; }
    void setUsesGroupingSeparator(bool uses) { usesGroupingSeparator_ = uses; }
    const Locale::NumberSymbols& symbols() const { return symbols_; }
    void setSymbols(Locale::NumberSymbols symbols) { symbols_ = std::move(symbols); }

    // nullopt for a value that is not finite.
    std::optional<std::string> stringFromNumber(double value) const;

private:
    int maximumFractionDigits_ = 0;
    bool usesGroupingSeparator_ = true;
    Locale::NumberSymbols symbols_;
};

} // namespace foundation
