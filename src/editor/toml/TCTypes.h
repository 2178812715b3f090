#pragma once
// The TOML document tree: tables keep their keys in insertion order and
// compare them exactly; values are a small tagged union.
#include "common/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace TomlCodec {

class TCException : public Gearloft::RuntimeException {
public:
    explicit TCException(QString message = {}) : Gearloft::RuntimeException(std::move(message)) {}
    QString ClassName() const override { return QStringLiteral("TCException"); }
};

// A local time of day with nanoseconds. Immutable; ToString and
// SecondsFromMidnight are cached on first use.
class TCLocalTime {
public:
    // Throws Gearloft::InvalidArgumentException ("Hour is out of range", ...).
    TCLocalTime(qint64 hour, qint64 minute, qint64 second, qint64 nanosecond);
    TCLocalTime(const TCLocalTime& other) = default;
    TCLocalTime& operator=(const TCLocalTime& other) = default;

    qint64 Hour() const { return mHour; }
    qint64 Minute() const { return mMinute; }
    qint64 Second() const { return mSecond; }
    qint64 Nanosecond() const { return mNanosecond; }
    double SecondsFromMidnight() const;
    QString ToString() const;
    operator QString() const { return ToString(); }

    bool operator==(const TCLocalTime& o) const
    {
        return mHour == o.mHour && mMinute == o.mMinute && mSecond == o.mSecond && mNanosecond == o.mNanosecond;
    }

    // Throws Gearloft::InvalidArgumentException when the text is no HH:MM:SS[.f].
    static TCLocalTime FromString(const QString& text);
    static TCLocalTime Now();

private:
    qint64 mHour = 0;
    qint64 mMinute = 0;
    qint64 mNanosecond = 0;
    qint64 mSecond = 0;
    mutable double mSecondsFromMidnight = -1;
    mutable QString mStringValue;
};

// A date and time of day with nanoseconds. With an offset it is an offset
// date-time; TCLocalDateTime (no offset) stands in the current time zone.
class TCDateTime {
public:
    TCDateTime() = default;
    TCDateTime(QDate date, int hour, int minute, int second, qint64 nanosecond, int offsetSeconds)
        : mDate(date), mHour(hour), mMinute(minute), mSecond(second), mNanosecond(nanosecond),
          mOffsetSeconds(offsetSeconds), mHasOffset(true) {}

    QDate Date() const { return mDate; }
    int Year() const { return mDate.year(); }
    int Month() const { return mDate.month(); }
    int Day() const { return mDate.day(); }
    int Hour() const { return mHour; }
    int Minute() const { return mMinute; }
    int Second() const { return mSecond; }
    qint64 Nanosecond() const { return mNanosecond; }
    bool HasOffset() const { return mHasOffset; }
    int OffsetSeconds() const { return mOffsetSeconds; }

    // Millisecond precision; an offset date-time carries its offset, a local
    // one is in the current time zone.
    QDateTime ToQDateTime() const;
    // RFC 3339 text: 1979-05-27T07:32:00.5-07:00 (local values without zone).
    QString ToString() const;

    bool operator==(const TCDateTime& o) const
    {
        return mDate == o.mDate && mHour == o.mHour && mMinute == o.mMinute && mSecond == o.mSecond
            && mNanosecond == o.mNanosecond && mHasOffset == o.mHasOffset && mOffsetSeconds == o.mOffsetSeconds;
    }

protected:
    QDate mDate;
    int mHour = 0;
    int mMinute = 0;
    int mSecond = 0;
    qint64 mNanosecond = 0;
    int mOffsetSeconds = 0;
    bool mHasOffset = false;
};

class TCLocalDateTime : public TCDateTime {
public:
    TCLocalDateTime() = default;
    TCLocalDateTime(QDate date, int hour, int minute, int second, qint64 nanosecond)
    {
        mDate = date;
        mHour = hour;
        mMinute = minute;
        mSecond = second;
        mNanosecond = nanosecond;
    }
};

class TCValue;
class TCDictionary;
class TCInlineDictionary;
using TCArray = std::vector<TCValue>;
using TCArrayPtr = std::shared_ptr<TCArray>;
using TCDictionaryPtr = std::shared_ptr<TCDictionary>;

class TCValue {
public:
    enum class Kind { None, Integer, Double, Boolean, String, DateTime, LocalDateTime, LocalTime, Array, Table };

