// Values and types between Qt SQL and the fields' stored forms.

#include "host/data/FieldConvert.h"
#include "host/data/SqlConnection.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace velmora {

namespace {

bool IsIntegerMeta(int id)
{
    // Bool counts as an integer, so integer and boolean fields accept Qt's bool values. Plain
    // tests for Bool first to keep it a boolean.
    return id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::LongLong || id == QMetaType::ULongLong
        || id == QMetaType::Short || id == QMetaType::UShort || id == QMetaType::Long || id == QMetaType::ULong
        || id == QMetaType::Bool;
}

bool IsFloatMeta(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

double DateTimeValue(const QDate& date, const QTime& time)
{
    // Days are counted from 1899-12-30. For negative days the time fraction is subtracted.
    // Example: one day before the base at 06:00 gives -1 - 0.25 = -1.25.
    double days = double(QDate(1899, 12, 30).daysTo(date));
    double fraction = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return days >= 0 ? days + fraction : days - fraction;
}

// The value as Qt gave it, in the closest stored form.
Variant Plain(const QVariant& v)
{
    int id = v.typeId();
    if (IsIntegerMeta(id) && id != QMetaType::Bool)
        return Variant(int64_t(v.toLongLong()));
    if (id == QMetaType::Bool)
        return Variant(v.toBool());
    if (IsFloatMeta(id))
        return Variant(v.toDouble());
    // Bytes become Latin-1 text, one character per byte, so every byte value survives the round
    // trip.
    if (id == QMetaType::QByteArray)
        return Variant::FromString(QString::fromLatin1(v.toByteArray()));
    if (id == QMetaType::QDate)
        return Variant::FromDate(DateTimeValue(v.toDate(), QTime(0, 0)));
    // A bare time becomes a fraction of a day. Example: 12:00 gives 0.5.
    if (id == QMetaType::QTime)
        return Variant::FromDate(v.toTime().msecsSinceStartOfDay() / 86400000.0);
    if (id == QMetaType::QDateTime) {
        QDateTime dt = v.toDateTime();
        return Variant::FromDate(DateTimeValue(dt.date(), dt.time()));
    }
    // Any other Qt type is kept as its string form.
    return Variant(v.toString());
}

} // namespace

Variant FromSqlValue(const QVariant& value, TFieldType type)
{
    // A null or invalid QVariant becomes Null whatever the field type.
    if (value.isNull() || !value.isValid())
        return Variant::Null();
    int id = value.typeId();
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        if (IsIntegerMeta(id))
            return type == ftLargeint || type == ftAutoInc ? Variant(int64_t(value.toLongLong()))
                                                           : Variant(int(value.toLongLong()));
        if (id == QMetaType::QString) {
            // Text in an integer column stays text: DisplayText shows it, As* raises.
            if (auto n = ParseIntegerText(value.toString()))
                return type == ftLargeint || type == ftAutoInc ? Variant(*n) : Variant(int(*n));
        }
        // A value that fits no branch falls back to Plain, so an unconvertible value is kept in
        // its own form rather than raising.
        return Plain(value);
    case ftFloat: case ftCurrency:
        if (IsFloatMeta(id) || IsIntegerMeta(id))
            return Variant(value.toDouble());
        if (id == QMetaType::QString)
            if (auto d = ParseFloatText(value.toString()))
                return Variant(*d);
        return Plain(value);
    case ftBCD:
        if (id == QMetaType::QString)
            if (auto c = DecimalTextToCurrency(value.toString()))
                return Variant(*c);
        if (IsFloatMeta(id) || IsIntegerMeta(id)) {
            double d = value.toDouble();
            // Only numbers below 9.2e14 in magnitude become Currency; larger ones stay plain
            // doubles.
            if (std::fabs(d) < 9.2e14)
                return Variant(Currency::FromDouble(d));
        }
        return Plain(value);
    case ftFMTBcd:
        if (id == QMetaType::QString)
            if (auto t = NormalizeDecimalText(value.toString()))
                return Variant(*t);
        if (IsIntegerMeta(id))
            return Variant(QString::number(value.toLongLong()));
        if (IsFloatMeta(id))
            if (auto t = NormalizeDecimalText(QString::number(value.toDouble(), 'f', 10)))
                return Variant(*t);
        return Plain(value);
    case ftBoolean:
        // Any non-zero integer is true.
        if (IsIntegerMeta(id))
            return Variant(value.toLongLong() != 0);
        if (id == QMetaType::QString)
            if (auto b = ParseBoolText(value.toString()))
                return Variant(*b);
        return Plain(value);
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        if (id == QMetaType::QString)
            if (auto d = ParseDateTimeText(value.toString()))
                return Variant::FromDate(*d);
        return Plain(value);
    case ftBlob: case ftBytes: case ftVarBytes: case ftGraphic: case ftTypedBinary: case ftOraBlob:
        if (id == QMetaType::QByteArray)
            return Variant::FromString(QString::fromLatin1(value.toByteArray()));
        return Variant::FromString(value.toString());
    default:
        return Plain(value);
    }
}

