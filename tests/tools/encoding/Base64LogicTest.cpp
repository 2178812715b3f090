/*
 * Checks Base64 encoding and decoding, the status texts and the guess at which direction received
 * text needs. Short cases use fixed tables; long and random ones are compared with Qt's own
 * conversion done in one call, as the code under test works through long input in pieces. The main
 * risk there is a UTF-8 sequence or a group of four digits split between two pieces, so filler
 * lengths and line breaks are chosen to move those splits around.
 */
#include "tools/encoding/Base64Logic.h"

#include <QLocale>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <random>

using namespace Base64Logic;

namespace {

struct Case {
    const char* input; // UTF-8
    int mode;
    bool urlSafe;
    const char* output;
    const char* status;
    bool isError;
};

} // namespace

TEST(Base64LogicTest, ConvertTable)
{
    const Case cases[] = {
        // RFC 4648 section 10 vectors.
        {"f", Encode, false, "Zg==", "Encoded 1 bytes to 4 characters.", false},
        {"fo", Encode, false, "Zm8=", "Encoded 2 bytes to 4 characters.", false},
        {"foo", Encode, false, "Zm9v", "Encoded 3 bytes to 4 characters.", false},
        {"foobar", Encode, false, "Zm9vYmFy", "Encoded 6 bytes to 8 characters.", false},
        {"Zm9vYmE=", Decode, false, "fooba", "Decoded 5 bytes.", false},
        {"Zm9vYg", Decode, false, "foob", "Decoded 4 bytes.", false},
        // The sample and its URL-safe form.
        {"Hello from Gearloft!", Encode, false, "SGVsbG8gZnJvbSBHZWFybG9mdCE=", "Encoded 20 bytes to 28 characters.", false},
        {"Hello from Gearloft!", Encode, true, "SGVsbG8gZnJvbSBHZWFybG9mdCE", "Encoded 20 bytes to 27 characters.", false},
        {"Hello from Gearloft!", Decode, false, "", "Not valid Base64: unexpected character '!' at position 18.", true},
        {"\xC3\xA9", Encode, false, "w6k=", "Encoded 2 bytes to 4 characters.", false},
        {"   ", Encode, false, "ICAg", "Encoded 3 bytes to 4 characters.", false},
        // URL-safe alphabet on both sides, mixed alphabets decode too.
        {"?" "?>???", Encode, false, "Pz8+Pz8/", "Encoded 6 bytes to 8 characters.", false},
        {"?" "?>???", Encode, true, "Pz8-Pz8_", "Encoded 6 bytes to 8 characters.", false},
        {"Pz8-Pz8_", Decode, false, "?" "?>???", "Decoded 6 bytes.", false},
        {"-_8", Decode, false, "\xEF\xBF\xBD\xEF\xBF\xBD", "Decoded 2 bytes.", false},
        {"+_8=", Decode, false, "\xEF\xBF\xBD\xEF\xBF\xBD", "Decoded 2 bytes.", false},
        // Layout characters are ignored, padding restored, errors positioned.
        {" \r\n\t ", Decode, false, "", "Decoded 0 bytes.", false},
        {"====", Decode, false, "", "Decoded 0 bytes.", false},
        {"SGVs\r\nbG8=", Decode, false, "Hello", "Decoded 5 bytes.", false},
        {"SGVs\nbG8!", Decode, false, "", "Not valid Base64: unexpected character '!' at position 8.", true},
        {"abcde", Decode, false, "", "Not valid Base64: the length is not valid.", true},
        {"abcd=efghijk", Decode, false, "", "Not valid Base64: unexpected character '=' at position 5.", true},
        {"a=b!", Decode, false, "", "Not valid Base64: unexpected character '=' at position 2.", true},
        {"ab\xC3\xA9", Decode, false, "", "Not valid Base64: unexpected character '\xC3\xA9' at position 3.", true},
        {"ab\xF0\x9F\x98\x80", Decode, false, "", "Not valid Base64: unexpected character '\xF0\x9F\x98\x80' at position 3.", true},
        {"//4=", Decode, false, "\xEF\xBF\xBD\xEF\xBF\xBD", "Decoded 2 bytes.", false},
        // Empty input prompts in the current mode.
        {"", Encode, false, "", "Type or paste some text to encode.", false},
        {"", Decode, true, "", "Type or paste some text to decode.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Both sides are read as UTF-8 because a status can quote a foreign character. An emoji is
        // quoted whole, although it takes two UTF-16 units.
        const EncodingLogic::Result r = Convert(QString::fromUtf8(c.input), c.mode, c.urlSafe);
        EXPECT_EQ(r.output, QString::fromUtf8(c.output));
        EXPECT_EQ(r.status, QString::fromUtf8(c.status));
        EXPECT_EQ(r.isError, c.isError);
    }
}

TEST(Base64LogicTest, LengthsAndLargeNumbers)
{
    // A rest of two digits carries one byte and a rest of three carries two, so six digits give 3
    // + 1 = 4 bytes and seven give 3 + 2 = 5.
    EXPECT_EQ(DecodeText(QStringLiteral("abcdef")).status, "Decoded 4 bytes.");
    EXPECT_EQ(DecodeText(QStringLiteral("abcdefg")).status, "Decoded 5 bytes.");
    const QString longBad = QString(1233, QLatin1Char('A')) + QStringLiteral("*");
    // The 1,233 digits before the star would also leave an invalid length, but the unexpected
    // character is what gets reported.
    EXPECT_EQ(DecodeText(longBad).status, "Not valid Base64: unexpected character '*' at position 1,234.");
    const QString big(3000, QLatin1Char('x'));
    EXPECT_EQ(EncodeText(big, false).status, "Encoded 3,000 bytes to 4,000 characters.");
}

TEST(Base64LogicTest, RoundTripsLargeMixedTextAcrossPieces)
{
    QString text;
    // One unit is 16 bytes in UTF-8, not a multiple of three, so its characters fall differently
    // into the Base64 groups from one repeat to the next.
    const QString unit = QStringLiteral("line \u00E9\u20AC ") + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral("\n");
    while (text.size() < 3 * EncodingLogic::ChunkChars)
        text += unit;
    for (bool urlSafe : {false, true}) {
        const EncodingLogic::Result enc = EncodeText(text, urlSafe);
        ASSERT_FALSE(enc.isError);
        // Qt encodes the whole text in one call and so serves as a reference without piece
        // boundaries.
        const QByteArray expected = text.toUtf8().toBase64(
            urlSafe ? QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals : QByteArray::Base64Encoding);
        EXPECT_EQ(enc.output, QString::fromLatin1(expected));
        EXPECT_EQ(DecodeText(enc.output).output, text);
    }
}

TEST(Base64LogicTest, CancelStopsTheRun)
{
    // The flag is set before the call, so even four characters must reach a check of it; a
    // conversion that looked at it only between long pieces might finish first.
    std::atomic<bool> cancel{true};
    EXPECT_THROW(Convert(QStringLiteral("abcd"), Encode, false, &cancel), EncodingLogic::Cancelled);
    EXPECT_THROW(Convert(QStringLiteral("abcd"), Decode, false, &cancel), EncodingLogic::Cancelled);
}

// Decoded text keeps a byte-order mark wherever it stands, the start included.
TEST(Base64LogicTest, DecodeKeepsALeadingByteOrderMark)
{
    const struct {
        const char* input;
        const char16_t* output;
        const char* status;
    } rows[] = {
        {"77u/YWJj", u"\uFEFFabc", "Decoded 6 bytes."},
        {"77u/", u"\uFEFF", "Decoded 3 bytes."},
        {"77u/77u/", u"\uFEFF\uFEFF", "Decoded 6 bytes."},
        {"YWJj77u/", u"abc\uFEFF", "Decoded 6 bytes."},
        {"77u_YWJj", u"\uFEFFabc", "Decoded 6 bytes."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const EncodingLogic::Result r = Convert(QString::fromLatin1(row.input), Decode, false);
        // The length is counted up to the terminating zero, so the expected text keeps the mark at
        // its start as an ordinary character.
        EXPECT_EQ(r.output, QString(reinterpret_cast<const QChar*>(row.output), qsizetype(std::char_traits<char16_t>::length(row.output))));
        EXPECT_EQ(r.status, QString::fromLatin1(row.status));
        // And back: the mark is encoded as the bytes it came from.
        EXPECT_EQ(EncodeText(r.output, row.input[3] == '_').output.left(4), QString::fromLatin1(row.input).left(4));
    }
}

TEST(Base64LogicTest, ModeForReceivedText)
{
    // Decode is chosen when the text is valid Base64 and yields non-empty UTF-8 without control
    // characters other than tabs and line breaks. "abcd" passes the first condition but gives 69
    // B7 1D, and B7 cannot start a character.
    const struct {
        const char* text;
        int mode;
    } rows[] = {
        {"SGVsbG8sIFdvcmxkIQ==", Decode},
        {"SGVsbG8", Decode},                  // padding left out
        {"SGVs\r\nbG8=\n", Decode},           // line breaks
        {"w6k=", Decode},                     // é
        {"77u/YWJj", Decode},                 // byte-order mark, then text
        {"CWE=", Decode},                     // a tab is text
        {"", Encode},
        {"====", Encode},                     // decodes to nothing
        {"Hello world", Encode},
        {"abcd", Encode},                     // bytes that are no UTF-8
        {"AAECAw==", Encode},                 // control characters
        {"fw==", Encode},                     // DEL
        {"SGVsbG8=!", Encode},
        {"https://example.com/a?b=c", Encode},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ModeForReceivedText(QString::fromUtf8(row.text)), row.mode);
    }
}

namespace {

// The decoder as it was before the single-pass one: filter, check, fromBase64.
EncodingLogic::Result ReferenceDecode(const QString& text)
{
    // Holds the characters accepted so far without layout, so its size plus one is the position to
    // report for the next character.
    QByteArray clean;
    qsizetype firstBad = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == ' ' || u == '\t' || u == '\n' || u == '\r')
            continue;
        if (u == '-')
            clean.append('+');
        else if (u == '_')
            clean.append('/');
        else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/'
                 || u == '=')
            clean.append(char(u));
        else {
            firstBad = i;
            break;
        }
    }
    qsizetype len = clean.size();
    // Padding is dropped only if the whole text was read. After a stop the "=" is not at the end
    // of the text and must be reported itself: "ab=!" gives "= at 3", not the "!" at 4.
    if (firstBad < 0)
        while (len > 0 && clean[len - 1] == '=')
            --len;
    EncodingLogic::Result r;
    const qsizetype eq = clean.indexOf('=');
    // Checked before the foreign character because an "=" found here stands earlier in the text,
    // as in "a=b!".
    if (eq >= 0 && eq < len) {
        r.status = QStringLiteral("= at %1").arg(eq + 1);
        r.isError = true;
    } else if (firstBad >= 0) {
        r.status = QStringLiteral("bad at %1").arg(clean.size() + 1);
        // A single left-over digit carries six bits, too few for a byte.
        r.isError = true;
    } else if (len % 4 == 1) {
        r.status = QStringLiteral("length");
        r.isError = true;
    } else {
        clean.truncate(len);
        while (clean.size() % 4)
            clean.append('=');
        // Stateless turns a sequence cut off at the end into replacement characters and does not
        // hold it back for a further call; the other flag keeps a leading byte-order mark in the
        // text.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        r.output = decoder.decode(QByteArray::fromBase64(clean));
    }
    return r;
}

