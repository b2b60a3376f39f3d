#include "host/rtl/FloatDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora {

namespace {

// Digits a double always round-trips through; rounding to fewer digits starts
// from these, so 0.15 shows as 0.2 at one decimal and 2.5 as 3 without decimals.
constexpr int ReliableDigits = 15;

// Rounds the digit string to `keep` digits, half away from zero; a carry out of
// the first digit raises the exponent.
void RoundDigits(std::string& digits, int& exponent, int keep)
{
    if (keep >= int(digits.size()))
        return;
    if (keep < 0) {
        digits.clear();
        return;
    }
    const bool roundUp = digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (!roundUp)
        return;
    int i = keep - 1;
    while (i >= 0 && digits[size_t(i)] == '9') {
        digits[size_t(i)] = '0';
        --i;
    }
    if (i >= 0) {
        ++digits[size_t(i)];
    } else {
        digits.insert(digits.begin(), '1');
        ++exponent;
    }
}

void StripTrailingZeros(std::string& digits)
{
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

} // namespace

FloatDecimal ToFloatDecimal(double value, int significant, int maxDecimals)
{
    FloatDecimal result;
    if (std::isnan(value)) {
        result.kind = FloatDecimal::Kind::NaN;
        return result;
    }
    if (std::isinf(value)) {
        result.kind = value > 0 ? FloatDecimal::Kind::PositiveInfinity : FloatDecimal::Kind::NegativeInfinity;
        return result;
    }
    if (value == 0)
        return result;

    significant = std::clamp(significant, 1, MaxFloatSignificantDigits);
    const int baseDigits = std::max(significant, ReliableDigits);
    char buffer[64];
    const auto converted =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, baseDigits - 1);
    // buffer holds d.ddddde[+-]xx
    std::string digits;
    const char* p = buffer;
    for (; p < converted.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    const char* exponentText = p + 1;
    if (exponentText < converted.ptr && *exponentText == '+')
        ++exponentText;
    int scientificExponent = 0;
    std::from_chars(exponentText, converted.ptr, scientificExponent);
    int exponent = scientificExponent + 1;

    int keep = significant;
    if (maxDecimals >= 0)
        keep = std::min(keep, exponent + maxDecimals);
    if (keep == 0 && !digits.empty() && digits[0] >= '5') {
        // Rounds up to one unit of the last kept place: 0.6 at no decimals is 1.
        digits = "1";
        exponent += 1;
    } else {
        RoundDigits(digits, exponent, keep);
    }
    StripTrailingZeros(digits);
    if (digits.empty())
        return result;
    result.negative = value < 0;
    result.digits = std::move(digits);
    result.exponent = exponent;
    return result;
}

} // namespace velmora
