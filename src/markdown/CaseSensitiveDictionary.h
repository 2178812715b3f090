#pragma once
// A dictionary from variant keys to variant values. String keys compare
// without regard to case unless the dictionary is made case-sensitive, in
// which case they compare exactly (code unit by code unit). Other keys
// (integers, numbers, Booleans) compare by value and are never case-folded.
#include "common/Exceptions.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace DozevazaDed {

GEARLOFT_EXCEPTION(KeyNotFoundException, Gearloft::RuntimeException)

struct DictionaryEntry {
    QVariant Key;
    QVariant Value;
};

using Pair = std::pair<QVariant, QVariant>;

class CaseSensitiveDictionaryIterator;

class CaseSensitiveDictionary {
public:
    // The flag is fixed for the dictionary's life. Later pairs with an equal
    // key replace the value of earlier ones.
    explicit CaseSensitiveDictionary(bool caseSensitive, std::initializer_list<Pair> pairs = {});
    CaseSensitiveDictionary(bool caseSensitive, const std::vector<Pair>& pairs);

    bool CaseSensitive() const { return mCaseSensitive; }

    qsizetype Count() const { return static_cast<qsizetype>(mEntries.size()); }
    bool HasKey(const QVariant& key) const;
    // The value under key, or defaultValue when the key is missing.
    QVariant Lookup(const QVariant& key, const QVariant& defaultValue) const;
    // The value under key; throws KeyNotFoundException when it is missing.
    QVariant Value(const QVariant& key) const;
    // Adds the entry or replaces its value. A case-insensitive dictionary
    // keeps the key as first written.
    void SetValue(const QVariant& key, const QVariant& value);
    // Removes the entry; nothing happens when the key is missing.
    void Remove(const QVariant& key);
    void Clear();
    void RemoveAll() { Clear(); }

    // Keys in insertion order, exactly as the callers gave them.
    QVariant Key(qsizetype index) const; // throws OutOfBoundsException
    QVariantList Keys() const;
    QVariantList Values() const;

    CaseSensitiveDictionary Clone() const;
    // Same flag, same keys and equal values.
    bool EquivalentTo(const CaseSensitiveDictionary* other) const;

    CaseSensitiveDictionaryIterator Iterator() const;

    // Fast path for string keys (no QVariant wrapping); nullptr when missing.
    const QVariant* Find(const QString& key) const;

private:
    QString NormalisedKey(const QVariant& key) const;
    QString NormalisedKey(const QString& key) const;

    bool mCaseSensitive = false;
    std::vector<DictionaryEntry> mEntries;
    QHash<QString, qsizetype> mIndex; // normalised key -> index in mEntries
};

// Walks a snapshot of the keys taken when it was made; each value is read
// when its entry is handed out. The dictionary must outlive the iterator.
class CaseSensitiveDictionaryIterator {
public:
    explicit CaseSensitiveDictionaryIterator(const CaseSensitiveDictionary& owner);
    bool MoveNext() const { return mCurrent <= mKeysLastIndex; }
    // Advances and returns the entry; throws OutOfBoundsException past the
    // end and KeyNotFoundException for a key removed since the snapshot.
    DictionaryEntry Value();

private:
    const CaseSensitiveDictionary* mOwner;
    QVariantList mKeys;
    qsizetype mKeysLastIndex = -1;
    qsizetype mCurrent = 0;
};

} // namespace DozevazaDed
