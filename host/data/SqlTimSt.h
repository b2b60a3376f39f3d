#pragma once
// SQL time stamps: the record the SqlTimSt unit exchanges (year to
// milliseconds, kept apart), with its conversions to and from date values
// and texts. A time stamp as a variant is its ISO 8601 text (we have no
// custom variant kinds); VarToSQLTimeStamp reads that text or a date.

#include "host/rtl/DateUtils.h"
#include "host/rtl/Variant.h"

#include <cstdint>

namespace velmora {

struct TSQLTimeStamp {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint32_t Fractions = 0; // milliseconds
    friend bool operator==(const TSQLTimeStamp&, const TSQLTimeStamp&) = default;
};

extern const TSQLTimeStamp NullSQLTimeStamp;

// Raises EConvertError "Invalid SQL date/time values" unless every part is in range.
void CheckSqlTimeStamp(const TSQLTimeStamp& value);
TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value);
// FormatDateTime's patterns; an empty format gives the settings' date and time text.
QString SQLTimeStampToStr(const QString& format, const TSQLTimeStamp& value);
bool TryStrToSQLTimeStamp(const QString& text, TSQLTimeStamp& value);
TSQLTimeStamp StrToSQLTimeStamp(const QString& text);
// 1 = Sunday … 7 = Saturday.
int SQLDayOfWeek(const TSQLTimeStamp& value);
Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value);
TSQLTimeStamp VarToSQLTimeStamp(const Variant& value);

} // namespace velmora
