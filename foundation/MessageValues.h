#pragma once

#include "foundation/TimeServices.h"

#include <QString>

#include <array>
#include <initializer_list>
#include <type_traits>
#include <variant>

// One value of a log entry or a problem box: a text, an integer (also a one-byte enumeration
// or a Boolean) or a system time; or nothing, where the entry's value is unused. Entries tell
// an absent value from an empty one (a pair side without stamps, a rename without a side).
class cValue
{
public:
    cValue() = default;
    cValue(std::nullptr_t) {}
    cValue(const QString& text) : m_value(text) {}
    cValue(const char16_t* text) : m_value(QString::fromUtf16(text)) {}
    cValue(const char* text) : m_value(QString::fromUtf8(text)) {}
    // Integers, Booleans (1 or 0) and the program's one-byte enumerations.
    template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T> cValue(T number) : m_value(static_cast<qint64>(number)) {}
    // A pointer is no value: without this it would silently turn into a Boolean.
    template <class T>
    cValue(const T*) = delete;
    cValue(const cSystemTime& st) : m_value(st) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    // The value as a text; a number is written in decimal, nothing is empty.
    QString text() const
    {
        if (const auto* s = std::get_if<QString>(&m_value))
            return *s;
        if (const auto* n = std::get_if<qint64>(&m_value))
            return QString::number(*n);
        return QString();
    }
    // The value as a number; a text or nothing is 0.
    qint64 number() const
    {
        const auto* n = std::get_if<qint64>(&m_value);
        return n ? *n : 0;
    }
    cSystemTime systemTime() const
    {
        const auto* st = std::get_if<cSystemTime>(&m_value);
        return st ? *st : cSystemTime();
    }

private:
    std::variant<std::monostate, QString, qint64, cSystemTime> m_value;
};

// The values V1 to V8 of an entry; those not given are null.
class cValues
{
public:
    cValues() = default;
    cValues(std::initializer_list<cValue> values)
    {
        size_t i = 0;
        for (const cValue& v : values) {
            if (i < m_values.size())
                m_values[i++] = v;
        }
    }
    // V1 is at(1).
    const cValue& at(int n) const { return m_values[static_cast<size_t>(n - 1)]; }
    void set(int n, const cValue& value) { m_values[static_cast<size_t>(n - 1)] = value; }

private:
    std::array<cValue, 8> m_values;
};
