#include "editor/control/FindText.h"
#include <QRegularExpression>

namespace SyntaxArea {

namespace {

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The compiled search of the latest call, reused while the text and the
// case option stay the same.
const QRegularExpression& SearchRegex(const QString& what, bool ignoreCase)
{
    thread_local QString lastWhat;
    thread_local bool lastIgnoreCase = false;
    thread_local QRegularExpression regex;
    if (what != lastWhat || ignoreCase != lastIgnoreCase || !regex.isValid() || regex.pattern().isEmpty()) {
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (ignoreCase)
            options |= QRegularExpression::CaseInsensitiveOption;
        regex = QRegularExpression(EscapeFindPattern(what), options);
        regex.optimize();
        lastWhat = what;
        lastIgnoreCase = ignoreCase;
    }
    return regex;
}

} // namespace

QString EscapeFindPattern(const QString& text)
{
    static const QString special = QStringLiteral("\\()[]{}?*+|^$.");
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

FindMatch FindLiteral(const GapBuffer& document, const QString& what, bool ignoreCase, qint64 start)
{
    FindMatch result;
    if (what.isEmpty())
        return result;
    const qint64 total = document.Length();
    start = std::max<qint64>(start, 0);
    if (start > total)
        return result;
    // UTF-16 copy of the document; code points map back by counting the
    // surrogate pairs before a position.
    QString subject = document.GetQString(0, start);
    const qsizetype from16 = subject.size();
    subject += document.GetQString(start, total - start);
    const QRegularExpression& regex = SearchRegex(what, ignoreCase);
    if (!regex.isValid())
        return result;
    const QRegularExpressionMatch m = regex.match(subject, from16);
    if (!m.hasMatch())
        return result;
    const qsizetype s16 = m.capturedStart(0);
    const qsizetype e16 = m.capturedEnd(0);
    if (subject.size() == total) { // no surrogate pairs: offsets agree
        result.Offset = s16;
        result.Length = e16 - s16;
        return result;
    }
    qint64 before = 0, inside = 0;
    for (qsizetype i = 0; i < e16; ++i) {
        if (IsLowSurrogate(subject.at(i).unicode()))
            continue;
        if (i < s16)
            ++before;
        else
            ++inside;
    }
    result.Offset = before;
    result.Length = inside;
    return result;
}

} // namespace SyntaxArea
