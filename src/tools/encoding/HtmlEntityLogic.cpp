#include "tools/encoding/HtmlEntityLogic.h"
#include "textutil/HtmlEntities.h"

namespace HtmlEntityLogic {

using EncodingLogic::CheckCancel;
using EncodingLogic::Result;

namespace {

// Encoding works code point by code point, so pieces cut between code
// points encode on their own.
bool EncodeInPieces(QStringView text, int style, QString& out, const std::atomic<bool>* cancel)
{
    qsizetype start = 0;
    while (start < text.size()) {
        CheckCancel(cancel);
        const qsizetype end = EncodingLogic::ChunkEnd(text, start);
        out.append(HtmlEntities::Encode(text.mid(start, end - start), style));
        if (out.size() > EncodingLogic::MaxOutputChars)
            return false;
        start = end;
    }
    return true;
}

// A reference holds no "&", so one that starts before an "&" ends before
// it: cutting in front of an "&" never splits a reference.
void DecodeInPieces(QStringView text, QString& out, const std::atomic<bool>* cancel)
{
    qsizetype start = 0;
    while (start < text.size()) {
        CheckCancel(cancel);
        qsizetype end = EncodingLogic::ChunkEnd(text, start);
        if (end < text.size()) {
            // Without an "&" after start the piece holds at most one reference,
            // at its start, and that is far shorter than a piece.
            const qsizetype amp = text.lastIndexOf(u'&', end - 1);
            if (amp > start)
                end = amp;
        }
        out.append(HtmlEntities::Decode(text.mid(start, end - start)));
        start = end;
    }
}

} // namespace

QStringList StyleRows()
{
    return {QStringLiteral("Special characters only (amp, lt, gt, quotes)"),
            QStringLiteral("Non-ASCII as names (e.g. eacute)"), QStringLiteral("Non-ASCII as decimal numbers"),
            QStringLiteral("Non-ASCII as hex numbers")};
}

QString Sample()
{
    return QStringLiteral("<p class=\"note\">Caf\u00E9 & cr\u00E8me br\u00FBl\u00E9e costs \u20AC5 \u2014 \u00A9 2026</p>");
}

int ModeForReceivedText(QStringView text)
{
    return HtmlEntities::LooksEncoded(text) ? Decode : Encode;
}

Result Convert(QStringView input, int mode, int style, const std::atomic<bool>* cancel)
{
    Result r;
    if (mode == Encode) {
        if (!EncodeInPieces(input, style, r.output, cancel)) {
            r.output.clear();
            r.status = EncodingLogic::TooLargeMessage();
            r.isError = true;
            return r;
        }
    } else {
        DecodeInPieces(input, r.output, cancel);
    }
    r.status = input.isEmpty() ? QStringLiteral("Type or paste some text.") : EncodingLogic::CountsStatus(input, r.output);
    return r;
}

} // namespace HtmlEntityLogic
