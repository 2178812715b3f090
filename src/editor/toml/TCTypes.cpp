/*
 * Implements the values and tables of a TOML document tree. GetKind casts the variant index to
 * Kind, so the enum and the variant's alternatives must stay in the same order. The exact
 * accessors hand out the stored alternative or throw, while the lenient conversions translate
 * between kinds. Tables keep entries in a vector that fixes their order, and key searches go
 * through IndexOf, which relies on SetValue to maintain the hash index of larger tables.
 */
#include "editor/toml/TCTypes.h"

#include <charconv>
#include <cmath>

namespace TomlCodec {

using Gearloft::InvalidArgumentException;

namespace {
// Marked noreturn so that AsDateTime can end on this call without a return statement.
[[noreturn]] void WrongKind(const char* wanted)
{
    throw InvalidArgumentException(QStringLiteral("The value is not %1.").arg(QLatin1String(wanted)));
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// 0.1 gives "0.1" and 1.0 gives "1". NaN is tested first so that its sign bit never shows in the
// text.
QString DoubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, res.ptr - buf);
}
} // namespace

bool TCValue::IsInlineTable() const
{
    // A value can be of kind Table and still hold a null pointer, so the pointer is tested before
    // the virtual call.
    return IsTable() && std::get<TCDictionaryPtr>(mData) && std::get<TCDictionaryPtr>(mData)->IsInline();
}

qint64 TCValue::AsInteger() const
{
    if (!IsInteger())
        WrongKind("an integer");
    return std::get<qint64>(mData);
}

double TCValue::AsDouble() const
{
    if (!IsDouble())
        WrongKind("a float");
    return std::get<double>(mData);
}

bool TCValue::AsBoolean() const
{
    if (!IsBoolean())
        WrongKind("a Boolean");
    return std::get<bool>(mData);
}

const QString& TCValue::AsString() const
{
    if (!IsString())
        WrongKind("a string");
    return std::get<QString>(mData);
}

const TCDateTime& TCValue::AsDateTime() const
{
    // Both kinds return through the common base type; HasOffset on the result tells an offset
    // date-time from a local one.
    if (IsDateTime())
        return std::get<TCDateTime>(mData);
    if (IsLocalDateTime())
        return std::get<TCLocalDateTime>(mData);
    WrongKind("a date-time");
}

const TCLocalTime& TCValue::AsLocalTime() const
{
    if (!IsLocalTime())
        WrongKind("a local time");
    return std::get<TCLocalTime>(mData);
}

const TCArrayPtr& TCValue::AsArray() const
{
    if (!IsArray())
        WrongKind("an array");
    return std::get<TCArrayPtr>(mData);
}

const TCDictionaryPtr& TCValue::AsTable() const
{
    if (!IsTable())
        WrongKind("a table");
    return std::get<TCDictionaryPtr>(mData);
}

QString TCValue::ToText() const
{
    switch (GetKind()) {
    case Kind::None:
        return {};
    case Kind::Integer:
        return QString::number(std::get<qint64>(mData));
    case Kind::Double:
        return DoubleText(std::get<double>(mData));
    case Kind::Boolean:
        return std::get<bool>(mData) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::String:
        return std::get<QString>(mData);
    case Kind::DateTime:
        return std::get<TCDateTime>(mData).ToString();
    case Kind::LocalDateTime:
        return std::get<TCLocalDateTime>(mData).ToString();
    case Kind::LocalTime:
        return std::get<TCLocalTime>(mData).ToString();
    case Kind::Array:
    case Kind::Table:
        break;
    }
    throw InvalidArgumentException(QStringLiteral("Type mismatch: an array or a table cannot be taken as text."));
}

bool TCValue::ToBoolean() const
{
    switch (GetKind()) {
    case Kind::Boolean:
        return std::get<bool>(mData);
    case Kind::Integer:
        return std::get<qint64>(mData) != 0;
    case Kind::Double:
        // NaN compares unequal to zero and therefore converts to true.
        return std::get<double>(mData) != 0.0;
    case Kind::String: {
        const QString& s = std::get<QString>(mData);
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        break;
    }
    default:
        break;
    }
    throw InvalidArgumentException(QStringLiteral("Type mismatch: the value cannot be taken as a Boolean."));
}

qint64 TCValue::ToInteger() const
{
    switch (GetKind()) {
    case Kind::Integer:
        return std::get<qint64>(mData);
    case Kind::Double: {
        double d = std::get<double>(mData);
        // The bounds lie just inside the qint64 range of about 9.223e18, because casting a double
        // outside that range is undefined. The cast drops the fraction: 2.9 gives 2 and -2.9 gives
        // -2.
        if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18)
            return qint64(d);
        break;
    }
    case Kind::Boolean:
        return std::get<bool>(mData) ? 1 : 0;
    case Kind::String: {
        bool ok = false;
        qint64 v = std::get<QString>(mData).trimmed().toLongLong(&ok);
        if (ok)
            return v;
        break;
    }
    default:
        break;
    }
    throw InvalidArgumentException(QStringLiteral("Type mismatch: the value cannot be taken as an integer."));
}

