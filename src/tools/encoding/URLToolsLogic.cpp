/*
 * Turns the input into encoded, decoded or parsed text plus a status line, leaving the character
 * work to UrlCodec. Convert picks the branch by mode and treats a mode that is neither Encode nor
 * Decode as Parse. Encoded and parsed text passes through Bounded, which swaps an oversized output
 * for an error.
 */
#include "tools/encoding/URLToolsLogic.h"
#include "tools/encoding/UrlCodec.h"

namespace URLToolsLogic {

using EncodingLogic::Result;

namespace {

bool StartsWithWebScheme(QStringView lowered)
{
    return lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"))
           || lowered.startsWith(QLatin1String("ftp://"));
}

Result Bounded(QString output, QString status)
{
    Result r;
    if (output.size() > EncodingLogic::MaxOutputChars) {
        r.status = EncodingLogic::TooLargeMessage();
        r.isError = true;
        return r;
    }
    r.output = std::move(output);
    r.status = std::move(status);
    return r;
}

} // namespace

QString Sample()
{
    return QStringLiteral("https://user@example.com:8080/a/b%20c?q=gearloft&lang=en#top");
}

int ModeForReceivedText(QStringView text)
{
    const QString t = text.trimmed().toString().toLower();
    // The scheme test comes first because an address may hold escapes too: the sample contains
    // "%20" but should select Parse, not Decode. It matches lower-case prefixes, hence toLower
    // above.
    if (StartsWithWebScheme(t))
        return Parse;
    return UrlCodec::LooksEncoded(t) ? Decode : Encode;
}

Result Convert(QStringView input, int mode, bool fullUrl, bool plusAsSpace, const std::atomic<bool>* cancel)
{
    Result r;
    if (input.isEmpty()) {
        r.status = QStringLiteral("Enter a URL or some text.");
        return r;
    }
    if (mode == Encode) {
        // Each byte can become three characters, so the output is bounded.
        return Bounded(UrlCodec::PercentEncode(input, fullUrl, cancel), QStringLiteral("Encoded."));
    }
    if (mode == Decode) {
        QString decoded;
        const QString error = UrlCodec::PercentDecode(input, plusAsSpace, decoded, cancel);
        if (!error.isEmpty()) {
            r.status = error;
            r.isError = true;
            return r;
        }
        r.output = std::move(decoded);
        r.status = QStringLiteral("Decoded.");
        return r;
    }
    // ParseURL takes no cancel flag, so this is the last point where the branch can stop.
    EncodingLogic::CheckCancel(cancel);
    return Bounded(UrlCodec::ParseURL(input.trimmed()), QStringLiteral("Parsed."));
}

} // namespace URLToolsLogic
