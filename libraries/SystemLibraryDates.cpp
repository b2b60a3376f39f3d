// Date and time functions of the system library. Dates are floats counting
// days since 1899-12-30; texts follow the process-wide format settings.
#include "engine/MachineInterface.h"
#include "host/rtl/DateFormat.h"
#include "host/rtl/DateUtils.h"
#include "libraries/LibraryFramework.h"
#include "libraries/SystemLibraryGroups.h"

namespace velmora {

namespace {

// Short forms reading argument i as an Integer or as a date-time float, which keep each wrapper to
// a single call.
int Int(TluVirtualMachine& machine, int i)
{
    return GetInputArgAsInteger(machine, i);
}

double DateArg(TluVirtualMachine& machine, int i)
{
    return GetInputArgAsDateTime(machine, i);
}

void EncodeDateFunction(TluVirtualMachine& machine)
{
    // Year, month and day are the first, second and third script arguments and go to EncodeDate in
    // that order.
    ReturnOutputArg(machine, Variant(EncodeDate(Int(machine, 0), Int(machine, 1), Int(machine, 2))));
}

void EncodeTimeFunction(TluVirtualMachine& machine)
{
    // Hour, minute, second and millisecond, in that argument order.
    ReturnOutputArg(machine,
                    Variant(EncodeTime(Int(machine, 0), Int(machine, 1), Int(machine, 2), Int(machine, 3))));
}

// DecodeDate(Date, var Year, var Month, var Day)
void DecodeDateFunction(TluVirtualMachine& machine)
{
    // The locals start at zero; DecodeDate fills them through its reference parameters.
    int year = 0, month = 0, day = 0;
    DecodeDate(DateArg(machine, 0), year, month, day);
    // Results go back through var arguments 1 to 3, which DefineDateFunctions marks as var; no
    // function result is set.
    SetInputArg(machine, 1, Variant(year));
    SetInputArg(machine, 2, Variant(month));
    SetInputArg(machine, 3, Variant(day));
}

// DecodeTime(Time, var Hour, var Min, var Sec, var MSec)
void DecodeTimeFunction(TluVirtualMachine& machine)
{
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    DecodeTime(DateArg(machine, 0), hour, minute, second, millisecond);
    // Same pattern as DecodeDate, with four var arguments at positions 1 to 4.
    SetInputArg(machine, 1, Variant(hour));
    SetInputArg(machine, 2, Variant(minute));
    SetInputArg(machine, 3, Variant(second));
    SetInputArg(machine, 4, Variant(millisecond));
}

void DayOfWeekFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(DayOfWeek(DateArg(machine, 0))));
}

// A single wrapper serves Date, Time and Now; the template argument picks the clock, which is read
// anew on each call.
template <TDateTime (*Clock)()>
void ClockFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(Clock()));
}

// The date comes first and the month count second, as in IncMonth(Date, Months).
void IncMonthFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(IncMonth(DateArg(machine, 0), Int(machine, 1))));
}

void IsLeapYearFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(IsLeapYear(Int(machine, 0))));
}

// Shared wrapper for the date-to-text conversions; the function pointer selects DateToStr,
// TimeToStr or DateTimeToStr.
template <QString (*ToText)(TDateTime)>
void DateTextFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(ToText(DateArg(machine, 0))));
}

// Shared wrapper for the text-to-date conversions; the single argument is read as text and the
// chosen host function returns the date float.
template <TDateTime (*FromText)(const QString&)>
void DateFromTextFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(FromText(GetInputArgAsString(machine, 0))));
}

// FormatDateTime(Format, DateTime)
void FormatDateTimeFunction(TluVirtualMachine& machine)
{
    // The format is argument 0 and the date argument 1, matching the script call.
    ReturnOutputArg(machine, Variant(FormatDateTime(GetInputArgAsString(machine, 0), DateArg(machine, 1))));
}

} // namespace

void DefineDateFunctions(TluClass& entry)
{
    DefineFunction(entry, QStringLiteral("EncodeDate"), 3, rkFloat, TluHostLink(&EncodeDateFunction));
    DefineFunction(entry, QStringLiteral("EncodeTime"), 4, rkFloat, TluHostLink(&EncodeTimeFunction));
    // {1, 2, 3} marks Year, Month and Day as var arguments, so the SetInputArg calls in
    // DecodeDateFunction write into the caller's variables.
    DefineFunction(entry, QStringLiteral("DecodeDate"), 4, rkNone, TluHostLink(&DecodeDateFunction), {1, 2, 3});
    // Hour, Min, Sec and MSec at positions 1 to 4 are var arguments.
    DefineFunction(entry, QStringLiteral("DecodeTime"), 5, rkNone, TluHostLink(&DecodeTimeFunction), {1, 2, 3, 4});
    DefineFunction(entry, QStringLiteral("DayOfWeek"), 1, rkInteger, TluHostLink(&DayOfWeekFunction));
    // Date, Time and Now take no arguments and return a float date-time.
    DefineFunction(entry, QStringLiteral("Date"), 0, rkFloat, TluHostLink(&ClockFunction<&Date>));
    DefineFunction(entry, QStringLiteral("Time"), 0, rkFloat, TluHostLink(&ClockFunction<&Time>));
    DefineFunction(entry, QStringLiteral("Now"), 0, rkFloat, TluHostLink(&ClockFunction<&Now>));
    DefineFunction(entry, QStringLiteral("IncMonth"), 2, rkFloat, TluHostLink(&IncMonthFunction));
    // rkBoolean is registered with the enumeration kind number 3.
    DefineFunction(entry, QStringLiteral("IsLeapYear"), 1, rkBoolean, TluHostLink(&IsLeapYearFunction));
    DefineFunction(entry, QStringLiteral("DateToStr"), 1, rkString, TluHostLink(&DateTextFunction<&DateToStr>));
    DefineFunction(entry, QStringLiteral("TimeToStr"), 1, rkString, TluHostLink(&DateTextFunction<&TimeToStr>));
    DefineFunction(entry, QStringLiteral("DateTimeToStr"), 1, rkString,
                   TluHostLink(&DateTextFunction<&DateTimeToStr>));
    DefineFunction(entry, QStringLiteral("StrToDate"), 1, rkFloat, TluHostLink(&DateFromTextFunction<&StrToDate>));
    DefineFunction(entry, QStringLiteral("StrToTime"), 1, rkFloat, TluHostLink(&DateFromTextFunction<&StrToTime>));
    DefineFunction(entry, QStringLiteral("StrToDateTime"), 1, rkFloat,
                   TluHostLink(&DateFromTextFunction<&StrToDateTime>));
    DefineFunction(entry, QStringLiteral("FormatDateTime"), 2, rkString,
                   TluHostLink(&FormatDateTimeFunction));
}

} // namespace velmora
