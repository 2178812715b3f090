#include "tools/encoding/Base64Logic.h"
#include "common/Format.h"
#include "textutil/UnicodeUtil.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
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

#ifdef __SSE2__
// Sixteen characters of either alphabet at s become twelve bytes at o (which
// has room for sixteen); false, with nothing written that counts, when any
// of them is something else.
inline bool DecodeSixteen(const char16_t* s, unsigned char* o)
{
    // The text is asked for 2 KiB ahead: on some machines the hardware
    // alone does not fetch it early enough, and decoding waits on memory.
    _mm_prefetch(reinterpret_cast<const char*>(s + 1024), _MM_HINT_T0);
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    // All ASCII, so the signed byte compares below see them as they are.
    const __m128i wide = _mm_and_si128(_mm_or_si128(lo, hi), _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) != 0xFFFF)
        return false;
    const __m128i c = _mm_packus_epi16(lo, hi);
    auto range = [&](char first, char last) {
        return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(char(first - 1))), _mm_cmplt_epi8(c, _mm_set1_epi8(char(last + 1))));
    };
    auto is = [&](char x) { return _mm_cmpeq_epi8(c, _mm_set1_epi8(x)); };
    const __m128i upper = range('A', 'Z'), lower = range('a', 'z'), digit = range('0', '9');
    const __m128i plus = _mm_or_si128(is('+'), is('-')), slash = _mm_or_si128(is('/'), is('_'));
    const __m128i valid = _mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, _mm_or_si128(plus, slash)));
    if (_mm_movemask_epi8(valid) != 0xFFFF)
        return false;
    // The value of each: the character plus an offset for its class.
    __m128i shift = _mm_and_si128(upper, _mm_set1_epi8(char(-'A')));
    shift = _mm_or_si128(shift, _mm_and_si128(lower, _mm_set1_epi8(char(26 - 'a'))));
    shift = _mm_or_si128(shift, _mm_and_si128(digit, _mm_set1_epi8(char(52 - '0'))));
    shift = _mm_or_si128(shift, _mm_and_si128(is('+'), _mm_set1_epi8(char(62 - '+'))));
    shift = _mm_or_si128(shift, _mm_and_si128(is('-'), _mm_set1_epi8(char(62 - '-'))));
    shift = _mm_or_si128(shift, _mm_and_si128(is('/'), _mm_set1_epi8(char(63 - '/'))));
    shift = _mm_or_si128(shift, _mm_and_si128(is('_'), _mm_set1_epi8(char(63 - '_'))));
    const __m128i v = _mm_add_epi8(c, shift);
    // Pairs of 6 bits to 12, pairs of 12 to 24: one group of three bytes in
    // each 32-bit lane, most significant first.
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00FF)), 6), _mm_srli_epi16(v, 8));
    const __m128i groups =
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(pairs, _mm_set1_epi32(0x0000FFFF)), 12), _mm_srli_epi32(pairs, 16));
    // Bytes of each group in writing order, then two groups per 64-bit
    // half: six bytes each, stored overlapping.
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i ordered = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(groups, 16), byte),
                                                      _mm_and_si128(groups, _mm_set1_epi32(0xFF00))),
                                         _mm_slli_epi32(_mm_and_si128(groups, byte), 16));
    const __m128i six = _mm_or_si128(_mm_and_si128(ordered, _mm_set1_epi64x(0x00FFFFFF)),
                                     _mm_slli_epi64(_mm_srli_epi64(ordered, 32), 24));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), six);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6), _mm_unpackhi_epi64(six, six));
    return true;
}
#endif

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

// Two output characters for each 12 bits of input, as the two UTF-16 units
// of one 32-bit value in memory order.
struct PairTable {
    quint32 v[4096];
    explicit PairTable(const char* alphabet)
    {
        for (unsigned x = 0; x < 4096; ++x) {
            const char16_t pair[2] = {char16_t(alphabet[x >> 6]), char16_t(alphabet[x & 63])};
            std::memcpy(&v[x], pair, sizeof pair);
        }
    }
};

const PairTable& Pairs(bool urlSafe)
{
    static const PairTable standard(kStandard);
    static const PairTable urlSafeTable(kUrlSafe);
    return urlSafe ? urlSafeTable : standard;
}