// Brings the tool's sentence and the reference's short status to one form: "... at position
// 1,234." becomes "1234", and "= at 5" becomes "5". A status of just "length" has no space, so the
// search gives -1 and the whole word is kept.
QString Digits(const EncodingLogic::Result& r)
{
    // The position in an error status, or "length".
    if (r.status.endsWith(QStringLiteral("not valid.")))
        return QStringLiteral("length");
    const qsizetype at = r.status.lastIndexOf(QLatin1Char(' '));
    return r.status.mid(at + 1).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
}

} // namespace

// Random texts (lone surrogates, emoji, layout, stray "=" and foreign
// characters) give the same results as the reference conversions.
TEST(Base64LogicTest, AgreesWithTheReferenceOnRandomText)
{
    // The fixed seed repeats the same texts on each run, so a failing round can be run again.
    std::mt19937 rng(43);
    // The two halves of an emoji are separate entries, so they turn up alone, in the wrong order
    // or as a proper pair.
    const char16_t pieces[] = {u'a', u'Z', u'0', u'+', u'/', u'-', u'_', u'=', u' ', u'\n', u'\r', u'\t',
                               u'!', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFEFF, 0x7F};
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = int(rng() % 40);
        const bool mostlyDigits = rng() % 2;
        for (int k = 0; k < length; ++k) {
            // The first five entries are Base64 digits. In about half of the rounds they are
            // picked at least seven times out of eight, as evenly mixed texts would seldom be
            // valid and the successful path would hardly be tested.
            const size_t pick = mostlyDigits && rng() % 8 ? rng() % 5 : rng() % std::size(pieces);
            text.append(QChar(pieces[pick]));
        }
        // Traced as hex because the text may hold control characters and unpaired surrogates that
        // do not print.
        SCOPED_TRACE(text.toUtf8().toHex().toStdString());
        for (bool urlSafe : {false, true}) {
            const QByteArray expected = text.toUtf8().toBase64(
                urlSafe ? QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals : QByteArray::Base64Encoding);
            EXPECT_EQ(EncodeText(text, urlSafe).output, QString::fromLatin1(expected));
        }
        const EncodingLogic::Result got = DecodeText(text);
        const EncodingLogic::Result want = ReferenceDecode(text);
        EXPECT_EQ(got.isError, want.isError) << got.status.toStdString();
        if (want.isError)
            EXPECT_EQ(Digits(got), Digits(want)) << got.status.toStdString() << " / " << want.status.toStdString();
        else
            EXPECT_EQ(got.output, want.output);
    }
}

