/*
 * Checks drawing QR and Code 128 barcodes and reading them back from pictures. Image draws at
 * exactly the requested size or throws, while FittedImage takes the same arguments and shrinks a
 * code that is too wide. FromImage returns the texts of the codes it finds, so most drawings are
 * verified by a round trip. Fixture pictures check the reader apart from the drawing code.
 */
#include "common/Exceptions.h"
#include "tools/encoding/barcode/BarcodeImage.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace BarcodeImage;

TEST(BarcodeImageTest, DrawsAtTheRequestedSizeAndReadsBack)
{
    struct Case {
        const char* text;
        int type;
        int width;
        int height;
    };
    const Case cases[] = {
        {"abc", QRCode, 220, 220},
        {"https://example.com/?q=\xC3\xA9\xE2\x82\xAC", QRCode, 512, 512},
        {"abc", Code128, 220, 73},
        {"Gearloft-128 / 42", Code128, 1024, 341},
        {"x", Code128, 256, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QImage image = Image(QString::fromUtf8(c.text), c.width, c.height, c.type);
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        // Comparing with a list of one text also demands that the code is found exactly once.
        EXPECT_EQ(FromImage(image), QStringList{QString::fromUtf8(c.text)});
    }
}

TEST(BarcodeImageTest, ContentTooLargeOrUnencodableFails)
{
    // Fits no QR code at all: the writer's own message.
    EXPECT_THROW(Image(QString(3000, QLatin1Char('x')), 220, 220, QRCode), Gearloft::RuntimeException);
    // A QR code holds at most 7089 digits. Text of this size must still end in the same exception
    // type, since EXPECT_THROW fails on another one.
    EXPECT_THROW(Image(QString(50'000'000, QLatin1Char('7')), 220, 220, QRCode), Gearloft::RuntimeException);
    // Encodable, but wider than the requested picture.
    try {
        // Code 128 takes 11 modules per symbol plus 35 for start, check and stop, so 60 letters
        // need 60 * 11 + 35 = 695 modules and cannot fit 220 pixels.
        Image(QString(60, QLatin1Char('x')), 220, 73, Code128);
        FAIL() << "no exception";
    } catch (const Gearloft::RuntimeException& e) {
        EXPECT_EQ(e.Message(), "Barcode could not be created with the supplied inputs.");
    }
    EXPECT_THROW(Image(QStringLiteral("\u4E2D"), 220, 73, Code128), Gearloft::RuntimeException);
}

TEST(BarcodeImageTest, Code128RefusalNamesTheCharacter)
{
    // The message shows the refused character itself if it can be displayed. Lone surrogates,
    // control characters, unassigned code points and noncharacters appear as U+ and at least four
    // hex digits. A proper surrogate pair is named as one character, as the emoji row shows.
    const struct {
        QString text;
        const char* message;
    } cases[] = {
        {QStringLiteral("ab\u4E2D"), "Bad character in input: \u4E2D"},
        {QStringLiteral("caf\u00E9"), "Bad character in input: \u00E9"},
        {QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y"), "Bad character in input: U+D83D"},
        {QStringLiteral("x") + QChar(0xDE00), "Bad character in input: U+DE00"},
        {QStringLiteral("a\u0085b"), "Bad character in input: U+0085"},
        {QStringLiteral("a\u0378"), "Bad character in input: U+0378"}, // unassigned
        {QStringLiteral("a\U0001F600"), "Bad character in input: \U0001F600"},
        {QStringLiteral("a\U0010FFFF"), "Bad character in input: U+10FFFF"},
    };
    for (const auto& c : cases) {
        try {
            Image(c.text, 220, 73, Code128);
            // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would return from
            // the test.
            ADD_FAILURE() << "no exception for " << qPrintable(c.text);
        } catch (const Gearloft::RuntimeException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    // Control characters below 128 are Code 128's own.
    EXPECT_EQ(Image(QStringLiteral("a\tb"), 220, 73, Code128).size(), QSize(220, 73));
}

TEST(BarcodeImageTest, ReadsEveryCodeAndNothingFromBlankPictures)
{
    QImage sheet(700, 300, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before anything is drawn on it or read
    // from it.
    sheet.fill(Qt::white);
    {
        // The inner block ends the painter before the sheet is read.
        QPainter p(&sheet);
        p.drawImage(10, 10, Image(QStringLiteral("first"), 256, 256, QRCode));
        p.drawImage(350, 100, Image(QStringLiteral("second"), 300, 100, Code128));
    }
    QStringList found = FromImage(sheet);
    // Sorting makes the check independent of the order in which the reader reports the codes.
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    QImage blank(100, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(FromImage(blank).isEmpty());
    try {
        // A blank picture is a valid one without codes and gives an empty list; a null picture is
        // an error.
        FromImage(QImage());
        FAIL() << "no exception";
    } catch (const Gearloft::RuntimeException& e) {
        EXPECT_EQ(e.Message(), "image failed to convert to PNG.");
    }
}

TEST(BarcodeImageTest, ReadsPicturesMadeByOtherPrograms)
{
    const QString dir = QStringLiteral(ENCODING_TEST_DATA);
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"qr-independent.png", "Gearloft caf\xC3\xA9 https://example.com/?q=1"},
        {"code128-independent.png", "Gearloft-128"},
    };
    for (const Case& c : cases) {
        const QImage picture(dir + QLatin1Char('/') + QLatin1String(c.file));
        // QImage turns a missing or unreadable file into a null picture, so this tells a fixture
        // problem from a code that was not recognised.
        ASSERT_FALSE(picture.isNull()) << c.file;
        EXPECT_EQ(FromImage(picture), QStringList{QString::fromUtf8(c.text)});
    }
}

namespace {

// n printable characters with no run of digits (which Code 128 packs two to
// a symbol).
QString Letters(int n)
{
    const QString pool = QStringLiteral("Gearloft barcode-preview: The Quick Brown Fox Jumps Over The Lazy Dog! ");
    QString s;
    // The 71-character pool is appended whole and then cut: for 80 letters it goes in twice and
    // 142 characters are trimmed to 80.
    while (s.size() < n)
        s += pool;
    return s.left(n);
}

bool OnlyBlackAndWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            if (g != 0 && g != 255)
                return false;
        }
    }
    return true;
}

// The mean darkness (0 white, 1 black) of a row between the first and the
// last dark pixel.
double BarInk(const QImage& image)
{
    // The bars of a Code 128 run the full height, so one row through the middle stands for the
    // picture.
    const int y = image.height() / 2;
    int first = 0;
    while (first < image.width() && qGray(image.pixel(first, y)) > 127)
        ++first;
    int last = image.width() - 1;
    while (last > first && qGray(image.pixel(last, y)) > 127)
        --last;
    // A span of 0, 255, 255, 0 gives 2 / 4 = 0.5. Smooth scaling spreads the ink over grey pixels
    // but keeps this mean nearly the same, which makes pictures of different widths comparable.
    double ink = 0;
    for (int x = first; x <= last; ++x)
        ink += 1.0 - qGray(image.pixel(x, y)) / 255.0;
    return ink / (last - first + 1);
}

} // namespace

// A code wider than the picture at one pixel per module is scaled into it
// instead of refused; a text the symbology cannot hold still fails.
TEST(BarcodeImageTest, FittedImageScalesWhatDoesNotFit)
{
    // When the code fits, the result must equal the plain drawing pixel for pixel.
    EXPECT_EQ(FittedImage(QStringLiteral("abc"), 220, 73, Code128), Image(QStringLiteral("abc"), 220, 73, Code128));
    EXPECT_EQ(FittedImage(QStringLiteral("abc"), 220, 220, QRCode), Image(QStringLiteral("abc"), 220, 220, QRCode));

    struct Case {
        QString text;
        bool crisp; // a whole pixel per module, so it reads back
    } cases[] = {
        {Letters(16), true},
        {QString(32, QLatin1Char('7')), true},
        {Letters(17), false},
        {Letters(40), false},
        {Letters(80), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each row must first be one that the plain drawing refuses, or it would not exercise the
        // scaling.
        EXPECT_THROW(Image(c.text, 220, 73, Code128), Gearloft::RuntimeException);
        const QImage image = FittedImage(c.text, 220, 73, Code128);
        ASSERT_EQ(image.size(), QSize(220, 73));
        // A narrow quiet zone on both sides, bars between.
        int left = 0;
        // Row 36 is the middle of the 73. The quiet zone is counted as pure white, so a light grey
        // edge of a scaled bar already ends it.
        while (left < image.width() && qGray(image.pixel(left, 36)) == 255)
            ++left;
        int right = 0;
        while (right < image.width() && qGray(image.pixel(image.width() - 1 - right, 36)) == 255)
            ++right;
        EXPECT_GE(left, 4);
        EXPECT_GE(right, 4);
        EXPECT_LE(left + right, c.crisp ? 30 : 9);
        EXPECT_EQ(OnlyBlackAndWhite(image), c.crisp);
        if (c.crisp)
            EXPECT_EQ(FromImage(image), QStringList{c.text});
        // As dark on the whole as the bars drawn at full size.
        EXPECT_NEAR(BarInk(image), BarInk(Image(c.text, 1024, 73, Code128)), 0.03);
    }
    // The same for a QR code too large for its picture.
    EXPECT_THROW(Image(QString(1500, QLatin1Char('x')), 100, 100, QRCode), Gearloft::RuntimeException);
    const QImage qr = FittedImage(QString(1500, QLatin1Char('x')), 100, 100, QRCode);
    EXPECT_EQ(qr.size(), QSize(100, 100));
    EXPECT_EQ(qr.format(), QImage::Format_Grayscale8);

    try {
        FittedImage(QStringLiteral("ab\u4E2D"), 220, 73, Code128);
        FAIL() << "no exception";
    } catch (const Gearloft::RuntimeException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Bad character in input: \u4E2D"));
    }
    // Eighty letters are still drawn above, so this one more marks the limit, which scaling must
    // not hide.
    EXPECT_THROW(FittedImage(Letters(81), 220, 73, Code128), Gearloft::RuntimeException);
    EXPECT_THROW(FittedImage(QString(3000, QLatin1Char('x')), 220, 220, QRCode), Gearloft::RuntimeException);
}