QVariant ToSqlValue(const Variant& value0, TFieldType type, TSqlDriver driver)
{
    const Variant& value = value0.DerefAll();
    // Null or empty becomes an invalid QVariant, which Qt binds as SQL NULL.
    if (value.IsNull() || value.IsEmpty())
        return QVariant();
    bool sqlite = driver == TSqlDriver::SQLite;
    // Text that looks numeric is not converted here; it falls through to be bound as text.
    bool numeric = value.IsNumeric() && !value.IsText();
    switch (type) {
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        if (numeric) {
            double d = value.ToDouble();
            if (sqlite)
                return DateTimeToIsoText(d, type == ftDate, type == ftTime);
            QDate date = QDate(1899, 12, 30).addDays(qint64(std::trunc(d)));
            // The fraction is taken without sign and kept below one day so
            // fromMSecsSinceStartOfDay gets a valid time. Example: 0.75 gives 64800000 ms, which
            // is 18:00.
            QTime time = QTime::fromMSecsSinceStartOfDay(int(std::llround(std::fabs(d - std::trunc(d)) * 86400000.0)) % 86400000);
            if (type == ftDate)
                return date;
            if (type == ftTime)
                return time;
            return QDateTime(date, time);
        }
        break;
    case ftBlob: case ftBytes: case ftVarBytes: case ftGraphic: case ftTypedBinary: case ftOraBlob:
        return (value.IsText() ? value.RawText() : value.ToString()).toLatin1();
    case ftBCD:
        // Currency is bound as decimal text.
        if (value.BaseType() == varCurrency)
            return CurrencyToDecimalText(value.RawCurrency());
        break;
    case ftBoolean:
        // SQLite gets 1 or 0 for booleans, other drivers a bool.
        if (!value.IsText())
            return sqlite ? QVariant(value.ToBool() ? 1 : 0) : QVariant(value.ToBool());
        break;
    default:
        break;
    }
    // The remaining cases pick by the value's own kind: text, boolean, ordinal, currency, date,
    // other number, then string.
    if (value.IsText())
        return value.RawText();
    if (value.BaseType() == varBoolean)
        return sqlite ? QVariant(value.RawBool() ? 1 : 0) : QVariant(value.RawBool());
    if (value.IsOrdinal())
        return QVariant(qlonglong(value.ToInt64()));
    if (value.BaseType() == varCurrency)
        return CurrencyToDecimalText(value.RawCurrency());
    // A date value in a non-date field is bound as ISO text for every driver.
    if (value.BaseType() == varDate)
        return DateTimeToIsoText(value.ToDouble());
    if (value.IsNumeric())
        return value.ToDouble();
    return value.ToString();
}

