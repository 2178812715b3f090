/*
 * Reads, edits and writes JSON trees whose nodes live in a shared Storage. Methods that need a
 * node fetch it through Data(), which turns a nil handle into an exception, and then work on that
 * node in place. Scalars hold their text as written, so Decode resolves escapes only on request
 * and Writer can put the text back almost unchanged. One Writer template serves both real output
 * and size counting, through different sinks. Edits that need room take it from Storage and point
 * the node at the new memory.
 */
#include "tools/json/JSONNode.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "tools/json/JsonByteWriter.h"
#include "tools/json/JsonStorage.h"
#include "tools/json/JsonUtf8.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using JsonDetail::MemberData;
using JsonDetail::NodeData;
using JsonDetail::Storage;

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for other characters, so Hex4 can tell a bad
// digit from a zero.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at p[i..i+3], or -1.
int Hex4(const char* p, qint64 n, qint64 i)
{
    // All four digits must lie inside the n bytes; i + 4 == n still passes, because the last byte
    // read is p[i + 3].
    if (i + 4 > n)
        return -1;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = HexValue(p[i + k]);
        if (d < 0)
            return -1;
        // Each step moves the earlier digits up by one hex place: 00e9 gives 0, 0, 14 and then 14
        // * 16 + 9 = 233.
        v = v * 16 + d;
    }
    return v;
}

// Resolves the escapes of a string's source text in one pass. Each branch moves i forward by at
// least one, so the loop also ends on malformed text.
QByteArray Decode(const char* p, qint64 n)
{
    QByteArray out;
    out.reserve(n);
    qint64 i = 0;
    while (i < n) {
        const char c = p[i];
        // A backslash that is the very last byte has nothing to escape and is copied as it is.
        if (c != '\\' || i + 1 >= n) {
            out.append(c);
            ++i;
            continue;
        }
        const char e = p[i + 1];
        switch (e) {
        case 'n': out.append('\n'); i += 2; continue;
        case 'r': out.append('\r'); i += 2; continue;
        case 't': out.append('\t'); i += 2; continue;
        case 'b': out.append('\b'); i += 2; continue;
        case 'f': out.append('\f'); i += 2; continue;
        case 'u': break;
        default:
            // Any other escaped byte stands for itself; a multi-byte character
            // after the backslash is copied whole by the following iterations.
            i += 1;
            out.append(p[i]);
            ++i;
            continue;
        }
        int u = Hex4(p, n, i + 2);
        if (u < 0) {
            // Not a complete \u escape (only from hand-made nodes): keep the letter.
            out.append('u');
            i += 2;
            continue;
        }
        char32_t cp = char32_t(u);
        i += 6;
        // A high surrogate counts only with a low one right behind it. If the second escape is
        // something else, i stays in front of it and the next round decodes it by itself.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && p[i] == '\\' && p[i + 1] == 'u') {
            const int w = Hex4(p, n, i + 2);
            if (w >= 0xDC00 && w <= 0xDFFF) {
                cp = 0x10000 + (cp - 0xD800) * 0x400 + char32_t(w - 0xDC00);
                i += 6;
            }
        }
        // A surrogate still without its partner has no valid UTF-8 form, so the replacement
        // character U+FFFD takes its place.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        JsonUtf8::AppendCodePoint(out, cp);
    }
    return out;
}

using Out = JsonDetail::ByteWriter;

using CountingSink = JsonDetail::ByteCounter;

// Writes key or string text that is already in escaped form, changing only raw LF, CR and TAB. The
// caller passes hasControl from the flags stored with the text, so unflagged text goes out as one
// block.
template <typename Sink>
void PutEscaped(Sink& out, const char* p, qint64 n, bool hasControl)
{
    if (!hasControl) {
        out.Put(p, n);
        return;
    }
    for (qint64 i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\n')
            out.Put("\\n", 2);
        else if (c == '\r')
            out.Put("\\r", 2);
        else if (c == '\t')
            out.Put("\\t", 2);
        else
            out.Put(c);
    }
}

