/*
 * Takes a text apart for display: Analyze decodes it once, updating counters, a set of seen code
 * points and the state of the current line and word, and has CharRow build the first table rows on
 * the way. The counters become labelled statistics only after the loop, followed by the hint and
 * status. ListAsText turns headers and rows of either table into plain text. No state outlives a
 * call.
 */
#include "tools/text/StringInspection.h"
#include "common/Format.h"
#include "textutil/HtmlEntities.h"
#include "textutil/UnicodeUtil.h"

using Gearloft::FormatCount;
using UnicodeUtil::CharCategory;

namespace StringInspection {

QStringList SummaryHeaders()
{
    return {QStringLiteral("Statistic"), QStringLiteral("Value")};
}

QStringList CharsHeaders()
{
    return {QStringLiteral("#"),      QStringLiteral("Char"),     QStringLiteral("Code point"),
            QStringLiteral("Decimal"), QStringLiteral("UTF-8"),   QStringLiteral("UTF-16"),
            QStringLiteral("Category"), QStringLiteral("Name / HTML entity")};
}

QString EmptyPrompt()
{
    return QStringLiteral("Type or paste some text to inspect it.");
}

QStringList CharRow(qsizetype index, char32_t cp)
{
    QString name = UnicodeUtil::Name(cp);
    // ASCII characters show their name alone. Above 127 an entity, if there is one, follows the
    // name after three spaces, or fills the cell when the name is empty.
    if (cp > 127) {
        const QString entity = HtmlEntities::EntityFor(cp);
        if (!entity.isEmpty()) {
            if (!name.isEmpty())
                name += QStringLiteral("   ");
            name += QLatin1Char('&') + entity + QLatin1Char(';');
        }
    }
    // The cells must stay in the order of CharsHeaders, which titles them by position.
    return {QString::number(index + 1), UnicodeUtil::DisplayChar(cp), UnicodeUtil::UCode(cp),
            QString::number(quint32(cp)), UnicodeUtil::UTF8Hex(cp), UnicodeUtil::UTF16Hex(cp),
            UnicodeUtil::Category(cp), name};
}

Result Analyze(const QString& text, const std::atomic<bool>* cancel)
{
    Result r;
    qint64 n = 0, utf8 = 0, utf16 = 0, nonAscii = 0, tabs = 0, lf = 0, crlf = 0, cr = 0;
    // Indexed by the numeric value of CharCategory, so a category numbered 8 or higher would write
    // past the end.
    qint64 cat[8] = {};
    // One bit per possible code point: 139 KB whatever the text's size.
    std::vector<quint64> seen((0x110000 + 63) / 64, 0);
    qint64 distinct = 0;
    qint64 words = 0;
    bool inWord = false;
    qint64 lineLen = 0, longest = 0, trailing = 0;
    char32_t lastInLine = 0;
    char32_t prev = 0;
    char32_t first = 0;

    // Closes the current line for the statistics and resets its state; it must run once per line
    // ending, and once more for the last line.
    auto endLine = [&]() {
        longest = std::max(longest, lineLen);
        if (lineLen > 0 && (lastInLine == ' ' || lastInLine == '\t'))
            ++trailing;
        lineLen = 0;
        lastInLine = 0;
    };

    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        // Polled at code point 0 and then every 65,536. A cancelled run keeps the rows made so far
        // but has no statistics, and codePoints stays 0.
        if (cancel && (n & 0xFFFF) == 0 && cancel->load(std::memory_order_relaxed)) {
            r.cancelled = true;
            return r;
        }
        // Moves i past the code point, one or two units, which is why the loop header has no
        // increment.
        const char32_t cp = UnicodeUtil::NextCodePoint(text, i);
        if (n == 0)
            first = cp;
        if (r.rows.size() < size_t(MaxRows))
            r.rows.push_back(CharRow(qsizetype(n), cp));
        ++n;
        // The upper bits pick the word and the low six the bit: U+00E9 is 233, so word 3, bit 41.
        quint64& bits = seen[cp >> 6];
        const quint64 mask = quint64(1) << (cp & 63);
        if (!(bits & mask)) {
            bits |= mask;
            ++distinct;
        }
        // Sizes follow from the code point's range: U+20AC adds one UTF-16 unit and three UTF-8
        // bytes, U+1F44B two units and four bytes.
        utf16 += cp >= 0x10000 ? 2 : 1;
        utf8 += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (cp > 127)
            ++nonAscii;
        if (cp == '\t')
            ++tabs;
        cat[int(UnicodeUtil::CategoryOf(cp))]++;

        if (cp == '\r') {
            // i already points after the CR, so this looks ahead without consuming the LF, which
            // still gets its own row and counts as a character.
            const bool pair = i < size && text[i] == u'\n';
            if (pair)
                ++crlf;
            else
                ++cr;
            endLine();
        } else if (cp == '\n') {
            // An LF right after a CR was counted with it as CRLF; counting it again would add a
            // line. CR LF LF gives one CRLF and one LF.
            if (prev != '\r') {
                ++lf;
                endLine();
            }
        } else {
            ++lineLen;
            lastInLine = cp;
        }
        // Only these four characters separate words, so text joined by a no-break space counts as
        // one word.
        const bool sep = cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r';
        if (!sep && !inWord)
            ++words;
        inWord = !sep;
        prev = cp;
    }
    const qint64 endings = lf + crlf + cr;
    // The last line has no ending to close it. If the text ends with a line break, this closes an
    // empty line and changes nothing.
    if (n > 0)
        endLine();