TSqlTypeInfo FieldTypeOfDeclared(const QString& declared, TSqlDriver driver)
{
    QString t = declared.trimmed().toUpper();
    TSqlTypeInfo info;
    // Captures the first parenthesised size or precision and scale pair. Example: DECIMAL(10, 2)
    // gives 10 and 2, and base DECIMAL.
    static const QRegularExpression numbers(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"));
    QRegularExpressionMatch m = numbers.match(t);
    bool hasFirst = m.hasMatch();
    int first = hasFirst ? m.captured(1).toInt() : 0;
    int second = hasFirst && m.capturedLength(2) > 0 ? m.captured(2).toInt() : 0;
    QString base = hasFirst ? t.left(m.capturedStart()).trimmed() : t;
    // Any declared type that matches no branch below also returns this default.
    if (t.isEmpty())
        return info; // untyped: text without limit
    // The order of tests matters: SERIAL precedes INT so BIGSERIAL is auto-increment, and INTERVAL
    // and POINT precede INT because both contain INT.
    if (base.contains(u"SERIAL")) {
        info.type = ftAutoInc;
    } else if (base.contains(u"INTERVAL") || base.contains(u"POINT")) {
        info.type = ftString;
    } else if (base.contains(u"INT")) {
        // Under SQLite every integer type is 64-bit; elsewhere BIG or INT8 selects 64 bits.
        if (driver == TSqlDriver::SQLite || base.contains(u"BIG") || base == u"INT8")
            info.type = ftLargeint;
        else if (base.contains(u"SMALL") || base == u"INT2")
            info.type = ftSmallint;
        else
            info.type = ftInteger;
    } else if (base.contains(u"BOOL")) {
        info.type = ftBoolean;
    } else if (base.startsWith(u"DECIMAL") || base.startsWith(u"NUMERIC")) {
        info.precision = first;
        info.size = second;
        // Example: NUMERIC(10,2) gives ftBCD, while NUMERIC(20,2) or a bare NUMERIC gives
        // ftFMTBcd.
        info.type = hasFirst && first <= 18 && second <= 4 ? ftBCD : ftFMTBcd;
    } else if (base.contains(u"CHAR")) {
        info.type = ftString;
        // Example: VARCHAR(40) gives size 40; without parentheses the size stays 0.
        info.size = first;
    } else if (base.contains(u"TEXT") || base.contains(u"CLOB")) {
        info.type = ftString;
    } else if (base.startsWith(u"TIMESTAMP") || base.startsWith(u"DATETIME")) {
        info.type = ftDateTime;
    } else if (base == u"DATE") {
        info.type = ftDate;
    } else if (base.startsWith(u"TIME")) {
        info.type = ftTime;
    } else if (base.contains(u"REAL") || base.contains(u"FLOA") || base.contains(u"DOUB")) {
        info.type = ftFloat;
    } else if (base.contains(u"BLOB") || base.contains(u"BYTEA") || base.contains(u"BINARY")) {
        info.type = ftBlob;
    }
    return info;
}

TSqlTypeInfo FieldTypeOfMeta(int id)
{
    // Only the type is set from Qt's value type; size and precision stay at their defaults.
    TSqlTypeInfo info;
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
        info.type = ftInteger;
        break;
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
        info.type = ftLargeint;
        break;
    case QMetaType::Double: case QMetaType::Float:
        info.type = ftFloat;
        break;
    case QMetaType::Bool:
        info.type = ftBoolean;
        break;
    case QMetaType::QDate:
        info.type = ftDate;
        break;
    case QMetaType::QTime:
        info.type = ftTime;
        break;
    case QMetaType::QDateTime:
        info.type = ftDateTime;
        break;
    case QMetaType::QByteArray:
        info.type = ftBlob;
        break;
    case QMetaType::QString:
        info.type = ftString;
        break;
    default:
        // Qt types with no matching field type become ftVariant.
        info.type = ftVariant;
    }
    return info;
}

} // namespace velmora
