#pragma once
// Dates and times as TDateTime: a double counting days since 1899-12-30, the
// fraction being the time of day. For a negative value the integer part is the
// day (before 1899-12-30) and the fraction, taken without its sign, is still
// the time: -1.25 is 1899-12-29 06:00.

#include <cstdint>

namespace velmora {

using TDateTime = double;

// Days of the first and last encodable dates, 0001-01-01 and 9999-12-31.
constexpr double MinDateTime = -693593.0;
constexpr double MaxDateTime = 2958465.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to
// time encode" for out-of-range parts (years 1..9999; hours 0..23, minutes and
// seconds 0..59, milliseconds 0..999).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time);

// Joins a date and a time of day so that negative dates keep their meaning
// (the time counts away from zero there).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Raise EConvertError "Invalid argument to date decode" when the value lies
// outside MinDateTime..MaxDateTime+1 or is not a number.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// The time of day, rounded to the nearest millisecond; a time that rounds up
// to midnight reads 00:00:00.000 and DecodeDate then gives the next day, so the
// two always describe the same instant. Raises EConvertError "Invalid argument
// to time decode" for infinities and NaN.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

// All parts at once, rounded to the millisecond; a time that rounds up to
// midnight moves to the next day.
struct DateTimeParts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0; // 1 = Sunday … 7 = Saturday
};
DateTimeParts DecodeDateTime(TDateTime value);

// 1 = Sunday … 7 = Saturday.
int DayOfWeek(TDateTime value);

// Moves by whole months keeping the time; the day is clamped to the target
// month's length (January 31 + 1 month = February 28 or 29).
TDateTime IncMonth(TDateTime value, int months = 1);

// Local clock.
TDateTime Date();
TDateTime Time();
TDateTime Now();

// EncodeDate and EncodeTime joined by ComposeDateTime; raises as they do.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);

} // namespace velmora
