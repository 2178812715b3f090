/*
 * Stores entries in a vector in insertion order and finds them through a hash from a normalised
 * text key to the vector position. NormalisedKey alone decides which keys are equal, so lookups,
 * changes and comparison all go through it. SetValue and Remove must keep the vector and the hash
 * in step: each entry has exactly one hash item holding its position. The iterator copies the keys
 * but reads values from the live dictionary.
 */
#include "markdown/CaseSensitiveDictionary.h"

namespace DozevazaDed {

CaseSensitiveDictionary::CaseSensitiveDictionary(bool caseSensitive, std::initializer_list<Pair> pairs)
    : mCaseSensitive(caseSensitive) {
    for (const Pair& p : pairs)
        SetValue(p.first, p.second);
}

CaseSensitiveDictionary::CaseSensitiveDictionary(bool caseSensitive, const std::vector<Pair>& pairs)
    : mCaseSensitive(caseSensitive) {
    mEntries.reserve(pairs.size());
    mIndex.reserve(static_cast<qsizetype>(pairs.size()));
    for (const Pair& p : pairs)
        SetValue(p.first, p.second);
}

QString CaseSensitiveDictionary::NormalisedKey(const QString& key) const {
    // The type tag keeps the string "5" apart from the integer 5.
    return QLatin1Char('s') + (mCaseSensitive ? key : key.toCaseFolded());
}

// The leading letter stands for a group of types: an int 5 and a long long 5 both give "i5", while
// an unsigned 5 gives "u5" and a double 5 gives "d5", so these are three different keys.
QString CaseSensitiveDictionary::NormalisedKey(const QVariant& key) const {
    const int type = key.metaType().id();
    switch (type) {
    case QMetaType::QString:
        return NormalisedKey(key.toString());
    case QMetaType::Bool:
        return key.toBool() ? QStringLiteral("b1") : QStringLiteral("b0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QLatin1Char('i') + QString::number(key.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QLatin1Char('u') + QString::number(key.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits tell any two different finite doubles apart.
        return QLatin1Char('d') + QString::number(key.toDouble(), 'g', 17);
    default:
        if (!key.isValid())
            return QStringLiteral("n");
        // The type id keeps values of different types apart when their text is the same.
        return QLatin1Char('o') + QString::number(type) + QLatin1Char(':') + key.toString();
    }
}

// The pointer leads into mEntries, so adding or removing an entry can invalidate it.
const QVariant* CaseSensitiveDictionary::Find(const QString& key) const {
    auto it = mIndex.constFind(NormalisedKey(key));
    return it == mIndex.constEnd() ? nullptr : &mEntries[static_cast<std::size_t>(*it)].Value;
}

bool CaseSensitiveDictionary::HasKey(const QVariant& key) const {
    return mIndex.contains(NormalisedKey(key));
}

QVariant CaseSensitiveDictionary::Lookup(const QVariant& key, const QVariant& defaultValue) const {
    auto it = mIndex.constFind(NormalisedKey(key));
    return it == mIndex.constEnd() ? defaultValue : mEntries[static_cast<std::size_t>(*it)].Value;
}

QVariant CaseSensitiveDictionary::Value(const QVariant& key) const {
    auto it = mIndex.constFind(NormalisedKey(key));
    if (it == mIndex.constEnd())
        throw KeyNotFoundException(QStringLiteral("The key was not found: ") + key.toString());
    return mEntries[static_cast<std::size_t>(*it)].Value;
}

void CaseSensitiveDictionary::SetValue(const QVariant& key, const QVariant& value) {
    const QString n = NormalisedKey(key);
    auto it = mIndex.constFind(n);
    if (it != mIndex.constEnd()) {
        mEntries[static_cast<std::size_t>(*it)].Value = value;
        return;
    }
    // The size before push_back is the position the new entry is about to take.
    mIndex.insert(n, static_cast<qsizetype>(mEntries.size()));
    mEntries.push_back({key, value});
}

void CaseSensitiveDictionary::Remove(const QVariant& key) {
    auto it = mIndex.find(NormalisedKey(key));
    if (it == mIndex.end())
        return;
    // The position is copied first because erasing the hash item invalidates the iterator.
    const qsizetype index = *it;
    mIndex.erase(it);
    mEntries.erase(mEntries.begin() + index);
    // Entries behind the removed one have moved down by one: with a, b, c at 0, 1, 2, removing b
    // turns c's position from 2 into 1. This makes removal linear in the number of entries.
    for (auto j = mIndex.begin(); j != mIndex.end(); ++j)
        if (*j > index)
            --*j;
}

void CaseSensitiveDictionary::Clear() {
    mEntries.clear();
    mIndex.clear();
}

QVariant CaseSensitiveDictionary::Key(qsizetype index) const {
    if (index < 0 || index >= Count())
        throw Gearloft::OutOfBoundsException(QStringLiteral("Index %1 is out of bounds.").arg(index));
    return mEntries[static_cast<std::size_t>(index)].Key;
}

QVariantList CaseSensitiveDictionary::Keys() const {
    QVariantList keys;
    keys.reserve(Count());
    for (const DictionaryEntry& e : mEntries)
        keys.append(e.Key);
    return keys;
}

QVariantList CaseSensitiveDictionary::Values() const {
    QVariantList values;
    values.reserve(Count());
    for (const DictionaryEntry& e : mEntries)
        values.append(e.Value);
    return values;
}

CaseSensitiveDictionary CaseSensitiveDictionary::Clone() const {
    CaseSensitiveDictionary copy(mCaseSensitive);
    // The keys are already distinct under the same flag, so the copy gets the same count and
    // order.
    for (const DictionaryEntry& e : mEntries)
        copy.SetValue(e.Key, e.Value);
    return copy;
}

bool CaseSensitiveDictionary::EquivalentTo(const CaseSensitiveDictionary* other) const {
    if (!other || other->Count() != Count() || other->mCaseSensitive != mCaseSensitive)
        return false;
    // Order does not matter. With equal counts and distinct keys, finding each key of this side in
    // the other proves that the key sets match.
    for (const DictionaryEntry& e : mEntries) {
        auto it = other->mIndex.constFind(other->NormalisedKey(e.Key));
        if (it == other->mIndex.constEnd())
            return false;
        if (other->mEntries[static_cast<std::size_t>(*it)].Value != e.Value)
            return false;
    }
    return true;
}

CaseSensitiveDictionaryIterator CaseSensitiveDictionary::Iterator() const {
    return CaseSensitiveDictionaryIterator(*this);
}

// An empty dictionary gives a last index of -1, so MoveNext is false from the start.
CaseSensitiveDictionaryIterator::CaseSensitiveDictionaryIterator(const CaseSensitiveDictionary& owner)
    : mOwner(&owner), mKeys(owner.Keys()), mKeysLastIndex(mKeys.size() - 1) {}

DictionaryEntry CaseSensitiveDictionaryIterator::Value() {
    if (mCurrent > mKeysLastIndex)
        throw Gearloft::OutOfBoundsException(QStringLiteral("The iterator has no more entries."));
    // Advanced before the lookup, so that if the key was removed and Value throws, the next call
    // goes on with the following key.
    ++mCurrent;
    DictionaryEntry entry;
    entry.Key = mKeys[mCurrent - 1];
    entry.Value = mOwner->Value(entry.Key);
    return entry;
}

} // namespace DozevazaDed
