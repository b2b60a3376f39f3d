#pragma once
// Date and time texts: FormatDateTime with its pattern letters, the
// DateToStr family and the StrToDate family. Every function reads the
// process-wide FormatSettings() unless given explicit settings.

#include "host/rtl/DateUtils.h"
#include "host/rtl/FormatSettings.h"

#include <QString>

namespace velmora {

// Pattern letters (case does not matter except in am/pm and a/p):
//   c       ShortDateFormat, then " " and LongTimeFormat unless the time is midnight
//   d dd    day without / with leading zero;  ddd dddd  short / long day name
//   ddddd   ShortDateFormat;  dddddd  LongDateFormat
//   m mm    month (minute right after an h or hh);  mmm mmmm  short / long month name
//   y yy    two-digit year;  yyy yyyy  four-digit year
//   h hh    hour (12-hour clock when an am/pm, a/p or ampm follows)
//   n nn    minute;  s ss  second;  z  millisecond;  zzz  millisecond in three digits
//   t tt    ShortTimeFormat / LongTimeFormat
//   am/pm a/p  the day half in the case written;  ampm  TimeAMString / TimePMString
//   /  DateSeparator;  :  TimeSeparator;  '...' "..."  literal text
// Any other character is copied. An empty pattern means "c".
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings);

QString DateToStr(TDateTime value);
QString DateToStr(TDateTime value, const TFormatSettings& settings);
QString TimeToStr(TDateTime value);
QString TimeToStr(TDateTime value, const TFormatSettings& settings);
// The date, then the time unless it is midnight.
QString DateTimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Dates are numbers separated by DateSeparator in the order of ShortDateFormat
// (day, month and year; a missing year is the current one; a year of one or
// two digits is placed by TwoDigitYearCenturyWindow). Times are
// hour[:minute[:second[.millisecond]]] with an optional AM/PM marker (the
// settings' strings or "AM"/"PM") before or after. Blanks around are allowed.
// Raise EConvertError "'<text>' is not a valid date" / "... time" /
// "... date and time".
TDateTime StrToDate(const QString& text);
TDateTime StrToDate(const QString& text, const TFormatSettings& settings);
TDateTime StrToDateDef(const QString& text, TDateTime fallback);
TDateTime StrToDateDef(const QString& text, TDateTime fallback, const TFormatSettings& settings);
bool TryStrToDate(const QString& text, TDateTime& value);
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings);

TDateTime StrToTime(const QString& text);
TDateTime StrToTime(const QString& text, const TFormatSettings& settings);
TDateTime StrToTimeDef(const QString& text, TDateTime fallback);
TDateTime StrToTimeDef(const QString& text, TDateTime fallback, const TFormatSettings& settings);
bool TryStrToTime(const QString& text, TDateTime& value);
bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings);

// A date, optionally followed by blanks and a time; or a time alone (on day 0).
TDateTime StrToDateTime(const QString& text);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings);
TDateTime StrToDateTimeDef(const QString& text, TDateTime fallback);
TDateTime StrToDateTimeDef(const QString& text, TDateTime fallback, const TFormatSettings& settings);
bool TryStrToDateTime(const QString& text, TDateTime& value);
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings);

} // namespace velmora