namespace {

// Decodes the bytes in one call, with no piece boundary to get wrong. It uses the same flags as
// ReferenceDecode, so cut-off endings and leading marks are treated alike.
QString OneShotText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Base64 of bytes in the tool's accepted forms.
QString Encoded(const QByteArray& bytes, int form)
{
    // The four forms stand for the same bytes, so one expected text serves them all.
    switch (form) {
    case 0:
        return QString::fromLatin1(bytes.toBase64());
    case 1:
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    default: {
        // Broken into lines: MIME's 76 characters, whose groups of four no
        // longer line up with pieces, or 75, which splits the groups too.
        const qsizetype line = form == 2 ? 76 : 75;
        const QByteArray flat = bytes.toBase64();
        QString out;
        for (qsizetype at = 0; at < flat.size(); at += line)
            out += QString::fromLatin1(flat.mid(at, line)) + QStringLiteral("\r\n");
        return out;
    }
    }
}

} // namespace

// Sequences of every kind, well-formed or not, standing across the places
// where the decoder hands on a piece of bytes, decode as one whole would.
TEST(Base64LogicTest, DecodeAcrossPieceBoundaries)
{
    // "\xE2\x82" and "A" are separate literals because a hex escape takes in as many hex digits as
    // follow, and A is one. No row contains a zero byte, which would end the conversion from a
    // literal early.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"two-byte", "\xC3\xA9"},
        {"three-byte", "\xE2\x82\xAC"},
        {"four-byte", "\xF0\x9F\x98\x80"},
        {"byte-order mark", "\xEF\xBB\xBF"},
        {"truncated four-byte", "\xF0\x9F\x98"},
        {"truncated three-byte", "\xE2\x82"},
        {"lone continuations", "\x80\xBF\x80"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"invalid lead bytes", "\xFE\xFF\xF8"},
        {"lead then ASCII", "\xE2\x82" "A\xF0Z"},
        {"emoji run", QByteArray("\xF0\x9F\x98\x80").repeated(7)},
    };
    // Four digits carry three bytes.
    const qsizetype boundary = DecodePieceChars / 4 * 3; // bytes of one piece without layout
    for (const auto& row : rows) {
        // Starting from six bytes before the boundary up to two after it places a sequence of up
        // to four bytes wholly before the split, across it at each inner byte, and wholly after
        // it.
        for (qsizetype before = boundary - 6; before <= boundary + 2; ++before) {
            for (const bool nonAsciiFiller : {false, true}) {
                // Filler either plain ASCII or two-byte letters that leave no
                // ASCII byte to cut after.
                QByteArray bytes = nonAsciiFiller ? QByteArray("\xC3\xA9").repeated(before / 2 + 1).left(before)
                                                  : QByteArray(before, 'x');
                // With the two-byte filler an odd length ends in a lone C3, so the row's bytes
                // also meet an unfinished sequence in front of them.
                bytes += row.bytes;
                bytes += "tail \xC3\xA9\n";
                // Another piece's worth of filler carries the text past a second boundary, and the
                // sequence after it ends the input, so unfinished bytes must also come out at the
                // very end.
                bytes += QByteArray(boundary, 'y');
                bytes += row.bytes;
                const QString want = OneShotText(bytes);
                const QString status = QStringLiteral("Decoded %1 bytes.").arg(QLocale(QLocale::English).toString(bytes.size()));
                for (int form = 0; form < 4; ++form) {
                    SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(before) + " form " + std::to_string(form)
                                 + (nonAsciiFiller ? " non-ASCII filler" : ""));
                    const EncodingLogic::Result r = DecodeText(Encoded(bytes, form));
                    ASSERT_FALSE(r.isError) << r.status.toStdString();
                    EXPECT_EQ(r.output, want);
                    EXPECT_EQ(r.status, status);
                }
            }
        }
    }
}

