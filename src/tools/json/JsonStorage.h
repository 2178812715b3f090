#pragma once
// Internal storage of a JSON tree. A parsed document keeps its UTF-8 source
// and slices every key and scalar out of it; nodes live in an arena that is
// released in one go, so deep or huge trees never tear down recursively.
#include <QByteArray>
#include <QtGlobal>
#include <cstring>
#include <memory>
#include <vector>

namespace JsonDetail {

enum NodeFlags : quint8 {
    HasBackslash = 1,   // Raw holds an escape sequence
    HasRawControl = 2,  // Raw holds a raw LF, CR or TAB (lenient input only)
};

struct MemberData;

struct NodeData {
    const void* ptr = nullptr;   // scalar: Raw bytes; container: MemberData array
    qint64 size = 0;             // scalar: Raw byte length; container: child count
    quint32 capacity = 0;        // allocated members (0: exactly size, from the reader)
    quint8 kind = 5;             // JSONNode::Kinds
    quint8 flags = 0;            // NodeFlags of Raw
    quint8 keyFlags = 0;         // NodeFlags of the key, when this is a member's value

    const char* Raw() const { return static_cast<const char*>(ptr); }
    MemberData* Members() const { return static_cast<MemberData*>(const_cast<void*>(ptr)); }
    bool IsContainer() const { return kind <= 1; }
    qint64 Count() const { return IsContainer() ? size : 0; }
};

struct MemberData {
    const char* key = nullptr;
    qint64 keyLen = 0;
    NodeData value;
};

inline quint8 FlagsOf(const char* p, qint64 n)
{
    quint8 f = 0;
    for (qint64 i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\\')
            f |= HasBackslash;
        else if (c == '\n' || c == '\r' || c == '\t')
            f |= HasRawControl;
    }
    return f;
}

class Storage {
public:
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    void* Allocate(size_t bytes)
    {
        bytes = (bytes + 7) & ~size_t(7);
        if (bytes > kBlock / 4) {
            // Big requests get a block of their own; the current block stays in use.
            mBlocks.emplace_back(new char[bytes]);
            return mBlocks.back().get();
        }
        if (bytes > mLeft) {
            mBlocks.emplace_back(new char[kBlock]);
            mNext = mBlocks.back().get();
            mLeft = kBlock;
        }
        char* p = mNext;
        mNext += bytes;
        mLeft -= bytes;
        return p;
    }

    const char* CopyBytes(const char* data, qint64 n)
    {
        if (n <= 0)
            return "";
        char* p = static_cast<char*>(Allocate(size_t(n)));
        std::memcpy(p, data, size_t(n));
        return p;
    }

    QByteArray source;   // bytes the slices point into
    NodeData root;

private:
    static constexpr size_t kBlock = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mNext = nullptr;
    size_t mLeft = 0;
};

} // namespace JsonDetail
