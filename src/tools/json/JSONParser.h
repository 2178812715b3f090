#pragma once
// The JSON reader: RFC 8259 over UTF-8 bytes, optionally lenient (comments,
// one trailing comma, raw control characters in strings). Keys, strings and
// numbers are kept exactly as written. Make a new reader for every text.
#include "tools/json/JSONNode.h"
#include "tools/json/JSONParseException.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "tools/json/JsonStorage.h"

class JSONParser {
public:
    // Values may stand inside at most this many containers.
    static constexpr qint64 MaxDepth = 500;

    bool Lenient() const { return mLenient; }
    void SetLenient(bool lenient) { mLenient = lenient; }

    // Parses one complete JSON text and returns its root; throws
    // JSONParseException at the first fault.
    JSONNode Parse(const QByteArray& utf8);
    JSONNode Parse(const QString& text);
    JSONNode Parse(const char* utf8) { return Parse(QByteArray(utf8)); }

private:
    [[noreturn]] void Fail(const QString& message) const;
    void CheckUTF8();
    void SkipWhitespace();
    // Most values follow their separator directly: test that before the loop.
    void SkipSpace()
    {
        if (mPos < mLen) {
            const unsigned char c = static_cast<unsigned char>(mData[mPos]);
            if (c > ' ' && c != '/')
                return;
        }
        SkipWhitespace();
    }
    int Peek() const { return mPos < mLen ? static_cast<unsigned char>(mData[mPos]) : -1; }
    void Expect(char byte, const char* message);
    bool MatchLiteral(const char* word, qint64 length);
    void ParseValue(qint64 depth, JsonDetail::NodeData& out);
    void ParseObject(qint64 depth, JsonDetail::NodeData& out);
    void ParseArray(qint64 depth, JsonDetail::NodeData& out);
    bool AfterElement(char close);
    void ParseStringRaw(const char*& start, qint64& length, quint8& flags);
    void ParseNumber(JsonDetail::NodeData& out);
    void CloseContainer(JsonDetail::NodeData& out, size_t stackStart);
    void Push(const JsonDetail::MemberData& member)
    {
        if (mStackSize == mStackCapacity)
            GrowStack();
        mStack[mStackSize++] = member;
    }
    void GrowStack();

    bool mLenient = false;
    std::shared_ptr<JsonDetail::Storage> mStorage;
    const char* mData = nullptr;
    qint64 mLen = 0;
    qint64 mPos = 0;
    // Members of the open containers, moved into the tree when each closes.
    std::unique_ptr<JsonDetail::MemberData[]> mStack;
    size_t mStackSize = 0;
    size_t mStackCapacity = 0;
};
