#pragma once
// Appends to a QByteArray through a raw pointer, growing it geometrically;
// the array gets its final size when the writer goes away. Much cheaper than
// QByteArray::append for the many small pieces of a JSON or CSV text.
#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace JsonDetail {

class ByteWriter {
public:
    explicit ByteWriter(QByteArray& target) : mTarget(target), mUsed(target.size()) {}
    ~ByteWriter() { Finish(); }
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    char* Reserve(qsizetype n)
    {
        if (mUsed + n > mTarget.size()) {
            // Room reserved by the caller (an exact size found beforehand) is
            // used whole before the array grows on its own.
            qsizetype want = std::max<qsizetype>(mTarget.size() * 2, mUsed + n);
            if (mUsed + n <= mTarget.capacity())
                want = mTarget.capacity();
            mTarget.resize(std::max<qsizetype>(want, 4096));
        }
        return mTarget.data() + mUsed;
    }
    void Put(char c) { *Reserve(1) = c; ++mUsed; }
    void Put(const char* p, qsizetype n)
    {
        if (n <= 0)
            return;
        std::memcpy(Reserve(n), p, size_t(n));
        mUsed += n;
    }
    void Put(QByteArrayView v) { Put(v.data(), v.size()); }
    void Fill(char c, qsizetype n)
    {
        if (n <= 0)
            return;
        std::memset(Reserve(n), c, size_t(n));
        mUsed += n;
    }
    void PutCodePoint(char32_t cp)
    {
        char* p = Reserve(4);
        if (cp < 0x80) {
            p[0] = char(cp);
            mUsed += 1;
        } else if (cp < 0x800) {
            p[0] = char(0xC0 | (cp >> 6));
            p[1] = char(0x80 | (cp & 0x3F));
            mUsed += 2;
        } else if (cp < 0x10000) {
            p[0] = char(0xE0 | (cp >> 12));
            p[1] = char(0x80 | ((cp >> 6) & 0x3F));
            p[2] = char(0x80 | (cp & 0x3F));
            mUsed += 3;
        } else {
            p[0] = char(0xF0 | (cp >> 18));
            p[1] = char(0x80 | ((cp >> 12) & 0x3F));
            p[2] = char(0x80 | ((cp >> 6) & 0x3F));
            p[3] = char(0x80 | (cp & 0x3F));
            mUsed += 4;
        }
    }
    qsizetype Size() const { return mUsed; }
    // Gives the array its final size; nothing may be written afterwards.
    void Finish()
    {
        if (!mFinished)
            mTarget.resize(mUsed);
        mFinished = true;
    }

private:
    QByteArray& mTarget;
    qsizetype mUsed;
    bool mFinished = false;
};

// Counts what a writer would append, without storing it: the same Put and
// Fill calls as ByteWriter. Throws Exceeded once the count passes the limit,
// so a text that is too large is never walked whole.
class ByteCounter {
public:
    struct Exceeded {};
    explicit ByteCounter(qint64 limit) : mLimit(limit) {}
    void Put(char) { Add(1); }
    void Put(const char*, qsizetype n) { Add(n); }
    void Put(QByteArrayView v) { Add(v.size()); }
    void Fill(char, qsizetype n) { Add(n); }
    void PutCodePoint(char32_t cp) { Add(cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4); }
    qint64 Size() const { return mSize; }

private:
    void Add(qint64 n)
    {
        if (n > 0)
            mSize += n;
        if (mSize > mLimit)
            throw Exceeded{};
    }
    qint64 mLimit;
    qint64 mSize = 0;
};

} // namespace JsonDetail
