#include "tools/encoding/Base64Logic.h"
#include "common/Memory.h"
#include "common/Format.h"
#include "textutil/UnicodeUtil.h"

#include <QByteArray>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#endif

namespace Base64Logic {

using EncodingLogic::CheckCancel;
using EncodingLogic::Result;
using Gearloft::FormatCount;

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Decoding classes of ASCII: 0..63 a digit of either alphabet, then these.
constexpr unsigned char Pad = 64, Layout = 65, Bad = 255;

struct DecodeTable {
    unsigned char v[128];
    constexpr DecodeTable() : v{}
    {
        for (unsigned char& c : v)
            c = Bad;
        for (int i = 0; i < 64; ++i)
            v[int(kStandard[i])] = (unsigned char)i;
        v[int('-')] = 62;
        v[int('_')] = 63;
        v[int('=')] = Pad;
        v[int(' ')] = v[int('\t')] = v[int('\n')] = v[int('\r')] = Layout;
    }
};
constexpr DecodeTable kDecode;

inline unsigned char ClassOf(char16_t u)
{
    return u < 128 ? kDecode.v[u] : Bad;
}

inline bool IsHigh(char16_t u) { return (u & 0xFC00) == 0xD800; }
inline bool IsLow(char16_t u) { return (u & 0xFC00) == 0xDC00; }

// UTF-8 length of text as QString::toUtf8 writes it (a lone surrogate is one '?').
qint64 Utf8Length(QStringView text)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qint64 bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (IsHigh(u) && i + 1 < n && IsLow(s[i + 1])) {
            bytes += 4;
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            bytes += 1;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

inline char16_t* Quad(char16_t* o, const char* alphabet, unsigned a, unsigned b, unsigned c)
{
    const unsigned v = (a << 16) | (b << 8) | c;
    o[0] = char16_t(alphabet[v >> 18]);
    o[1] = char16_t(alphabet[(v >> 12) & 63]);
    o[2] = char16_t(alphabet[(v >> 6) & 63]);
    o[3] = char16_t(alphabet[v & 63]);
    return o + 4;
}

// Decoded bytes, or the status of the first fault.
struct Decoded {
    QByteArray bytes;
    QString error;
};

// One pass over the text: layout characters skipped, both alphabets read,
// trailing padding ignored, the first fault reported as before.
Decoded DecodeBytes(QStringView text, const std::atomic<bool>* cancel)
{
    Decoded d;
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    d.bytes.resize(n / 4 * 3 + 3);
    Gearloft::AdviseHugePages(d.bytes.data(), d.bytes.size());
    unsigned char* const begin = reinterpret_cast<unsigned char*>(d.bytes.data());
    unsigned char* o = begin;
    quint32 acc = 0;
    int bits = 0;
    qint64 kept = 0;     // characters kept so far, "=" included
    qint64 digits = 0;   // alphabet characters
    qint64 firstPad = -1; // kept-index of the first "="
    auto padError = [&] {
        d.error = QStringLiteral("Not valid Base64: unexpected character '=' at position ") + FormatCount(firstPad + 1)
                  + QStringLiteral(".");
    };
    qsizetype i = 0;
    while (i < n) {
        const qsizetype end = EncodingLogic::ChunkEnd(text, i);
        CheckCancel(cancel);
        while (i < end) {
            // Four digits in a row: three bytes at once.
            if (i + 4 <= end && firstPad < 0) {
                const unsigned a = ClassOf(s[i]), b = ClassOf(s[i + 1]), c = ClassOf(s[i + 2]), e = ClassOf(s[i + 3]);
                if ((a | b | c | e) < 64) {
                    acc = (acc << 24) | (a << 18) | (b << 12) | (c << 6) | e;
                    bits += 24;
                    o[0] = (unsigned char)(acc >> (bits - 8));
                    o[1] = (unsigned char)(acc >> (bits - 16));
                    o[2] = (unsigned char)(acc >> (bits - 24));
                    o += 3;
                    bits -= 24;
                    acc &= (1u << bits) - 1;
                    kept += 4;
                    digits += 4;
                    i += 4;
                    continue;
                }
            }
            const unsigned v = ClassOf(s[i]);
            if (v == Layout) {
                ++i;
                continue;
            }
            if (v == Pad) {
                if (firstPad < 0)
                    firstPad = kept;
                ++kept;
                ++i;
                continue;
            }
            // Anything after an "=" other than more of them is that "="'s fault.
            if (firstPad >= 0) {
                padError();
                return d;
            }
            if (v == Bad) {
                qsizetype k = i;
                const char32_t cp = UnicodeUtil::NextCodePoint(text, k);
                d.error = QStringLiteral("Not valid Base64: unexpected character '") + UnicodeUtil::CharFromCode(cp)
                          + QStringLiteral("' at position ") + FormatCount(kept + 1) + QStringLiteral(".");
                return d;
            }
            acc = (acc << 6) | v;
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                *o++ = (unsigned char)(acc >> bits);
                acc &= (1u << bits) - 1;
            }
            ++kept;
            ++digits;
            ++i;
        }
    }
    if (digits % 4 == 1) {
        d.error = QStringLiteral("Not valid Base64: the length is not valid.");
        return d;
    }
    d.bytes.truncate(o - begin);
    return d;
}

// Bytes as text, a leading byte-order mark kept as the character it is.
QString TextOf(const QByteArray& bytes, bool* valid = nullptr)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    Gearloft::AdviseHugePages(text.data(), text.size() * qsizetype(sizeof(QChar)));
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    if (valid)
        *valid = !decoder.hasError();
    return text;
}

} // namespace