// Case-insensitive ordering of keys as written; ASCII keys are folded in
// place, others go through QString's case folding.
bool KeyLess(const MemberData& a, const MemberData& b)
{
    const qint64 n = std::min(a.keyLen, b.keyLen);
    for (qint64 i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a.key[i]);
        unsigned char cb = static_cast<unsigned char>(b.key[i]);
        // The first byte outside ASCII in either key sends both whole keys to QString, since
        // single bytes are not enough to fold such letters.
        if (ca >= 0x80 || cb >= 0x80) {
            const QString sa = JsonUtf8::ToQString(a.key, a.keyLen);
            const QString sb = JsonUtf8::ToQString(b.key, b.keyLen);
            return sa.compare(sb, Qt::CaseInsensitive) < 0;
        }
        // Adding 32 turns an ASCII capital into its small letter: 'B' is 66 and becomes 98, which
        // is 'b'.
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb;
    }
    // The shared part is equal here, so the shorter key sorts first: "ab" comes before "ABC".
    return a.keyLen < b.keyLen;
}

// Returns child positions in writing order and leaves the node itself untouched. Arrays keep 0, 1,
// 2 and so on even with sortKeys, as their elements are not ordered by key.
std::vector<qint64> Order(const NodeData& node, bool sortKeys)
{
    std::vector<qint64> order(size_t(node.Count()));
    for (qint64 i = 0; i < node.Count(); ++i)
        order[size_t(i)] = i;
    if (sortKeys && node.kind == JSONNode::Object) {
        const MemberData* m = node.Members();
        // Stability matters for keys that compare equal, such as "Id" and "ID" or a repeated name:
        // they stay in document order.
        std::stable_sort(order.begin(), order.end(),
                         [m](qint64 x, qint64 y) { return KeyLess(m[x], m[y]); });
    }
    return order;
}

// Turns a tree into text without recursion: mFrames holds one entry per open container, so depth
// costs heap memory and not call stack. Begin starts a value; the loop in Write takes the
// innermost container one member further or closes it.
template <typename Sink>
class Writer {
public:
    Writer(Sink& out, QByteArrayView unit, bool sortKeys)
        : mOut(out), mUnit(unit), mSort(sortKeys)
    {
        // A unit of one repeated character, such as four spaces, lets Indent fill the whole run at
        // once. An empty unit has no first character to fill with, so it does not count as
        // uniform.
        mUniformUnit = !unit.isEmpty()
            && std::all_of(unit.begin(), unit.end(), [&](char c) { return c == unit.front(); });
    }

    void Write(const NodeData& root, qint64 baseDepth)
    {
        mBase = baseDepth;
        // A scalar or an empty container is finished by this call alone; no frame is pushed and
        // the loop below does not run.
        Begin(root);
        while (!mFrames.empty()) {
            Frame& f = mFrames.back();
            // Level of the innermost open container. With base 0 and only the root open this is 0
            // + 1 - 1 = 0: its members are indented by one level and its closing bracket by none.
            const qint64 depth = mBase + qint64(mFrames.size()) - 1;
            if (f.pos < f.node->size) {
                // An empty order list means document order; Begin fills it only for objects that
                // are to be sorted.
                const qint64 i = f.order.empty() ? f.pos : f.order[size_t(f.pos)];
                const MemberData& m = f.node->Members()[i];
                if (f.pos > 0)
                    mOut.Put(',');
                if (!mUnit.isEmpty()) {
                    mOut.Put('\n');
                    Indent(depth + 1);
                }
                if (f.node->kind == JSONNode::Object) {
                    mOut.Put('"');
                    PutEscaped(mOut, m.key, m.keyLen, m.value.keyFlags & JsonDetail::HasRawControl);
                    mOut.Put('"');
                    if (mUnit.isEmpty())
                        mOut.Put(':');
                    else
                        mOut.Put(": ", 2);
                }
                // The position must advance before Begin is called, because a push there can
                // reallocate mFrames and leave f dangling.
                ++f.pos;
                Begin(m.value);   // may push a frame; f is not used after this
            } else {
                if (!mUnit.isEmpty()) {
                    mOut.Put('\n');
                    Indent(depth);
                }
                mOut.Put(f.node->kind == JSONNode::Object ? '}' : ']');
                mFrames.pop_back();
            }
        }
    }

private:
    // The node pointer leads into the tree being written, so that tree must not change while Write
    // runs. pos is the next member to start.
    struct Frame {
        const NodeData* node;
        qint64 pos;
        std::vector<qint64> order;
    };

