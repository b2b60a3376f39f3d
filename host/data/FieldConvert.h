#pragma once
// Text and value conversions the fields and the database layer share:
// integer, number, Boolean and date texts (ISO 8601 as well as the
// format settings' own), and exact decimal texts for BCD values.

#include "host/rtl/Variant.h"

#include <optional>

namespace velmora {

std::optional<int64_t> ParseIntegerText(QStringView text);
// The settings' decimal separator or '.'.
std::optional<double> ParseFloatText(QStringView text);
// True/False (any case), T/F, Y/N, Yes/No, 1/0.
std::optional<bool> ParseBoolText(QStringView text);
// ISO 8601 ("2024-05-01", "2024-05-01 13:45:00", "2024-05-01T13:45:00.250",
// "13:45:00") first, then the format settings' date and time texts.
std::optional<double> ParseDateTimeText(const QString& text);
// The ISO 8601 text of a date and time: the date part alone when the time is
// midnight and dateOnly allows it, the time alone for timeOnly.
QString DateTimeToIsoText(double value, bool dateOnly = false, bool timeOnly = false);

// An exact decimal text ("-12.5000" → "-12.5"); nullopt when it is not one.
std::optional<QString> NormalizeDecimalText(QStringView text);
// A currency from an exact decimal text (4 decimals at most, no rounding by
// binary floating point); nullopt when it does not fit.
std::optional<Currency> DecimalTextToCurrency(QStringView text);
QString CurrencyToDecimalText(Currency value);

} // namespace velmora