qsizetype TCDictionary::IndexOf(const QString& key) const
{
    // Small tables are searched directly; a hash index is built only once
    // a table grows, which keeps the many small tables cheap.
    if (mEntries.size() <= kLinearLimit) {
        for (size_t i = 0; i < mEntries.size(); ++i)
            if (mEntries[i].first == key)
                return qsizetype(i);
        return -1;
    }
    // The index maps a key to its position in mEntries. The positions stay valid because entries
    // are only appended or replaced in place, never removed or reordered.
    auto it = mIndex.constFind(key);
    return it == mIndex.constEnd() ? -1 : *it;
}

// Clears the value whatever its kind: a string is dropped too, and the result is then null.
TCDictionaryPtr TCValue::TakeTable()
{
    TCDictionaryPtr p;
    if (IsTable())
        p = std::move(std::get<TCDictionaryPtr>(mData));
    mData = std::monostate();
    return p;
}

TCArrayPtr TCValue::TakeArray()
{
    TCArrayPtr p;
    if (IsArray())
        p = std::move(std::get<TCArrayPtr>(mData));
    mData = std::monostate();
    return p;
}

namespace {
// Empties v and queues its container only if this was the last owner. A container still shared
// elsewhere just loses one reference and keeps its contents.
void Harvest(TCValue& v, std::vector<TCDictionaryPtr>& tables, std::vector<TCArrayPtr>& arrays)
{
    if (v.IsTable()) {
        TCDictionaryPtr p = v.TakeTable();
        if (p && p.use_count() == 1)
            tables.push_back(std::move(p));
    } else if (v.IsArray()) {
        TCArrayPtr p = v.TakeArray();
        if (p && p.use_count() == 1)
            arrays.push_back(std::move(p));
    }
}
} // namespace

// Moves nested containers onto two work lists instead of letting their destructors nest, so stack
// use does not grow with the depth of the tables below.
TCDictionary::~TCDictionary()
{
    std::vector<TCDictionaryPtr> tables;
    std::vector<TCArrayPtr> arrays;
    for (auto& e : mEntries)
        Harvest(e.second, tables, arrays);
    while (!tables.empty() || !arrays.empty()) {
        if (!tables.empty()) {
            // The children of t are harvested before t goes out of scope, so its own destructor
            // finds only emptied values and ends at once.
            const TCDictionaryPtr t = std::move(tables.back());
            tables.pop_back();
            for (auto& e : t->mEntries)
                Harvest(e.second, tables, arrays);
        } else {
            const TCArrayPtr a = std::move(arrays.back());
            arrays.pop_back();
            for (TCValue& v : *a)
                Harvest(v, tables, arrays);
        }
    }
}

const TCValue* TCDictionary::Find(const QString& key) const
{
    const qsizetype i = IndexOf(key);
    return i < 0 ? nullptr : &mEntries[size_t(i)].second;
}

TCValue* TCDictionary::Find(const QString& key)
{
    const qsizetype i = IndexOf(key);
    return i < 0 ? nullptr : &mEntries[size_t(i)].second;
}

// Returns a copy, but a copied table or array value still points to the same shared container.
TCValue TCDictionary::Lookup(const QString& key, const TCValue& def) const
{
    const TCValue* v = Find(key);
    return v ? *v : def;
}

const TCValue& TCDictionary::Value(const QString& key) const
{
    const TCValue* v = Find(key);
    if (!v)
        throw Gearloft::OutOfBoundsException(QStringLiteral("Key not found: %1").arg(key));
    return *v;
}

// Appending may reallocate mEntries, so pointers from Find and references from Value must not be
// kept across a call that adds a key.
void TCDictionary::SetValue(const QString& key, TCValue value)
{
    const qsizetype i = IndexOf(key);
    if (i >= 0) {
        // Replacing keeps the key's position, so the index needs no change.
        mEntries[size_t(i)].second = std::move(value);
        return;
    }
    mEntries.emplace_back(key, std::move(value));
    // With a limit of 8, the ninth entry triggers indexing of all nine keys; from the tenth on,
    // each new key is added singly. Skipping either step would make IndexOf miss stored keys.
    if (mEntries.size() == kLinearLimit + 1) {
        mIndex.reserve(qsizetype(kLinearLimit) * 2);
        for (size_t j = 0; j < mEntries.size(); ++j)
            mIndex.insert(mEntries[j].first, qsizetype(j));
    } else if (mEntries.size() > kLinearLimit) {
        mIndex.insert(key, qsizetype(mEntries.size() - 1));
    }
}

QStringList TCDictionary::Keys() const
{
    QStringList keys;
    keys.reserve(qsizetype(mEntries.size()));
    for (const auto& e : mEntries)
        keys.append(e.first);
    return keys;
}

} // namespace TomlCodec