    void Begin(const NodeData& n)
    {
        switch (n.kind) {
        case JSONNode::Object:
        case JSONNode::Array:
            // An empty container is written whole and gets no frame; with one, the loop would put
            // a line break between its brackets when a unit is set.
            if (n.size == 0) {
                mOut.Put(n.kind == JSONNode::Object ? "{}" : "[]", 2);
                return;
            }
            mOut.Put(n.kind == JSONNode::Object ? '{' : '[');
            mFrames.push_back(Frame{&n, 0, {}});
            if (mSort && n.kind == JSONNode::Object)
                mFrames.back().order = Order(n, true);
            return;
        case JSONNode::String:
            mOut.Put('"');
            PutEscaped(mOut, n.Raw(), n.size, n.flags & JsonDetail::HasRawControl);
            mOut.Put('"');
            return;
        default:
            mOut.Put(n.Raw(), n.size);
            return;
        }
    }

    void Indent(qint64 levels)
    {
        if (mUniformUnit) {
            mOut.Fill(mUnit.front(), mUnit.size() * levels);
        } else {
            // A mixed unit, such as a space and a tab, has to be repeated as a whole, copy by
            // copy.
            for (qint64 k = 0; k < levels; ++k)
                mOut.Put(mUnit.data(), mUnit.size());
        }
    }

    Sink& mOut;
    QByteArrayView mUnit;
    bool mSort;
    bool mUniformUnit = false;
    qint64 mBase = 0;
    std::vector<Frame> mFrames;
};

// Deep copy of src (and everything below it) into storage st. Iterative, so
// deep hand-made trees cannot overflow the stack.
NodeData DeepCopy(Storage& st, const NodeData& src)
{
    // The struct copy takes over kind, size and flags, but its pointer still leads to the source's
    // memory until the loop replaces it.
    NodeData root = src;
    // These flags describe the key a value is stored under. The copy has no key yet; AddChild sets
    // them for the new one.
    root.keyFlags = 0;
    std::vector<NodeData*> pending{&root};
    while (!pending.empty()) {
        NodeData* n = pending.back();
        pending.pop_back();
        if (n->IsContainer()) {
            const MemberData* from = n->Members();
            // Capacity 0 marks an array without spare slots, the same state the parser leaves
            // behind.
            n->capacity = 0;
            if (n->size == 0) {
                n->ptr = nullptr;
                continue;
            }
            // The array gets its final size at once and does not move later, so pointers to its
            // values can wait in pending.
            auto* to = static_cast<MemberData*>(st.Allocate(sizeof(MemberData) * size_t(n->size)));
            for (qint64 i = 0; i < n->size; ++i) {
                // The member still refers to the old key and the old children. The key is replaced
                // on the next line, the value when its turn comes in pending.
                to[i] = from[i];
                to[i].key = st.CopyBytes(from[i].key, from[i].keyLen);
                pending.push_back(&to[i].value);
            }
            n->ptr = to;
        } else {
            n->ptr = st.CopyBytes(n->Raw(), n->size);
        }
    }
    return root;
}

} // namespace

JSONNode JSONNode::New()
{
    auto st = std::make_shared<Storage>();
    // The address is taken before st is moved from; reading st inside the call below could come
    // after the move.
    NodeData* root = &st->root;
    return JSONNode(std::move(st), root);
}

// The single gate to the node for the methods below. It is const yet returns a mutable node,
// because constness covers only the handle: an edit shows through other handles to the same node.
NodeData* JSONNode::Data() const
{
    if (!mNode)
        throw Gearloft::NilObjectException(QStringLiteral("The JSON node is nil."));
    return mNode;
}

JSONNode::Kinds JSONNode::Kind() const { return Kinds(Data()->kind); }

void JSONNode::SetKind(Kinds kind)
{
    NodeData* n = Data();
    if (kind < Object || kind > Null)
        throw Gearloft::InvalidArgumentException(QStringLiteral("Unknown JSON node kind."));
    const bool wasContainer = n->IsContainer();
    // Object is 0 and Array is 1, so this picks out exactly the two container kinds once the range
    // test above has passed.
    const bool container = kind <= Array;
    // Within one family the content stays: an object turned into an array keeps its children, and
    // a number turned into a string keeps its text.
    if (wasContainer != container) {
        // Containers have no Raw and scalars no children.
        n->ptr = nullptr;
        n->size = 0;
        n->capacity = 0;
        n->flags = 0;
    }
    n->kind = quint8(kind);
}

QString JSONNode::Raw() const
{
    const NodeData* n = Data();
    if (n->IsContainer())
        return QString();
    return JsonUtf8::ToQString(n->Raw(), n->size);
}