    auto add = [&](const char* label, const QString& value) { r.stats.push_back({QString::fromUtf8(label), value}); };
    auto c = [&](CharCategory k) { return cat[int(k)]; };
    add("Characters (code points)", FormatCount(n));
    add("UTF-8 bytes", FormatCount(utf8));
    add("UTF-16 code units", FormatCount(utf16));
    // A final line break opens one more, empty line: "a" followed by LF counts as 2.
    add("Lines", FormatCount(n == 0 ? 0 : endings + 1));
    add("Words", FormatCount(words));
    add("Unique characters", FormatCount(distinct));
    add("Letters", FormatCount(c(CharCategory::Letter)));
    add("Digits", FormatCount(c(CharCategory::Digit)));
    add("Whitespace", FormatCount(c(CharCategory::Whitespace)) + QStringLiteral("  (") + FormatCount(tabs) + QStringLiteral(" tabs)"));
    add("Punctuation", FormatCount(c(CharCategory::Punctuation)));
    add("Symbols (including emoji)", FormatCount(c(CharCategory::Symbol)));
    add("Combining marks", FormatCount(c(CharCategory::Mark)));
    add("Non-ASCII characters", FormatCount(nonAscii));
    add("Control characters", FormatCount(c(CharCategory::Control)));
    add("Invisible / formatting characters", FormatCount(c(CharCategory::Invisible)));
    QString endingsText = QStringLiteral("LF ") + FormatCount(lf) + QStringLiteral(",  CRLF ") + FormatCount(crlf)
        + QStringLiteral(",  CR ") + FormatCount(cr);
    // Each comparison adds 0 or 1, so the sum is the number of kinds of ending present, not of
    // endings.
    if ((lf > 0) + (crlf > 0) + (cr > 0) >= 2)
        endingsText += QStringLiteral("   (mixed)");
    add("Line endings", endingsText);
    add("Longest line", FormatCount(longest) + QStringLiteral(" characters"));
    add("Lines with trailing spaces", FormatCount(trailing));
    add("Starts with a byte order mark", n > 0 && first == 0xFEFF ? QStringLiteral("Yes") : QStringLiteral("No"));

    r.codePoints = n;
    if (n > MaxRows)
        r.hint = QStringLiteral("Showing the first ") + FormatCount(MaxRows) + QStringLiteral(" of ") + FormatCount(n)
            + QStringLiteral(" characters. Categories are approximate.");
    else
        r.hint = QStringLiteral("Categories are approximate.");

    const qint64 hidden = c(CharCategory::Control) + c(CharCategory::Invisible);
    if (text.isEmpty()) {
        // Text with nothing hidden leaves the status empty.
        r.status = EmptyPrompt();
    } else if (hidden > 0) {
        r.status = FormatCount(hidden) + QStringLiteral(" invisible or control character(s) found. See the Characters tab.");
        r.statusIsError = true;
    }
    return r;
}

QString ListAsText(const QStringList& headers, const std::vector<QStringList>& rows)
{
    QString out = headers.join(QLatin1Char('\t'));
    for (const QStringList& row : rows) {
        out += QLatin1Char('\n');
        out += row.join(QLatin1Char('\t'));
    }
    return out;
}

// Exercises the statistics: three LF and one CRLF make the endings mixed, over five lines, one of
// them with trailing spaces. The wave goes through CharFromCode because U+1F44B does not fit in
// one QChar.
QString Sample()
{
    QString s;
    s += QStringLiteral("Caf") + QChar(0x00E9) + QStringLiteral(" vs Cafe") + QChar(0x0301)
        + QStringLiteral(" (same look, different characters)\n");
    s += QStringLiteral("Zero") + QChar(0x200B) + QStringLiteral("width") + QChar(0x200B) + QStringLiteral("space,")
        + QChar(0x00A0) + QStringLiteral("non-breaking") + QChar(0x00A0) + QStringLiteral("space,") + QChar(0x0009)
        + QStringLiteral("a tab\n");
    s += QStringLiteral("Smart ") + QChar(0x201C) + QStringLiteral("quotes") + QChar(0x201D)
        + QStringLiteral(" and an em dash ") + QChar(0x2014) + QStringLiteral(" plus ") + QChar(0x20AC)
        + QStringLiteral("5 and a wave ") + UnicodeUtil::CharFromCode(0x1F44B) + QStringLiteral("   \n");
    s += QStringLiteral("Windows line ending next\r\n");
    s += QStringLiteral("The end");
    return s;
}

} // namespace StringInspection
