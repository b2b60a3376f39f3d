#pragma once
// TFormatSettings: the separators, date and time patterns, names and currency
// layout that every number and date text conversion reads. One process-wide
// record serves the calls without explicit settings; the program fills it from
// the system locale, tests pin it to the fixed US-like values below.

#include <QString>
#include <array>

class QLocale;

namespace velmora {

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QString CurrencyString;
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int CurrencyFormat = 0;
    // 0..15, the sixteen layouts of a negative amount, from "($1)" to "(1 $)".
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    // Index 0 is Sunday.
    std::array<QString, 7> ShortDayNames;
    std::array<QString, 7> LongDayNames;
    // Two-digit years are read inside the hundred years that start this many
    // years before the current one; 0 puts them in the current century.
    int TwoDigitYearCenturyWindow = 50;

    // The fixed settings tests run with:
    //   DecimalSeparator '.', ThousandSeparator ',', DateSeparator '/', TimeSeparator ':',
    //   ShortDateFormat "M/d/yyyy", LongDateFormat "dddd, MMMM d, yyyy",
    //   ShortTimeFormat "h:mm AMPM", LongTimeFormat "h:mm:ss AMPM", "AM"/"PM",
    //   CurrencyString "$", CurrencyFormat 0, NegCurrFormat 0, CurrencyDecimals 2,
    //   English month and day names, TwoDigitYearCenturyWindow 50.
    static TFormatSettings Default();
    // Settings taken from a Qt locale (separators, patterns, names, currency).
    static TFormatSettings FromLocale(const QLocale& locale);
};

// Places an amount (digits and separators, without sign) and the currency
// symbol in the layout CurrencyFormat (or NegCurrFormat for a negative amount)
// names. Out-of-range layout numbers are read as the nearest valid one.
QString CurrencyText(const QString& amount, bool negative, const TFormatSettings& settings);

// The process-wide settings used by the overloads without a settings argument.
TFormatSettings& FormatSettings();

// Sets the process-wide settings to TFormatSettings::Default().
void PinDefaultFormatSettings();
// Sets the process-wide settings from QLocale::system(); the program calls
// this once at start-up.
void InitFormatSettingsFromSystem();

} // namespace velmora
