#pragma once

#include "Platform/Foundation/Locale.h"

#include <optional>
#include <string>

namespace foundation {

// Writes a number as the user reads it: rounded to at most
// maximumFractionDigits (halves to the even neighbour), trailing zeros of
// the fraction dropped, thousands grouped and the fraction separated with
// the symbols set, else those of the user's locale (Locale::numberSymbols)
// at the time of formatting. Stateless once configured; safe to share for
// reading.
class NumberFormatter {
public:
    NumberFormatter() = default;

    // 0 by default: whole numbers. Kept within 0 to 15.
    int maximumFractionDigits() const { return maximumFractionDigits_; }
    void setMaximumFractionDigits(int digits);
    // true by default.
    bool usesGroupingSeparator() const { return usesGroupingSeparator_; }
    void setUsesGroupingSeparator(bool uses) { usesGroupingSeparator_ = uses; }
    // The symbols set, else the user's.
    Locale::NumberSymbols symbols() const { return symbols_ ? *symbols_ : Locale::numberSymbols(); }
    // nullopt: the user's, whatever they are when a number is written.
    void setSymbols(std::optional<Locale::NumberSymbols> symbols) { symbols_ = std::move(symbols); }

    // nullopt for a value that is not finite.
    std::optional<std::string> stringFromNumber(double value) const;

private:
    int maximumFractionDigits_ = 0;
    bool usesGroupingSeparator_ = true;
    std::optional<Locale::NumberSymbols> symbols_;
};

} // namespace foundation
