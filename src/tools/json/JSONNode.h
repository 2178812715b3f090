#pragma once
// One JSON value as an ordered tree. Scalars keep their source text exactly
// (string escapes undecoded, number text untouched), so writing a tree back
// changes only white space and, on request, the order of object members.
//
// JSONNode is a cheap handle: copies refer to the same node, and a handle to
// any subtree keeps the storage it lives in alive. A default-constructed
// handle is nil; every operation on a nil handle throws NilObjectException.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>

namespace JsonDetail {
class Storage;
struct NodeData;
struct Access;
}

class JSONNode {
public:
    enum Kinds : qint64 { Object = 0, Array = 1, String = 2, Number = 3, Boolean = 4, Null = 5 };

    JSONNode() = default;

    // A new node of its own: kind null, empty Raw, no children.
    static JSONNode New();

    bool IsNil() const { return mNode == nullptr; }
    explicit operator bool() const { return mNode != nullptr; }
    // Same node (not equal content).
    bool SameNode(const JSONNode& other) const { return mNode == other.mNode; }

    Kinds Kind() const;
    // Switching between a container and a scalar kind drops the children or Raw.
    void SetKind(Kinds kind);

    // Source text of a scalar; empty for objects and arrays.
    QString Raw() const;
    QByteArrayView RawUtf8() const;   // valid while a handle to the tree exists
    // Scalars only (InvalidArgumentException for a container, unless empty).
    void SetRaw(const QString& raw);
    void SetRaw(QByteArrayView utf8);

    // Children in document order. An index outside 0..Count()-1 throws
    // OutOfBoundsException.
    JSONNode ChildAt(qint64 index) const;
    // The first member whose key equals key byte for byte (escapes as
    // written); nil when there is none or this is not an object.
    JSONNode ChildByKey(const QString& key) const;
    QString ChildKeyAt(qint64 index) const;
    QByteArrayView ChildKeyUtf8At(qint64 index) const;
    qint64 Count() const;
    // A string's value with its escapes resolved; Raw for other kinds.
    QString DecodedString() const;
    QByteArray DecodedStringUtf8() const;
    // Appends a copy of child (taken now, so later changes to child do not
    // show here) with key: a member name as written, or empty for an array
    // element. Only objects and arrays take children (else
    // InvalidArgumentException). Handles to this node's former children stay
    // valid but may no longer see later changes.
    void AddChild(const JSONNode& child, const QString& key);
    bool IsContainer() const;
    QString KindName() const;
    // JSON text; an empty unit writes the compact form, any other unit one
    // copy per level with LF line breaks.
    QString ToJSON(const QString& unit, bool sortKeys) const;
    QByteArray ToJSONUtf8(QByteArrayView unit, bool sortKeys) const;
    QString ValueSummary() const;

    // LF, CR and TAB as \n, \r and \t; everything else unchanged.
    static QString EscapeControls(const QString& text);
    // Order in which the children are written: document order, or (objects
    // with sortKeys) keys ascending, ignoring case, equal keys in document order.
    QList<qint64> KeyOrder(bool sortKeys) const;
    // Bytes ToJSONUtf8(unit, ...) would give, found without writing them;
    // limit + 1 as soon as the count passes limit.
    qint64 JSONSize(QByteArrayView unit, qint64 limit) const;
    // Appends this node's JSON text (UTF-8) to out.
    void WriteTo(QByteArray& out, QByteArrayView unit, qint64 depth, bool sortKeys) const;

    static QString KindName(Kinds kind);

private:
    friend class JSONParser;
    friend struct JsonDetail::Access;
    JSONNode(std::shared_ptr<JsonDetail::Storage> storage, JsonDetail::NodeData* node)
        : mStorage(std::move(storage)), mNode(node) {}
    JsonDetail::NodeData* Data() const;

    std::shared_ptr<JsonDetail::Storage> mStorage;
    JsonDetail::NodeData* mNode = nullptr;
};