// Four characters for three ASCII units.
inline char16_t* PairQuad(char16_t* o, const PairTable& t, unsigned a, unsigned b, unsigned c)
{
    const unsigned v = (a << 16) | (b << 8) | c;
    const quint32 pairs[2] = {t.v[v >> 12], t.v[v & 0xFFF]};
    std::memcpy(o, pairs, sizeof pairs);
    return o + 4;
}

// The bytes of one piece stay in cache while they are turned into text.
constexpr qsizetype PieceChars = DecodePieceChars;

// One pass over the text: layout characters skipped, both alphabets read,
// trailing padding ignored, the first fault reported as before. The bytes go
// to sink piece by piece: sink(bytes, count, fresh, last) returns how many of
// them it used; the rest come back in front of the next piece (bytes before
// fresh are such leftovers). Returns the status of the first fault, or an
// empty string; total is the decoded byte count.
template <class Sink>
QString DecodeStream(QStringView text, const std::atomic<bool>* cancel, Sink&& sink, qint64& total)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    std::vector<unsigned char> buffer(size_t(PieceChars / 4 * 3 + 16));
    qsizetype held = 0; // bytes the sink left for later, at the front
    total = 0;
    quint32 acc = 0;
    int bits = 0;
    qint64 kept = 0;     // characters kept so far, "=" included
    qint64 digits = 0;   // alphabet characters
    qint64 firstPad = -1; // kept-index of the first "="
    qsizetype i = 0;
    qsizetype chunkEnd = 0;
    while (i < n) {
        if (i >= chunkEnd) {
            chunkEnd = EncodingLogic::ChunkEnd(text, i);
            CheckCancel(cancel);
        }
        const qsizetype end = std::min(chunkEnd, i + PieceChars);
        const size_t room = size_t(held + (end - i) / 4 * 3 + 16);
        if (buffer.size() < room)
            buffer.resize(room);
        unsigned char* const begin = buffer.data();
        unsigned char* o = begin + held;
        while (i < end) {
            if (bits == 0 && firstPad < 0) {
#ifdef __SSE2__
                // Sixteen digits in a row: twelve bytes at once.
                while (i + 16 <= end && DecodeSixteen(s + i, o)) {
                    o += 12;
                    kept += 16;
                    digits += 16;
                    i += 16;
                }
#endif
                // Eight digits in a row: six bytes at once.
                while (i + 8 <= end) {
                    const unsigned a = ClassOf(s[i]), b = ClassOf(s[i + 1]), c = ClassOf(s[i + 2]),
                                   d = ClassOf(s[i + 3]), e = ClassOf(s[i + 4]), f = ClassOf(s[i + 5]),
                                   g = ClassOf(s[i + 6]), h = ClassOf(s[i + 7]);
                    if ((a | b | c | d | e | f | g | h) >= 64)
                        break;
                    const quint64 v = (quint64(a) << 42) | (quint64(b) << 36) | (quint64(c) << 30) | (quint64(d) << 24)
                                      | (quint64(e) << 18) | (quint64(f) << 12) | (quint64(g) << 6) | quint64(h);
                    o[0] = (unsigned char)(v >> 40);
                    o[1] = (unsigned char)(v >> 32);
                    o[2] = (unsigned char)(v >> 24);
                    o[3] = (unsigned char)(v >> 16);
                    o[4] = (unsigned char)(v >> 8);
                    o[5] = (unsigned char)v;
                    o += 6;
                    kept += 8;
                    digits += 8;
                    i += 8;
                }
                if (i >= end)
                    break;
            }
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
            if (firstPad >= 0)
                return QStringLiteral("Not valid Base64: unexpected character '=' at position ") + FormatCount(firstPad + 1)
                       + QStringLiteral(".");
            if (v == Bad) {
                qsizetype k = i;
                const char32_t cp = UnicodeUtil::NextCodePoint(text, k);
                return QStringLiteral("Not valid Base64: unexpected character '") + UnicodeUtil::CharFromCode(cp)
                       + QStringLiteral("' at position ") + FormatCount(kept + 1) + QStringLiteral(".");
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
        const qsizetype count = o - begin;
        total += count - held;
        const qsizetype used = sink(begin, count, held, false);
        held = count - used;
        if (held > 0 && used > 0)
            memmove(begin, begin + used, size_t(held));
    }
    if (digits % 4 == 1)
        return QStringLiteral("Not valid Base64: the length is not valid.");
    sink(buffer.data(), held, held, true);
    return {};
}

// How much of a piece of bytes can be turned into text on its own: up to
// and including its last ASCII byte, which no UTF-8 sequence, well-formed
// or not, runs across. All of it when it is the last piece. Bytes before
// fresh were looked at before and hold no ASCII.
qsizetype TextCut(const unsigned char* bytes, qsizetype count, qsizetype fresh, bool last)
{
    if (last)
        return count;
    qsizetype cut = count;
    while (cut > fresh && bytes[cut - 1] >= 0x80)
        --cut;
    return cut > fresh ? cut : 0;
}

QStringDecoder TextDecoder()
{
    // A leading byte-order mark is kept as the character it is.
    return QStringDecoder(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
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
    const PairTable& pairs = Pairs(urlSafe);
    QString out(qsizetype(chars), Qt::Uninitialized);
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
            if (np == 0) {
                // ASCII, twelve units at a time while it lasts.
                while (i + 12 <= end) {
                    quint64 w[3];
                    std::memcpy(w, s + i, sizeof w);
                    if ((w[0] | w[1] | w[2]) & 0xFF80FF80FF80FF80ull)
                        break;
                    o = PairQuad(o, pairs, s[i], s[i + 1], s[i + 2]);
                    o = PairQuad(o, pairs, s[i + 3], s[i + 4], s[i + 5]);
                    o = PairQuad(o, pairs, s[i + 6], s[i + 7], s[i + 8]);
                    o = PairQuad(o, pairs, s[i + 9], s[i + 10], s[i + 11]);
                    i += 12;
                }
                if (i + 3 <= end && (s[i] | s[i + 1] | s[i + 2]) < 0x80) {
                    o = PairQuad(o, pairs, s[i], s[i + 1], s[i + 2]);
                    i += 3;
                    continue;
                }
                if (i >= end)
                    break;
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
    // The text is written straight into the result, piece by piece: it never
    // exists as a whole array of bytes. A byte gives at most one UTF-16 unit.
    // No huge-page advice (here or in encoding): on a busy machine a run
    // can stall while memory is compacted for them, costing more than the
    // small page faults they save.
    const qsizetype bound = text.size() / 4 * 3 + 8;
    QString out(bound, Qt::Uninitialized);
    QChar* w = out.data();
    QStringDecoder decoder = TextDecoder();
    auto toText = [&](const unsigned char* bytes, qsizetype count, qsizetype fresh, bool last) {
        const qsizetype cut = TextCut(bytes, count, fresh, last);
        if (cut > 0)
            w = decoder.appendToBuffer(w, QByteArrayView(bytes, cut));
        Q_ASSERT(w <= out.constData() + bound);
        return cut;
    };
    qint64 total = 0;
    const QString error = DecodeStream(text, cancel, toText, total);
    Result r;
    if (!error.isEmpty()) {
        r.status = error;
        r.isError = true;
        return r;
    }
    CheckCancel(cancel);
    out.truncate(w - out.constData());
    r.output = std::move(out);
    r.status = QStringLiteral("Decoded ") + FormatCount(total) + QStringLiteral(" bytes.");
    return r;
}

int ModeForReceivedText(QStringView text)
{
    QStringDecoder decoder = TextDecoder();
    QString scratch;
    bool text8 = true; // no control characters so far
    auto check = [&](const unsigned char* bytes, qsizetype count, qsizetype fresh, bool last) {
        const qsizetype cut = TextCut(bytes, count, fresh, last);
        for (qsizetype k = 0; k < cut && text8; ++k) {
            const unsigned char b = bytes[k];
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F)
                text8 = false;
        }
        if (text8 && cut > 0) {
            if (scratch.size() < cut + 1)
                scratch.resize(cut + 1);
            decoder.appendToBuffer(scratch.data(), QByteArrayView(bytes, cut));
        }
        return cut;
    };
    qint64 total = 0;
    if (!DecodeStream(text, nullptr, check, total).isEmpty() || total == 0)
        return Encode;
    return text8 && !decoder.hasError() ? Decode : Encode;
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
