/*
 * Checks the pure functions that turn clipboard contents into rows, status lines, previews and
 * file names, with no window and no real clipboard involved. Data runs from probe names through
 * Take into a Snapshot, and from there into Rows for the list, Signature for noticing change and
 * SelectionAfter for keeping the user's place. The remaining functions format one chosen entry.
 * Most tests walk a table of inputs and expected results and stream the input into the failure
 * message, so a new rule usually needs just one more table row. Expected strings are exact, down
 * to spaces, commas and full stops.
 */
#include "tools/system/ClipboardLogic.h"
#include <QCryptographicHash>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace ClipboardLogic;

// Units step by 1024 and stop at MB, so 5368709120 bytes reads as 5,120.0 MB and not as 5 GB. The
// unit is picked before rounding: 1048575 is still below 1048576, so it stays in KB although
// 1023.999 rounds up to 1,024.0. Plain bytes carry no decimal.
TEST(ClipboardLogic, FormatBytes)
{
    const struct {
        qint64 n;
        const char* text;
    } cases[] = {
        {0, "0 B"}, {512, "512 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"},
        {1048575, "1,024.0 KB"}, {1048576, "1.0 MB"}, {5368709120LL, "5,120.0 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatBytes(c.n), QString::fromUtf8(c.text)) << c.n;
}

// The two guesses are independent of each other: image/svg+xml counts as both image and text, and
// application/x-kde-cutselection as neither. Case does not matter, as PNG and application/JSON
// show. Windows names are judged too, with FileNameW taken as text but UniformResourceLocatorW
// not.
TEST(ClipboardLogic, NameWords)
{
    const struct {
        const char* name;
        bool image;
        bool text;
    } cases[] = {
        {"image/png", true, false},          {"image/jpeg", true, false},
        {"image/gif", true, false},          {"text/html", false, true},
        {"text/rtf", false, true},           {"text/csv", false, true},
        {"text/uri-list", false, true},      {"image/svg+xml", true, true},
        {"application/x-kde-cutselection", false, false},
        {"x-special/gnome-copied-files", false, false},
        {"Shell IDList Array", false, false}, {"UniformResourceLocatorW", false, false},
        {"FileNameW", false, true},           {"PNG", true, false},
        {"application/JSON", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LooksLikeImage(QString::fromUtf8(c.name)), c.image) << c.name;
        EXPECT_EQ(LooksLikeText(QString::fromUtf8(c.name)), c.text) << c.name;
    }
}

TEST(ClipboardLogic, ProbesAndExtras)
{
    // A changed built-in list breaks this count and also the total of 15 below, which is these 13
    // plus two extras.
    EXPECT_EQ(BuiltInProbes().size(), 13);
    EXPECT_EQ(BuiltInProbes().first(), QStringLiteral("text/html"));
    // Semicolons separate the names, and the empty piece between two of them is dropped.
    EXPECT_EQ(ParseExtras(QStringLiteral("image/svg+xml;;Foo")), (QStringList{QStringLiteral("image/svg+xml"), QStringLiteral("Foo")}));
    // Names are neither trimmed nor merged: blanks are part of a name, so " a " and "a" differ,
    // and the repeated " a " stays.
    EXPECT_EQ(ParseExtras(QStringLiteral(" a ;a; a ")), (QStringList{QStringLiteral(" a "), QStringLiteral("a"), QStringLiteral(" a ")}));
    EXPECT_TRUE(ParseExtras(QString()).isEmpty());
    // Extras go after the built-in names even when they repeat one, so text/html stands both first
    // and last in the 15.
    const QStringList probes = Probes({QStringLiteral("X"), QStringLiteral("text/html")});
    EXPECT_EQ(probes.size(), 15);
    EXPECT_EQ(probes.last(), QStringLiteral("text/html"));
    // An empty result means the name is acceptable; otherwise the result is the problem text. A
    // semicolon has to be refused because ParseExtras would split such a name in two.
    EXPECT_TRUE(ExtraNameProblem(QStringLiteral("My Format")).isEmpty());
    EXPECT_FALSE(ExtraNameProblem(QStringLiteral("a;b")).isEmpty());
}

TEST(ClipboardLogic, RowsSignatureAndStatus)
{
    // One snapshot with everything derived from it. Names, sizes and tags are parallel lists with
    // one entry for each row, in display order.
    struct Case {
        const char* what;
        Snapshot snapshot;
        QStringList names;
        QStringList sizes;
        QStringList tags;
        QString signature; // "*" skips the check
        QString status;
    };
    // The text's UTF-16 bytes, as Qt hands the text over.
    const QString md5abc = QStringLiteral("T6:") +
        QString::fromLatin1(QCryptographicHash::hash(QByteArray("a\0b\0c\0", 6), QCryptographicHash::Md5).toHex());
    // Rows come in a fixed order: text, picture, then raw formats as they stand in the snapshot.
    // The text row gives 3 B for "abc", while the signature counts its 6 UTF-16 bytes. A picture
    // has no size text and enters the signature only by its dimensions, so two pictures of 640 x
    // 480 look the same there. Signature parts are joined with a bar.
    const QList<Case> cases = {
        {"empty", Snapshot{}, {}, {}, {}, QString(), EmptyStatus()},
        {"text alone", Snapshot{true, QStringLiteral("abc"), {}, {}},
         {QStringLiteral("Text (plain)")}, {QStringLiteral("3 B")}, {QStringLiteral("text")}, md5abc,
         QStringLiteral("1 format found.")},
        {"text and picture", Snapshot{true, QStringLiteral("abc"), QSize(640, 480), {}},
         {QStringLiteral("Text (plain)"), QStringLiteral("Picture (640 x 480)")}, {QStringLiteral("3 B"), QString()},
         {QStringLiteral("text"), QStringLiteral("picture")}, md5abc + QStringLiteral("|P640x480"),
         QStringLiteral("2 formats found.")},
        {"raw after text and picture",
         Snapshot{true, QStringLiteral("abc"), QSize(1, 2),
                  {RawFormat{QStringLiteral("text/html"), QByteArray(2048, 'x')}, RawFormat{QStringLiteral("image/png"), QByteArray(5, 'p')}}},
         {QStringLiteral("Text (plain)"), QStringLiteral("Picture (1 x 2)"), QStringLiteral("text/html"), QStringLiteral("image/png")},
         {QStringLiteral("3 B"), QString(), QStringLiteral("2.0 KB"), QStringLiteral("5 B")},
         {QStringLiteral("text"), QStringLiteral("picture"), QStringLiteral("raw:text/html"), QStringLiteral("raw:image/png")},
         md5abc + QStringLiteral("|P1x2|text/html|image/png"), QStringLiteral("4 formats found.")},
    };
    for (const Case& c : cases) {
        // Rows are split into three lists so that a mismatch shows which column went wrong.
        const QList<Row> rows = Rows(c.snapshot);
        QStringList names, sizes, tags;
        for (const Row& r : rows) {
            names << r.name;
            sizes << r.size;
            tags << r.tag;
        }
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(sizes, c.sizes) << c.what;
        EXPECT_EQ(tags, c.tags) << c.what;
        EXPECT_EQ(Signature(c.snapshot), c.signature) << c.what;
        // An empty list has its own wording, so FoundStatus is asked only for counts of one or
        // more; it also picks between "1 format" and "2 formats".
        EXPECT_EQ(rows.isEmpty() ? EmptyStatus() : FoundStatus(int(rows.size())), c.status) << c.what;
    }
}

// Raw formats add just their names to the signature, so new bytes under an unchanged name do not
// count as a change. Text is hashed, so even a change of case does.
TEST(ClipboardLogic, SignatureIgnoresRawBytes)
{
    Snapshot a{true, QStringLiteral("same"), {}, {RawFormat{QStringLiteral("text/html"), "one"}}};
    Snapshot b = a;
    b.raw[0].bytes = "two";
    EXPECT_EQ(Signature(a), Signature(b));
    b.text = QStringLiteral("Same");
    EXPECT_NE(Signature(a), Signature(b));
}

TEST(ClipboardLogic, SelectionAfter)
{
    // Two rows share the tag raw:image/png on purpose, to settle which one is chosen when the kept
    // tag is not unique.
    const QList<Row> rows = {
        {QStringLiteral("Text (plain)"), {}, QStringLiteral("text")},
        {QStringLiteral("image/png"), {}, QStringLiteral("raw:image/png")},
        {QStringLiteral("image/png"), {}, QStringLiteral("raw:image/png")},
    };
    // The last matching row wins, hence 2 and not 1, and tags compare without regard to case. An
    // empty or vanished tag falls back to the first row.
    const struct {
        const char* kept;
        int row;
    } cases[] = {{"", 0}, {"raw:image/png", 2}, {"RAW:IMAGE/PNG", 2}, {"picture", 0}, {"text", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SelectionAfter(rows, QString::fromUtf8(c.kept)), c.row) << c.kept;
    // With no rows there is nothing to select, and -1 says so instead of 0.
    EXPECT_EQ(SelectionAfter({}, QStringLiteral("text")), -1);
}

TEST(ClipboardLogic, TakeReadsProbedFormats)
{
    // Four formats are offered, but application/x-other is not among the probes and has to stay
    // out of the snapshot.
    QMimeData data;
    data.setText(QStringLiteral("hi"));
    data.setData(QStringLiteral("text/csv"), "a,b");
    data.setData(QStringLiteral("application/x-other"), "zzz");
    data.setData(QStringLiteral("My Format"), "m");
    const QStringList probes = Probes({QStringLiteral("My Format")});
    const Snapshot full = Take(&data, probes, true);
    EXPECT_TRUE(full.hasText);
    EXPECT_EQ(full.text, QStringLiteral("hi"));
    // The plain text is reported through hasText and text, not repeated as a raw entry, which
    // leaves two. The assertion stops the test here because the next lines index into the list.
    ASSERT_EQ(full.raw.size(), 2);
    EXPECT_EQ(full.raw[0].name, QStringLiteral("text/csv"));
    EXPECT_EQ(full.raw[0].bytes, QByteArray("a,b"));
    EXPECT_EQ(full.raw[1].name, QStringLiteral("My Format"));
    // Passing false keeps the format names but leaves their bytes unread. Since the signature uses
    // names alone, both snapshots give the same one, so a change can be noticed without fetching
    // the data.
    const Snapshot names = Take(&data, probes, false);
    EXPECT_TRUE(names.raw[0].bytes.isEmpty());
    EXPECT_EQ(Signature(full), Signature(names));
    // Missing mime data yields a snapshot without text instead of a crash.
    EXPECT_FALSE(Take(nullptr, probes, true).hasText);
}

// Characters are code points and bytes are UTF-8, so the emoji is 1 character and 4 bytes. Lines
// are the breaks plus one, with CRLF as a single break: "a\r\nb\nc" has two breaks and three
// lines, while "a\n\rb" has LF and CR as separate breaks. Empty text has 0 lines. The endings are
// named in the order LF, CRLF, CR, wherever they occur. A tab at either end counts as whitespace
// as well as a tab.
TEST(ClipboardLogic, TextFacts)
{
    const struct {
        const char* text;
        const char* facts;
    } cases[] = {
        {"Hello", "5 characters, 5 bytes, 1 line. Line endings: none."},
        {"\xC3\xA9", "1 characters, 2 bytes, 1 line. Line endings: none."},
        {"a\n", "2 characters, 2 bytes, 2 lines. Line endings: LF. Has leading or trailing whitespace."},
        {"a\r\nb\nc", "6 characters, 6 bytes, 3 lines. Line endings: LF + CRLF."},
        {"a\r\nb\nc\rd", "8 characters, 8 bytes, 4 lines. Line endings: LF + CRLF + CR."},
        {"a\n\rb", "4 characters, 4 bytes, 3 lines. Line endings: LF + CR."},
        {"a\tb", "3 characters, 3 bytes, 1 line. Line endings: none. Contains tabs."},
        {"ab\t", "3 characters, 3 bytes, 1 line. Line endings: none. Has leading or trailing whitespace. Contains tabs."},
        {"", "0 characters, 0 bytes, 0 lines. Line endings: none."},
        {"\xF0\x9F\x98\x80", "1 characters, 4 bytes, 1 line. Line endings: none."},
        {"\r\n", "2 characters, 2 bytes, 2 lines. Line endings: CRLF. Has leading or trailing whitespace."},
        {"\xE2\x82\xAC\r", "2 characters, 4 bytes, 2 lines. Line endings: CR. Has leading or trailing whitespace."},
        {" a", "2 characters, 2 bytes, 1 line. Line endings: none. Has leading or trailing whitespace."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFacts(QString::fromUtf8(c.text)), QString::fromUtf8(c.facts)) << c.text;
    // 999 breaks make 1,000 lines, which also shows the thousands comma.
    const QString many = QString(999, QLatin1Char('\n'));
    EXPECT_TRUE(TextFacts(many).startsWith(QStringLiteral("999 characters, 999 bytes, 1,000 lines.")));
}

TEST(ClipboardLogic, HexDump)
{
    EXPECT_EQ(HexDump(QByteArray()), QString());
    const QString hello = HexDump(QByteArray("Hello, World!\r\n"));
    EXPECT_EQ(hello, QStringLiteral("000000  48 65 6C 6C 6F 2C 20 57 6F 72 6C 64 21 0D 0A     Hello, World!.."));
    // The offset and its gap take 8 columns, sixteen hex pairs with spaces between them 47, and
    // the next gap 2, so text starts at column 57. Fifteen bytes end at 72.
    EXPECT_EQ(hello.size(), 72);

    const QString full = HexDump(QByteArray(16, 'A'));
    EXPECT_EQ(full.size(), 73);
    const QStringList two = HexDump(QByteArray(17, 'A')).split(QLatin1Char('\n'));
    ASSERT_EQ(two.size(), 2);
    // A short row is padded so its text stays aligned: 10 columns for offset and one pair, 46
    // blanks and one more give 57.
    EXPECT_EQ(two[1], QStringLiteral("000010  41") + QString(46, QLatin1Char(' ')) + QStringLiteral(" A"));
    EXPECT_EQ(two[1].indexOf(QLatin1Char('A')), 57);

    // The dump stops at 4096 bytes, which is 256 rows of 16; the last begins at 4080, or FF0 in
    // hex. One byte more adds a note in place of another row.
    const QStringList rows4096 = HexDump(QByteArray(4096, '\0')).split(QLatin1Char('\n'));
    EXPECT_EQ(rows4096.size(), 256);
    EXPECT_TRUE(rows4096.last().startsWith(QStringLiteral("000FF0  ")));
    const QStringList rows4097 = HexDump(QByteArray(4097, '\0')).split(QLatin1Char('\n'));
    EXPECT_EQ(rows4097.size(), 257);
    EXPECT_EQ(rows4097.last(), QStringLiteral("... 1 more bytes not shown"));
    EXPECT_TRUE(HexDump(QByteArray(1000000, 'x')).endsWith(QStringLiteral("\n... 995,904 more bytes not shown")));

    // Only 0x20 to 0x7E are shown as themselves. The bytes just outside that range, 0x1F and 0x7F,
    // become dots, as do 0x80 and 0xFF.
    const QByteArray odd("\x1F\x7F\x80\xFF\x20\x7E", 6);
    EXPECT_TRUE(HexDump(odd).endsWith(QStringLiteral(" .... ~")));
}

TEST(ClipboardLogic, DetailTexts)
{
    EXPECT_EQ(PictureInfo(QSize(640, 480)), QStringLiteral("Picture, 640 x 480 pixels."));
    EXPECT_EQ(RawInfo(QStringLiteral("text/html"), 12345), QStringLiteral("text/html: 12,345 bytes."));
    EXPECT_EQ(RawInfo(QStringLiteral("X"), 0), QStringLiteral("X: 0 bytes."));
    EXPECT_EQ(PlainStatus(QString(1234, QLatin1Char('a'))), QStringLiteral("The clipboard now holds only plain text (1,234 characters)."));
    EXPECT_EQ(PlainStatus(QStringLiteral("\u00e9")), QStringLiteral("The clipboard now holds only plain text (1 characters)."));

    // Tags match in any case. A raw format is named by whether it is text, not by its type, so
    // raw:image/png becomes clipboard.bin and only the picture row gives a .png.
    const struct {
        const char* tag;
        bool isText;
        const char* file;
    } names[] = {{"text", true, "clipboard.txt"}, {"Picture", false, "clipboard.png"},
                 {"raw:text/html", true, "clipboard.txt"}, {"raw:image/png", false, "clipboard.bin"}};
    for (const auto& n : names)
        EXPECT_EQ(SuggestedFileName(QString::fromUtf8(n.tag), n.isText), QString::fromUtf8(n.file)) << n.tag;

    QString name;
    EXPECT_EQ(KindOf(QStringLiteral("TEXT")), TagKind::Text);
    // Only the first colon ends the prefix, so a format name may contain colons, and it keeps its
    // own case.
    EXPECT_EQ(KindOf(QStringLiteral("Raw:My:Format"), &name), TagKind::Raw);
    EXPECT_EQ(name, QStringLiteral("My:Format"));
    EXPECT_EQ(KindOf(QStringLiteral("other")), TagKind::Other);

    // UTF-16 only for names holding "utf16"; the terminating zero stays.
    const QByteArray utf16("h\0i\0\0\0", 6);
    EXPECT_EQ(DecodeText(QStringLiteral("text/plain;charset=UTF16"), utf16), QString::fromUtf16(u"hi\0", 3));
    EXPECT_EQ(DecodeText(QStringLiteral("text/plain;charset=utf-16"), QByteArray("h\0", 2)).size(), 2);
    EXPECT_EQ(DecodeText(QStringLiteral("text/html"), "\xC3\xA9"), QStringLiteral("\u00e9"));
    // The data is shown as it is: a leading byte-order mark stays.
    EXPECT_EQ(DecodeText(QStringLiteral("text/html"), "\xEF\xBB\xBF" "a"), QStringLiteral("\uFEFFa"));
    // The literal is split after \xFE because the letter a is a hex digit and would otherwise be
    // read as part of the escape.
    EXPECT_EQ(DecodeText(QStringLiteral("utf16"), QByteArray("\xFF\xFE" "a\0", 4)), QStringLiteral("\uFEFFa"));
}

// A picture is shrunk to fit but not enlarged, then centred. 100 x 50 keeps its size, with (408 -
// 100) / 2 = 154 on the left. 1632 x 100 is scaled by a quarter to 408 x 25, leaving (610 - 25) /
// 2 = 292.5 above. An invalid size gives a null rectangle.
TEST(ClipboardLogic, PreviewRect)
{
    const struct {
        QSize picture;
        QRectF rect;
    } cases[] = {
        {QSize(100, 50), QRectF(154, 280, 100, 50)},
        {QSize(816, 1220), QRectF(0, 0, 408, 610)},
        {QSize(1632, 100), QRectF(0, 292.5, 408, 25)},
        {QSize(408, 610), QRectF(0, 0, 408, 610)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewRect(QSizeF(408, 610), c.picture), c.rect) << c.picture.width();
    EXPECT_TRUE(PreviewRect(QSizeF(408, 610), QSize()).isNull());
}