QByteArrayView JSONNode::RawUtf8() const
{
    const NodeData* n = Data();
    if (n->IsContainer())
        return QByteArrayView();
    return QByteArrayView(n->Raw(), n->size);
}

// The temporary byte array lives until the end of this statement, so the view stays valid during
// the call.
void JSONNode::SetRaw(const QString& raw) { SetRaw(QByteArrayView(raw.toUtf8())); }

void JSONNode::SetRaw(QByteArrayView utf8)
{
    NodeData* n = Data();
    if (n->IsContainer()) {
        // Empty text for a container is accepted and changes nothing, in line with RawUtf8 giving
        // an empty view for it.
        if (utf8.isEmpty())
            return;
        throw Gearloft::InvalidArgumentException(QStringLiteral("Objects and arrays have no raw text."));
    }
    n->ptr = mStorage->CopyBytes(utf8.data(), utf8.size());
    n->size = utf8.size();
    // The flags must follow the new bytes: decoding is skipped without HasBackslash, and control
    // characters are written raw without HasRawControl.
    n->flags = JsonDetail::FlagsOf(utf8.data(), utf8.size());
}

JSONNode JSONNode::ChildAt(qint64 index) const
{
    const NodeData* n = Data();
    if (index < 0 || index >= n->Count())
        throw Gearloft::OutOfBoundsException(QStringLiteral("Index %1 is out of bounds.").arg(index));
    // The new handle shares mStorage, so the child stays usable after the parent's handle is gone.
    return JSONNode(mStorage, &n->Members()[index].value);
}

JSONNode JSONNode::ChildByKey(const QString& key) const
{
    const NodeData* n = Data();
    if (n->kind != Object)
        return JSONNode();
    const QByteArray k = key.toUtf8();
    MemberData* m = n->Members();
    for (qint64 i = 0; i < n->size; ++i) {
        if (m[i].keyLen == k.size() && std::memcmp(m[i].key, k.constData(), size_t(k.size())) == 0)
            return JSONNode(mStorage, &m[i].value);
    }
    return JSONNode();
}

QString JSONNode::ChildKeyAt(qint64 index) const
{
    const QByteArrayView k = ChildKeyUtf8At(index);
    return JsonUtf8::ToQString(k.data(), k.size());
}

QByteArrayView JSONNode::ChildKeyUtf8At(qint64 index) const
{
    const NodeData* n = Data();
    if (index < 0 || index >= n->Count())
        throw Gearloft::OutOfBoundsException(QStringLiteral("Index %1 is out of bounds.").arg(index));
    const MemberData& m = n->Members()[index];
    return QByteArrayView(m.key, m.keyLen);
}

qint64 JSONNode::Count() const { return Data()->Count(); }

QString JSONNode::DecodedString() const
{
    const NodeData* n = Data();
    if (n->IsContainer())
        return QString();
    // Without a backslash there is nothing to resolve. Kinds other than String skip decoding even
    // if their text contains one.
    if (n->kind != String || !(n->flags & JsonDetail::HasBackslash))
        return JsonUtf8::ToQString(n->Raw(), n->size);
    return JsonUtf8::ToQString(Decode(n->Raw(), n->size));
}

QByteArray JSONNode::DecodedStringUtf8() const
{
    const NodeData* n = Data();
    if (n->IsContainer())
        return QByteArray();
    if (n->kind != String || !(n->flags & JsonDetail::HasBackslash))
        return QByteArray(n->Raw(), n->size);
    return Decode(n->Raw(), n->size);
}