    TCValue() = default;
    TCValue(qint64 v) : mData(v) {}
    TCValue(int v) : mData(qint64(v)) {}
    TCValue(double v) : mData(v) {}
    TCValue(bool v) : mData(v) {}
    TCValue(QString v) : mData(std::move(v)) {}
    TCValue(const char* v) : mData(QString::fromUtf8(v)) {}
    TCValue(TCDateTime v) : mData(std::move(v)) {}
    TCValue(TCLocalDateTime v) : mData(std::move(v)) {}
    TCValue(TCLocalTime v) : mData(std::move(v)) {}
    TCValue(TCArrayPtr v) : mData(std::move(v)) {}
    TCValue(TCDictionaryPtr v) : mData(std::move(v)) {}
    template <class D, class = std::enable_if_t<std::is_base_of_v<TCDictionary, D>>>
    TCValue(std::shared_ptr<D> v) : mData(TCDictionaryPtr(std::move(v))) {}

    Kind GetKind() const { return static_cast<Kind>(mData.index()); }
    bool IsNone() const { return GetKind() == Kind::None; }
    bool IsInteger() const { return GetKind() == Kind::Integer; }
    bool IsDouble() const { return GetKind() == Kind::Double; }
    bool IsBoolean() const { return GetKind() == Kind::Boolean; }
    bool IsString() const { return GetKind() == Kind::String; }
    bool IsDateTime() const { return GetKind() == Kind::DateTime; }
    bool IsLocalDateTime() const { return GetKind() == Kind::LocalDateTime; }
    bool IsLocalTime() const { return GetKind() == Kind::LocalTime; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsTable() const { return GetKind() == Kind::Table; }
    bool IsInlineTable() const;

    // Exact accessors; they throw Gearloft::InvalidArgumentException on a
    // value of another kind.
    qint64 AsInteger() const;
    double AsDouble() const;
    bool AsBoolean() const;
    const QString& AsString() const;
    const TCDateTime& AsDateTime() const;       // offset or local date-time
    const TCLocalTime& AsLocalTime() const;
    const TCArrayPtr& AsArray() const;
    const TCDictionaryPtr& AsTable() const;

    // Lenient conversions, as a variant converts: numbers, booleans, dates
    // and strings to text; numbers and "true"/"false" to Boolean; numbers
    // and numeric text to an integer. Arrays and tables do not convert:
    // Gearloft::InvalidArgumentException.
    QString ToText() const;
    bool ToBoolean() const;
    qint64 ToInteger() const;

    // Move a table or an array out, leaving no value (for tear-down).
    TCDictionaryPtr TakeTable();
    TCArrayPtr TakeArray();

private:
    std::variant<std::monostate, qint64, double, bool, QString, TCDateTime, TCLocalDateTime, TCLocalTime,
                 TCArrayPtr, TCDictionaryPtr>
        mData;
};

// A table: keys compare exactly and come back in the order first stored.
class TCDictionary {
public:
    TCDictionary() = default;
    // Tears nested tables and arrays down without recursion, so a document
    // of any depth is freed safely.
    virtual ~TCDictionary();
    TCDictionary(const TCDictionary&) = delete;
    TCDictionary& operator=(const TCDictionary&) = delete;

    virtual bool IsInline() const { return false; }

    qsizetype Count() const { return qsizetype(mEntries.size()); }
    bool HasKey(const QString& key) const { return IndexOf(key) >= 0; }
    const TCValue* Find(const QString& key) const;
    TCValue* Find(const QString& key);
    // The value under key, or def when absent.
    TCValue Lookup(const QString& key, const TCValue& def = {}) const;
    // The value under key; Gearloft::OutOfBoundsException when absent.
    const TCValue& Value(const QString& key) const;
    // Stores or replaces; a new key goes to the end.
    void SetValue(const QString& key, TCValue value);
    QStringList Keys() const;
    const std::vector<std::pair<QString, TCValue>>& Entries() const { return mEntries; }

private:
    static constexpr size_t kLinearLimit = 8;
    qsizetype IndexOf(const QString& key) const;

    std::vector<std::pair<QString, TCValue>> mEntries;
    QHash<QString, qsizetype> mIndex; // only for tables above kLinearLimit
};

// A table written in braces; its kind matters to the definition rules.
class TCInlineDictionary : public TCDictionary {
public:
    bool IsInline() const override { return true; }
};

} // namespace TomlCodec