// Long random byte runs (mostly text, now and then a stray byte, long
// stretches without ASCII) against one whole decode; the mode check agrees.
TEST(Base64LogicTest, DecodeOfLongRandomBytesMatchesOneWholeDecode)
{
    std::mt19937 rng(4343);
    // The order matters: the first seven entries are well-formed text, which is what clean rounds
    // draw from, and entries 3 to 5 are the non-ASCII characters used for long stretches. The
    // later ones add broken sequences, a byte-order mark and a control character.
    const QByteArray pieces[] = {"a", " ", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE4\xB8\x96",
                                 "\x80", "\xF0\x9F", "\xC3", "\xEF\xBB\xBF", "\x01"};
    for (int round = 0; round < 6; ++round) {
        QByteArray bytes;
        const bool clean = round % 2 == 0; // well-formed text without control characters
        while (bytes.size() < 5 * DecodePieceChars) {
            // About one draw in fifty repeats a character of two to four bytes 20,000 times,
            // giving 40,000 to 80,000 bytes without an ASCII byte to cut after.
            const bool stretch = rng() % 50 == 0;
            const int count = stretch ? 20000 : 1;
            const QByteArray& p = stretch ? pieces[3 + rng() % 3] : pieces[rng() % (clean ? 7 : std::size(pieces))];
            for (int k = 0; k < count; ++k)
                bytes += p;
        }
        SCOPED_TRACE(round);
        for (int form = 0; form < 4; ++form) {
            const QString encoded = Encoded(bytes, form);
            const EncodingLogic::Result r = DecodeText(encoded);
            ASSERT_FALSE(r.isError);
            EXPECT_EQ(r.output, OneShotText(bytes));
            // A round that is not clean draws from the broken entries so often that its bytes
            // cannot count as text; the fixed seed keeps that outcome the same on each run.
            EXPECT_EQ(ModeForReceivedText(encoded), clean ? Decode : Encode);
        }
    }
}

