/*
 * Turns clipboard content into the rows, texts and geometry that an inspector shows. A probe list,
 * made of built-in names plus those parsed from a setting, goes to Take, which checks it against a
 * QMimeData and fills a Snapshot; Rows and Signature then work from that Snapshot alone. The row
 * tag links the later steps: SelectionAfter finds it again in a newer list, and KindOf turns it
 * back into a kind and a format name. The functions keep no state between calls, so anything
 * remembered from one refresh to the next is the caller's to hold.
 */
#include "tools/system/ClipboardLogic.h"
#include "textutil/UnicodeUtil.h"
#include "common/Format.h"
#include "common/Utf8.h"
#include <QCryptographicHash>
#include <QMimeData>
#include <QStringDecoder>
#include <algorithm>

namespace ClipboardLogic {

namespace {

qint64 CodePoints(const QString& text)
{
    return UnicodeUtil::CodePointCount(text);
}

// "#,0.0": grouped thousands and exactly one decimal, rounded.
qint64 Utf8Length(const QString& text)
{
    // Sums the sizes without building a UTF-8 copy: for "é€" the result is 2 + 3 = 5.
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            // A surrogate pair is one code point of four bytes, so its low half is skipped;
            // visited on its own it would add three more. A surrogate without its partner falls to
            // the last branch and counts 3, the size of U+FFFD.
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// A plain substring test. Only the name is lowered, so the words must be given in lower case or
// they never match.
bool HasAnyWord(const QString& name, std::initializer_list<const char*> words)
{
    const QString lower = name.toLower();
    for (const char* w : words) {
        if (lower.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

} // namespace

QStringList BuiltInProbes()
{
    // Linux counterparts of the Windows names, in the same roles and order:
    // HTML, RTF, CSV, two URL forms, two file-name lists, PNG, JPEG, GIF,
    // the cut/copy mark, the portal's file transfer and Qt's own picture.
    return {
        QStringLiteral("text/html"),
        QStringLiteral("text/rtf"),
        QStringLiteral("text/csv"),
        QStringLiteral("text/uri-list"),
        QStringLiteral("text/x-moz-url"),
        QStringLiteral("x-special/gnome-copied-files"),
        QStringLiteral("application/x-kde4-urilist"),
        QStringLiteral("image/png"),
        QStringLiteral("image/jpeg"),
        QStringLiteral("image/gif"),
        QStringLiteral("application/x-kde-cutselection"),
        QStringLiteral("application/vnd.portal.filetransfer"),
        QStringLiteral("application/x-qt-image"),
    };
}

QStringList Probes(const QStringList& extras)
{
    return BuiltInProbes() + extras;
}

// For "a;; b;" the result is "a" and " b": only pieces of length zero go, so a blank stays part of
// its name.
QStringList ParseExtras(const QString& setting)
{
    QStringList names;
    for (const QString& piece : setting.split(QLatin1Char(';'))) {
        if (!piece.isEmpty())
            names << piece;
    }
    return names;
}

QString ExtraNameProblem(const QString& trimmedName)
{
    // The setting joins the names with ";", so one inside a name would split it.
    if (trimmedName.contains(QLatin1Char(';')))
        return QStringLiteral("A format name cannot contain \";\".");
    return {};
}

// Null data gives the default Snapshot, with no text, an invalid picture size and no raw formats,
// which Rows turns into an empty list.
Snapshot Take(const QMimeData* data, const QStringList& probes, bool readRaw)
{
    Snapshot s;
    if (!data)
        return s;
    s.hasText = data->hasText();
    if (s.hasText)
        s.text = data->text();
    for (const QString& name : probes) {
        if (name.isEmpty() || !data->hasFormat(name))
            continue;
        // Availability is tested by name alone. The bytes are fetched only on request, because
        // data() may have to transfer or convert the whole content.
        s.raw << RawFormat{name, readRaw ? data->data(name) : QByteArray()};
    }
    return s;
}

// The order is fixed: text, picture, then raw formats in probe order. Raw sizes come from the
// stored bytes, so they mean something only for a Snapshot taken with readRaw. The picture's size
// column stays blank, as its dimensions are already in the name.
QList<Row> Rows(const Snapshot& snapshot)
{
    QList<Row> rows;
    if (snapshot.hasText)
        rows << Row{QStringLiteral("Text (plain)"), FormatBytes(Utf8Length(snapshot.text)), QStringLiteral("text")};
    if (snapshot.picture.isValid())
        rows << Row{QStringLiteral("Picture (") + QString::number(snapshot.picture.width()) + QStringLiteral(" x ") +
                        QString::number(snapshot.picture.height()) + QLatin1Char(')'),
                    QString(), QStringLiteral("picture")};
    for (const RawFormat& r : snapshot.raw)
        rows << Row{r.name, FormatBytes(r.bytes.size()), QStringLiteral("raw:") + r.name};
    return rows;
}

// Two snapshots with equal signatures count as unchanged. A two-unit text gives "T4:" and its MD5
// in hex, a 640 x 480 picture gives "P640x480", and the parts are joined with "|". MD5 serves only
// as a short fingerprint here. The byte array wraps the text's own memory, so it must not outlive
// the snapshot.
QString Signature(const Snapshot& snapshot)
{
    QStringList parts;
    if (snapshot.hasText) {
        // The text as Qt hands it over (UTF-16): no conversion on every tick.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(snapshot.text.constData()),
                                                         snapshot.text.size() * qsizetype(sizeof(QChar)));
        parts << QLatin1Char('T') + QString::number(bytes.size()) + QLatin1Char(':') +
                     QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    if (snapshot.picture.isValid())
        parts << QLatin1Char('P') + QString::number(snapshot.picture.width()) + QLatin1Char('x') +
                     QString::number(snapshot.picture.height());
    // Raw formats add their names and not their bytes, so the signature is the same whether or not
    // the snapshot was taken with readRaw.
    for (const RawFormat& r : snapshot.raw)
        parts << r.name;
    return parts.join(QLatin1Char('|'));
}

// Works on tags rather than row numbers, because a format that appears or vanishes shifts the rows
// below it. An empty kept tag matches nothing and leaves row 0.
int SelectionAfter(const QList<Row>& rows, const QString& keptTag)
{
    if (rows.isEmpty())
        return -1;
    int chosen = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (!keptTag.isEmpty() && rows.at(i).tag.compare(keptTag, Qt::CaseInsensitive) == 0)
            chosen = i;
    }
    return chosen;
}

QString FoundStatus(int rowCount)
{
    return QString::number(rowCount) + (rowCount == 1 ? QStringLiteral(" format") : QStringLiteral(" formats")) +
           QStringLiteral(" found.");
}

QString EmptyStatus()
{
    return QStringLiteral("The clipboard is empty, or holds only formats this tool does not check for.");
}

QString PlainStatus(const QString& text)
{
    return QStringLiteral("The clipboard now holds only plain text (") + Gearloft::FormatCount(CodePoints(text)) +
           QStringLiteral(" characters).");
}

// Matches anywhere in the name, so "image/" accepts image types that are not listed by themselves.
// A name can pass this test and LooksLikeText too: "image/svg+xml" holds both "image/" and "xml",
// so a caller using both must decide which goes first.
bool LooksLikeImage(const QString& name)
{
    return HasAnyWord(name, {"png", "tiff", "jpeg", "jpg", "gif", "image/", "bmp", "jfif", "pict"});
}

bool LooksLikeText(const QString& name)
{
    return HasAnyWord(name, {"text", "rtf", "html", "xml", "url", "uri", "json", "csv", "plain", "string", "vcard",
                             "filename"});
}

// The reverse of the tags built in Rows. The name is written only for a raw tag; for the other
// kinds the caller's string keeps its old value.
TagKind KindOf(const QString& tag, QString* name)
{
    if (tag.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0)
        return TagKind::Text;
    if (tag.compare(QLatin1String("picture"), Qt::CaseInsensitive) == 0)
        return TagKind::Picture;
    if (tag.startsWith(QLatin1String("raw:"), Qt::CaseInsensitive)) {
        // Drops the four characters of "raw:" and keeps the rest with its case: "raw:text/html"
        // gives "text/html".
        if (name)
            *name = tag.mid(4);
        return TagKind::Raw;
    }
    return TagKind::Other;
}

QString DecodeText(const QString& name, const QByteArray& bytes)
{
    if (name.contains(QLatin1String("utf16"), Qt::CaseInsensitive)) {
        // The data is shown as it is, byte-order mark included.
        QStringDecoder decoder(QStringDecoder::Utf16LE,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    return Gearloft::TextFromUtf8(bytes);
}

// Describes the text in one sentence of counts, plus notes on whitespace and tabs. A line ending
// counts towards characters and bytes: "a\r\nb" is 4 characters, 4 bytes and 2 lines. A final line
// ending opens one more line, so "a\n" has 2.
QString TextFacts(const QString& text)
{
    // One pass: a clipboard text can be tens of megabytes.
    qint64 characters = 0;
    qint64 bytes = 0;
    qint64 endings = 0;
    bool lf = false;
    bool crlf = false;
    bool cr = false;
    bool tabs = false;
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        ++characters;
        if (c < 0x80) {
            ++bytes;
            if (c == u'\n') {
                lf = true;
                ++endings;
            } else if (c == u'\r') {
                ++endings;
                // CR followed by LF is a single ending, already counted above. Taking the LF here,
                // with its own byte and character, keeps the loop from reporting a separate LF and
                // a further line.
                if (i + 1 < n && p[i + 1] == u'\n') {
                    crlf = true;
                    ++bytes;
                    ++characters;
                    ++i;
                } else {
                    cr = true;
                }
            } else if (c == u'\t') {
                tabs = true;
            }
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            // Same sizes as in Utf8Length; the two must agree, or the row's size and these facts
            // would differ for one text. The pair was counted as one character at the top of the
            // loop.
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    // An empty text has no lines.
    const qint64 lines = text.isEmpty() ? 0 : endings + 1;
    // Mixed endings are listed in this fixed order, whatever their order in the text, for example
    // "LF + CRLF".
    QStringList kinds;
    if (lf)
        kinds << QStringLiteral("LF");
    if (crlf)
        kinds << QStringLiteral("CRLF");
    if (cr)
        kinds << QStringLiteral("CR");

    QString line = Gearloft::FormatCount(characters) + QStringLiteral(" characters, ") + Gearloft::FormatCount(bytes) +
                   QStringLiteral(" bytes, ") + Gearloft::FormatCount(lines) +
                   (lines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) + QStringLiteral(". Line endings: ") +
                   (kinds.isEmpty() ? QStringLiteral("none") : kinds.join(QStringLiteral(" + "))) + QLatin1Char('.');
    // The length test comes first because an empty text has no first or last unit to look at.
    if (n > 0 && (p[0].isSpace() || p[n - 1].isSpace()))
        line += QStringLiteral(" Has leading or trailing whitespace.");
    if (tabs)
        line += QStringLiteral(" Contains tabs.");
    return line;
}

// Each row holds a six-digit hex offset, 16 byte columns and the printable characters. Twenty
// bytes give rows 000000 and 000010, the second with four bytes and twelve blank cells.
QString HexDump(const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    // At most 4096 bytes, or 256 rows, are written out. For 5000 bytes the closing line reports
    // the other 904.
    const qsizetype shown = std::min<qsizetype>(bytes.size(), 4096);
    QStringList lines;
    for (qsizetype row = 0; row < shown; row += 16) {
        QString line = QStringLiteral("%1").arg(row, 6, 16, QLatin1Char('0')).toUpper() + QStringLiteral("  ");
        QString chars;
        for (int p = 0; p < 16; ++p) {
            if (row + p < shown) {
                // The cast to unsigned keeps both digit indexes within 0 to 15; a negative char
                // would shift to a negative index.
                const auto b = quint8(bytes.at(row + p));
                line += QLatin1Char(digits[b >> 4]);
                line += QLatin1Char(digits[b & 15]);
                line += QLatin1Char(' ');
                chars += (b >= 32 && b <= 126) ? QLatin1Char(char(b)) : QLatin1Char('.');
            } else {
                // A blank cell as wide as "FF ", so the character column of a short last row lines
                // up with the rows above.
                line += QStringLiteral("   ");
            }
        }
        lines << line + QLatin1Char(' ') + chars;
    }
    if (bytes.size() > shown)
        lines << QStringLiteral("... ") + Gearloft::FormatCount(bytes.size() - shown) + QStringLiteral(" more bytes not shown");
    return lines.join(QLatin1Char('\n'));
}

QString PictureInfo(const QSize& size)
{
    return QStringLiteral("Picture, ") + QString::number(size.width()) + QStringLiteral(" x ") +
           QString::number(size.height()) + QStringLiteral(" pixels.");
}

QString RawInfo(const QString& name, qint64 bytes)
{
    return name + QStringLiteral(": ") + Gearloft::FormatCount(bytes) + QStringLiteral(" bytes.");
}

// A picture tag decides the name by itself; isText matters only for the other tags.
QString SuggestedFileName(const QString& tag, bool isText)
{
    if (KindOf(tag) == TagKind::Picture)
        return QStringLiteral("clipboard.png");
    return isText ? QStringLiteral("clipboard.txt") : QStringLiteral("clipboard.bin");
}

QRectF PreviewRect(const QSizeF& canvas, const QSize& picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    // The smaller ratio makes both sides fit, and the 1.0 stops enlargement. An 800 x 400 picture
    // on a 400 x 300 canvas has ratios 0.5 and 0.75, so it is drawn 400 x 200 at (0, 50).
    const double scale = std::min({canvas.width() / picture.width(), canvas.height() / picture.height(), 1.0});
    const double w = std::trunc(picture.width() * scale);
    const double h = std::trunc(picture.height() * scale);
    return QRectF((canvas.width() - w) / 2.0, (canvas.height() - h) / 2.0, w, h);
}

} // namespace ClipboardLogic
