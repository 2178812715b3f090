/*
 * Converts text to and from backslash-escaped form and supplies the option rows, captions and mode
 * choice around it. Convert sends escaping through EscapeInPieces, which splits large input at
 * ChunkEnd, and hands unescaping to the library in a single call. A raised cancel flag leaves
 * Convert as a Cancelled exception, not as a Result.
 */
#include "tools/encoding/BackslashEscapeLogic.h"
#include "textutil/BackslashEscape.h"

namespace BackslashEscapeLogic {

using EncodingLogic::CheckCancel;
using EncodingLogic::Result;

namespace {

// Escaping works code point by code point, so large texts are escaped in
// pieces (checking for cancel and the output bound between them) and the
// quotes of the target are put around the joined pieces once.
bool EscapeInPieces(QStringView text, int style, bool nonAscii, bool quotes, QString& out,
                    const std::atomic<bool>* cancel)
{
    if (text.size() <= EncodingLogic::ChunkChars) {
        out = BackslashEscape::Escape(text, style, nonAscii, quotes);
        return out.size() <= EncodingLogic::MaxOutputChars;
    }
    // Escaping an empty text shows what the target puts around it: a two-character result is taken
    // as the opening and closing quote.
    const QString empty = BackslashEscape::Escape(QStringView(), style, nonAscii, quotes);
    const bool wrapped = empty.size() == 2;
    if (wrapped)
        out.append(empty[0]);
    qsizetype start = 0;
    while (start < text.size()) {
        CheckCancel(cancel);
        const qsizetype end = EncodingLogic::ChunkEnd(text, start);
        QString piece = BackslashEscape::Escape(text.mid(start, end - start), style, nonAscii, quotes);
        // Each piece comes back with its own quotes, which must go or they would appear in the
        // middle of the joined text.
        if (wrapped && piece.size() >= 2 && piece.front() == empty[0] && piece.back() == empty[1])
            out.append(QStringView(piece).mid(1, piece.size() - 2));
        else
            out.append(piece);
        if (out.size() > EncodingLogic::MaxOutputChars)
            return false;
        start = end;
    }
    if (wrapped)
        out.append(empty[1]);
    return true;
}

} // namespace

QStringList StyleRows()
{
    // The position of a row is its style number, so NonAsciiEnabled and ClampStyle depend on this
    // order and count.
    return {QStringLiteral("JSON / JavaScript"), QStringLiteral("C / C++ / Java / C#"), QStringLiteral("Python"),
            QStringLiteral("Regular expression"), QStringLiteral("Shell (bash)"), QStringLiteral("SQL string")};
}

QString Sample()
{
    return QStringLiteral("He said \"hi\" and left.\nTab:\tcaf\u00E9 \U0001F44B  C:\\temp\\notes.txt");
}

int ClampStyle(qint64 stored)
{
    // Clamped before narrowing to int, so a huge stored value gives 5 and -3 gives 0.
    return int(stored < 0 ? 0 : stored > 5 ? 5 : stored);
}

bool NonAsciiEnabled(int mode, int style)
{
    return mode == Escape && style <= 2;
}

QString WrapCaption(int mode)
{
    return mode == Escape ? QStringLiteral("Add quotes") : QStringLiteral("Remove quotes");
}

int ModeForReceivedText(QStringView text, int currentMode)
{
    return BackslashEscape::LooksEscaped(text) ? int(Unescape) : currentMode;
}

Result Convert(QStringView input, int mode, int style, bool nonAscii, bool wrap, const std::atomic<bool>* cancel)
{
    Result r;
    if (mode == Escape) {
        if (!EscapeInPieces(input, style, nonAscii, wrap, r.output, cancel)) {
            // Drops the partial text, so an error carries only its message.
            r.output.clear();
            r.status = EncodingLogic::TooLargeMessage();
            r.isError = true;
            return r;
        }
    } else {
        CheckCancel(cancel);
        // Unescaping never makes a text longer.
        r.output = BackslashEscape::Unescape(input, style, wrap);
        CheckCancel(cancel);
    }
    // Tests the input, not the output, as escaping nothing can still give a pair of quotes.
    r.status = input.isEmpty() ? QStringLiteral("Type or paste some text.") : EncodingLogic::CountsStatus(input, r.output);
    return r;
}

} // namespace BackslashEscapeLogic