// Decoded text longer than a piece: one bad byte or control character in
// any piece makes it bytes to encode.
TEST(Base64LogicTest, ModeForReceivedTextLooksAtEveryPiece)
{
    const qsizetype pieceBytes = DecodePieceChars / 4 * 3;
    const struct {
        const char* name;
        QByteArray odd; // empty: none
        int mode;
    } rows[] = {
        {"clean", "", Decode},
        {"stray continuation byte", "\x80", Encode},
        {"cut-off sequence", "\xE2\x82", Encode},
        {"control character", "\x07", Encode},
        {"byte-order mark", "\xEF\xBB\xBF", Decode},
    };
    for (const auto& row : rows) {
        // The positions lie near the start, on the last byte of the first piece, within the third
        // piece and close to the end of the fourth, so a check that stopped after one piece would
        // miss most of them.
        for (const qsizetype at : {qsizetype(10), pieceBytes - 1, 2 * pieceBytes + 5, 4 * pieceBytes - 2}) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(at));
            // The unit is 11 bytes long, and the extra repeat makes up for the rounded division,
            // so there are at least four pieces of text.
            QByteArray bytes = QByteArray("caf\xC3\xA9 line\n").repeated(4 * pieceBytes / 11 + 1);
            // For the byte-order mark row to stay Decode, the position must not fall between the
            // two bytes of the accented letter, which is where it leaves a remainder of 4 when
            // divided by 11. Keep that in mind when changing the positions, the unit or the piece
            // size.
            bytes.insert(at, row.odd);
            EXPECT_EQ(ModeForReceivedText(QString::fromLatin1(bytes.toBase64())), row.mode);
        }
    }
}