void JSONNode::AddChild(const JSONNode& child, const QString& key)
{
    NodeData* n = Data();
    const NodeData* c = child.Data();
    if (!n->IsContainer())
        throw Gearloft::InvalidArgumentException(QStringLiteral("Only objects and arrays hold children."));
    // The parent keeps its own copy of the child, made before the parent's
    // member list grows (the child may be this very node).
    NodeData copy = DeepCopy(*mStorage, *c);
    const QByteArray k = key.toUtf8();
    // Capacity 0 stands for a list that is exactly full, so the size is used in its place.
    const qint64 capacity = n->capacity ? qint64(n->capacity) : n->size;
    if (n->size == capacity) {
        // An empty node goes to 4 slots; one parsed with 3 children counts as full at 3 and goes
        // to 6. The limit below keeps the result within the quint32 it is stored as.
        const qint64 grown = std::max<qint64>(4, capacity * 2);
        if (grown > qint64(std::numeric_limits<quint32>::max()))
            throw Gearloft::OutOfBoundsException(QStringLiteral("Too many children."));
        auto* members = static_cast<MemberData*>(mStorage->Allocate(sizeof(MemberData) * size_t(grown)));
        if (n->size)
            std::memcpy(members, n->Members(), sizeof(MemberData) * size_t(n->size));
        // From here on the children live in the new array; handles taken earlier still point into
        // the old one.
        n->ptr = members;
        n->capacity = quint32(grown);
    }
    MemberData& m = n->Members()[n->size];
    m.key = mStorage->CopyBytes(k.constData(), k.size());
    m.keyLen = k.size();
    m.value = copy;
    // This has to come after the assignment above, which overwrites the whole value and brings
    // keyFlags of 0 from DeepCopy.
    m.value.keyFlags = JsonDetail::FlagsOf(k.constData(), k.size());
    // Counting the child last means that an exception in a step above leaves the node with its
    // former children.
    ++n->size;
}

bool JSONNode::IsContainer() const { return Data()->IsContainer(); }

QString JSONNode::KindName(Kinds kind)
{
    switch (kind) {
    case Object: return QStringLiteral("object");
    case Array: return QStringLiteral("array");
    case String: return QStringLiteral("string");
    case Number: return QStringLiteral("number");
    case Boolean: return QStringLiteral("boolean");
    default: return QStringLiteral("null");
    }
}

QString JSONNode::KindName() const { return KindName(Kind()); }

QString JSONNode::ToJSON(const QString& unit, bool sortKeys) const
{
    return JsonUtf8::ToQString(ToJSONUtf8(unit.toUtf8(), sortKeys));
}

QByteArray JSONNode::ToJSONUtf8(QByteArrayView unit, bool sortKeys) const
{
    QByteArray out;
    WriteTo(out, unit, 0, sortKeys);
    return out;
}

// The depth affects only the lines after the first: the opening text gets no indent, so a caller
// can place it after text already in out.
void JSONNode::WriteTo(QByteArray& out, QByteArrayView unit, qint64 depth, bool sortKeys) const
{
    const NodeData* n = Data();
    Out sink(out);
    Writer<Out> w(sink, unit, sortKeys);
    w.Write(*n, depth);
}

qint64 JSONNode::JSONSize(QByteArrayView unit, qint64 limit) const
{
    const NodeData* n = Data();
    CountingSink sink(limit);
    // Key order does not change the size, so nothing is sorted.
    Writer<CountingSink> w(sink, unit, false);
    // The exception is a normal outcome here. It leaves the walk as soon as the limit is passed
    // and is turned into a return value.
    try {
        w.Write(*n, 0);
    } catch (const CountingSink::Exceeded&) {
        return limit + 1;
    }
    return sink.Size();
}

QString JSONNode::ValueSummary() const
{
    const NodeData* n = Data();
    switch (n->kind) {
    case Object:
        return QStringLiteral("{") + Gearloft::FormatCount(n->size)
            + (n->size == 1 ? QStringLiteral(" key}") : QStringLiteral(" keys}"));
    case Array:
        return QStringLiteral("[") + Gearloft::FormatCount(n->size)
            + (n->size == 1 ? QStringLiteral(" item]") : QStringLiteral(" items]"));
    case String: {
        // Only the first 200 code points are converted, however long the string.
        const qint64 cut = JsonUtf8::ByteIndexOfCodePoint(n->Raw(), n->size, 200);
        QString s = QStringLiteral("\"") + JsonUtf8::ToQString(n->Raw(), cut);
        // A cut short of the full size means that text was left out, which the ellipsis shows.
        if (cut < n->size)
            s += QChar(0x2026);
        return s + QStringLiteral("\"");
    }
    default:
        return JsonUtf8::ToQString(n->Raw(), n->size);
    }
}

QString JSONNode::EscapeControls(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\t')))
        return text;
    QString s = text;
    // The replacements cannot disturb one another, because they insert only a backslash and a
    // letter.
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return s;
}

// Uses the same Order function as Writer, so the positions agree with the written text.
QList<qint64> JSONNode::KeyOrder(bool sortKeys) const
{
    const NodeData* n = Data();
    const std::vector<qint64> order = Order(*n, sortKeys);
    return QList<qint64>(order.begin(), order.end());
}
