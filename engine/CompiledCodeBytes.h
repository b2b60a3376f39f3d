/*
 * A byte writer appends little-endian values to a caller's QByteArray, and a reader walks a
 * borrowed array by position. The reader reports offsets shifted by a base, so a block cut from a
 * larger stream can report positions in that stream. Each of the reader's getters calls Need
 * first, which throws EluInternalError through FailAt before any byte past the end is read.
 */
#pragma once
// Little-endian byte writing and checked reading for compiled code streams,
// independent of the host's byte order.

#include "engine/EngineErrors.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>

namespace velmora::compiled_code {

class TByteWriter {
public:
    // The writer holds a reference, so the array must outlive it.
    explicit TByteWriter(QByteArray& out) : m_out(out) {}
    void U8(uint8_t value) { m_out.append(char(value)); }
    // The values are cast to unsigned, so negative numbers write their two's complement bytes,
    // lowest first: I16(-2) writes FE FF.
    void I16(int16_t value) { LittleEndian(uint16_t(value), 2); }
    void I32(int32_t value) { LittleEndian(uint32_t(value), 4); }
    void Zeros(int count) { m_out.append(count, '\0'); }
    // UTF-16LE code units, no length, no terminator.
    void Text(const QString& text)
    {
        const qsizetype start = m_out.size();
        // The array is resized once, and then every code unit is written low byte first.
        m_out.resize(start + text.size() * 2);
        char* p = m_out.data() + start;
        for (QChar c : text) {
            *p++ = char(c.unicode() & 0xFF);
            *p++ = char(c.unicode() >> 8);
        }
    }
    void Bytes(const QByteArray& bytes) { m_out.append(bytes); }

private:
    void LittleEndian(uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            m_out.append(char((value >> (8 * i)) & 0xFF));
    }
    QByteArray& m_out;
};

class TByteReader {
public:
    // The reader stores a reference to bytes, so the array must outlive it; baseOffset only shifts
    // the offsets it reports.
    TByteReader(const QByteArray& bytes, int64_t baseOffset = 0) : m_data(bytes), m_base(baseOffset) {}

    int64_t Offset() const noexcept { return m_base + m_pos; }
    int64_t Remaining() const noexcept { return m_data.size() - m_pos; }
    bool AtEnd() const noexcept { return m_pos >= m_data.size(); }

    uint8_t U8(const char* what) { Need(1, what); return uint8_t(m_data.constData()[m_pos++]); }
    // The assembled value is cut to 16 bits, so the bytes FE FF read back as -2.
    int16_t I16(const char* what) { return int16_t(LittleEndian(2, what)); }
    int32_t I32(const char* what) { return int32_t(LittleEndian(4, what)); }
    void Skip(int64_t count, const char* what) { Need(count, what); m_pos += count; }
    QByteArray Bytes(int64_t count, const char* what)
    {
        Need(count, what);
        QByteArray bytes = m_data.mid(m_pos, count);
        m_pos += count;
        return bytes;
    }
    // A text of `length` code units; the length was read before it and is
    // checked against the bytes left before anything is allocated.
    QString Text(int32_t length, const char* what)
    {
        if (length < 0)
            Fail(QStringLiteral("negative length %1 of %2").arg(length).arg(QLatin1String(what)));
        // The length is doubled in 64 bits, so a large int32 length cannot overflow before it is
        // compared with Remaining.
        Need(int64_t(length) * 2, what);
        // The string is allocated only after Need has passed.
        QString text(length, Qt::Uninitialized);
        qFromLittleEndian<quint16>(m_data.constData() + m_pos, length, text.data());
        m_pos += int64_t(length) * 2;
        return text;
    }

    [[noreturn]] void Fail(const QString& problem) const { FailAt(problem, Offset()); }
    // Fail reports the current offset; FailAt takes an offset recorded earlier, as ReadCount does
    // for a count.
    [[noreturn]] static void FailAt(const QString& problem, int64_t offset)
    {
        throw EluInternalError(QStringLiteral("Unable to read stream (%1 at byte %2)").arg(problem).arg(offset));
    }

private:
    void Need(int64_t count, const char* what) const
    {
        if (count > Remaining())
            Fail(QStringLiteral("%1 needs %2 bytes, %3 left").arg(QLatin1String(what)).arg(count).arg(Remaining()));
    }
    uint32_t LittleEndian(int size, const char* what)
    {
        Need(size, what);
        uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= uint32_t(uint8_t(m_data.constData()[m_pos + i])) << (8 * i);
        m_pos += size;
        return value;
    }

    const QByteArray& m_data;
    int64_t m_base;
    int64_t m_pos = 0;
};

} // namespace velmora::compiled_code
