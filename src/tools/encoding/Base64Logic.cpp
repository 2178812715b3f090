#include "tools/encoding/Base64Logic.h"
#include "common/Format.h"
#include "textutil/UnicodeUtil.h"

#include <QByteArray>

namespace Base64Logic {

using EncodingLogic::CheckCancel;
using EncodingLogic::Result;
using Gearloft::FormatCount;

namespace {

constexpr qsizetype EncodeChunkBytes = 3 * (1 << 20); // a multiple of 3: pieces join without padding

inline bool InAlphabet(char16_t u)
{
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

} // namespace

QString Sample()
{
    return QStringLiteral("Hello from Gearloft!");
}

Result EncodeText(QStringView text, bool urlSafe, const std::atomic<bool>* cancel)
{
    const QByteArray bytes = text.toUtf8();
    CheckCancel(cancel);
    const QByteArray::Base64Options options =
        urlSafe ? (QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) : QByteArray::Base64Encoding;
    QByteArray encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (qsizetype p = 0; p < bytes.size(); p += EncodeChunkBytes) {
        CheckCancel(cancel);
        encoded.append(QByteArray::fromRawData(bytes.constData() + p, qMin(EncodeChunkBytes, bytes.size() - p))
                           .toBase64(options));
    }
    Result r;
    if (encoded.size() > EncodingLogic::MaxOutputChars) {
        r.status = EncodingLogic::TooLargeMessage();
        r.isError = true;
        return r;
    }
    r.output = QString::fromLatin1(encoded);
    r.status = QStringLiteral("Encoded ") + FormatCount(bytes.size()) + QStringLiteral(" bytes to ")
               + FormatCount(r.output.size()) + QStringLiteral(" characters.");
    return r;
}

Result DecodeText(QStringView text, const std::atomic<bool>* cancel)
{
    // Layout characters go, both alphabets become the standard one.
    QByteArray clean;
    clean.reserve(text.size());
    qsizetype firstBad = -1; // UTF-16 index in text of the first character outside the alphabet
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype end = EncodingLogic::ChunkEnd(text, i);
        CheckCancel(cancel);
        for (; i < end; ++i) {
            const char16_t u = text[i].unicode();
            if (u == ' ' || u == '\t' || u == '\n' || u == '\r')
                continue;
            if (u == '-') {
                clean.append('+');
            } else if (u == '_') {
                clean.append('/');
            } else if (InAlphabet(u) || u == '=') {
                clean.append(char(u));
            } else {
                firstBad = i;
                break;
            }
        }
        if (firstBad >= 0)
            break;
    }
    // Trailing padding is dropped and restored; an "=" before anything else is bad.
    qsizetype len = clean.size();
    if (firstBad < 0) {
        while (len > 0 && clean[len - 1] == '=')
            --len;
    }
    const qsizetype eq = clean.indexOf('=');
    Result r;
    if (eq >= 0 && eq < len) {
        r.status = QStringLiteral("Not valid Base64: unexpected character '=' at position ") + FormatCount(eq + 1)
                   + QStringLiteral(".");
        r.isError = true;
        return r;
    }
    if (firstBad >= 0) {
        // Everything kept so far was ASCII, one position each.
        qsizetype k = firstBad;
        const char32_t cp = UnicodeUtil::NextCodePoint(text, k);
        r.status = QStringLiteral("Not valid Base64: unexpected character '") + UnicodeUtil::CharFromCode(cp)
                   + QStringLiteral("' at position ") + FormatCount(clean.size() + 1) + QStringLiteral(".");
        r.isError = true;
        return r;
    }
    clean.truncate(len);
    if (len % 4 == 1) {
        r.status = QStringLiteral("Not valid Base64: the length is not valid.");
        r.isError = true;
        return r;
    }
    while (clean.size() % 4 != 0)
        clean.append('=');
    CheckCancel(cancel);
    const QByteArray bytes = QByteArray::fromBase64(clean);
    CheckCancel(cancel);
    r.output = QString::fromUtf8(bytes);
    r.status = QStringLiteral("Decoded ") + FormatCount(bytes.size()) + QStringLiteral(" bytes.");
    return r;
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