QString Sample()
{
    return QStringLiteral("Hello from Gearloft!");
}

Result EncodeText(QStringView text, bool urlSafe, const std::atomic<bool>* cancel)
{
    // The UTF-8 bytes are made and encoded in the same pass; only their
    // count is taken first, so the output is sized once and bounded before
    // it is built.
    const qint64 bytes = Utf8Length(text);
    const qint64 chars = urlSafe ? (bytes * 4 + 2) / 3 : (bytes + 2) / 3 * 4;
    Result r;
    if (chars > EncodingLogic::MaxOutputChars) {
        r.status = EncodingLogic::TooLargeMessage();
        r.isError = true;
        return r;
    }
    const char* const alphabet = urlSafe ? kUrlSafe : kStandard;
    QString out(qsizetype(chars), Qt::Uninitialized);
    Gearloft::AdviseHugePages(out.data(), out.size() * qsizetype(sizeof(QChar)));
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    unsigned char pending[8]; // bytes of a group not yet written (fewer than 3 between characters)
    int np = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype end = EncodingLogic::ChunkEnd(text, i);
        CheckCancel(cancel);
        while (i < end) {
            if (np == 0 && i + 3 <= end && (s[i] | s[i + 1] | s[i + 2]) < 0x80) {
                o = Quad(o, alphabet, s[i], s[i + 1], s[i + 2]);
                i += 3;
                continue;
            }
            const char16_t u = s[i++];
            if (u < 0x80) {
                pending[np++] = (unsigned char)u;
            } else if (u < 0x800) {
                pending[np++] = (unsigned char)(0xC0 | (u >> 6));
                pending[np++] = (unsigned char)(0x80 | (u & 0x3F));
            } else if (IsHigh(u) && i < n && IsLow(s[i])) {
                const char32_t cp = (char32_t(u - 0xD800) << 10) + (s[i++] - 0xDC00) + 0x10000;
                pending[np++] = (unsigned char)(0xF0 | (cp >> 18));
                pending[np++] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
                pending[np++] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
                pending[np++] = (unsigned char)(0x80 | (cp & 0x3F));
            } else if (IsHigh(u) || IsLow(u)) {
                pending[np++] = '?';
            } else {
                pending[np++] = (unsigned char)(0xE0 | (u >> 12));
                pending[np++] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
                pending[np++] = (unsigned char)(0x80 | (u & 0x3F));
            }
            int at = 0;
            for (; np - at >= 3; at += 3)
                o = Quad(o, alphabet, pending[at], pending[at + 1], pending[at + 2]);
            for (int k = at; k < np; ++k)
                pending[k - at] = pending[k];
            np -= at;
        }
    }
    if (np > 0) {
        char16_t last[4];
        Quad(last, alphabet, pending[0], np > 1 ? pending[1] : 0, 0);
        const int keep = np + 1;
        for (int k = 0; k < keep; ++k)
            *o++ = last[k];
        if (!urlSafe) {
            for (int k = keep; k < 4; ++k)
                *o++ = u'=';
        }
    }
    Q_ASSERT(o == reinterpret_cast<char16_t*>(out.data()) + out.size());
    r.output = std::move(out);
    r.status = QStringLiteral("Encoded ") + FormatCount(bytes) + QStringLiteral(" bytes to ")
               + FormatCount(r.output.size()) + QStringLiteral(" characters.");
    return r;
}

Result DecodeText(QStringView text, const std::atomic<bool>* cancel)
{
    Decoded d = DecodeBytes(text, cancel);
    Result r;
    if (!d.error.isEmpty()) {
        r.status = d.error;
        r.isError = true;
        return r;
    }
    CheckCancel(cancel);
    r.output = TextOf(d.bytes);
    r.status = QStringLiteral("Decoded ") + FormatCount(d.bytes.size()) + QStringLiteral(" bytes.");
    return r;
}

int ModeForReceivedText(QStringView text)
{
    const Decoded d = DecodeBytes(text, nullptr);
    if (!d.error.isEmpty() || d.bytes.isEmpty())
        return Encode;
    bool valid = false;
    TextOf(d.bytes, &valid);
    if (!valid)
        return Encode;
    for (const char c : d.bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F)
            return Encode;
    }
    return Decode;
}

Result Convert(QStringView input, int mode, bool urlSafe, const std::atomic<bool>* cancel)
{
    if (input.isEmpty()) {
        Result r;
        r.status = QStringLiteral("Type or paste some text to ")
                   + (mode == Encode ? QStringLiteral("encode.") : QStringLiteral("decode."));
        return r;
    }
    return mode == Encode ? EncodeText(input, urlSafe, cancel) : DecodeText(input, cancel);
}

} // namespace Base64Logic
