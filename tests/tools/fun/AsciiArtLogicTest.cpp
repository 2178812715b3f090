/*
 * Checks how a picture becomes lines of characters: ramps, output sizes, the effect of the
 * settings, and loading and shrinking of pictures. ReadPicture yields a reduced copy together with
 * the original size, and Convert can take both, so that proportions follow the original. Mostly
 * solid pictures are used, since they make each output character predictable.
 */
#include "tools/fun/AsciiArtLogic.h"
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace AsciiArtLogic;

namespace {
QImage Solid(int w, int h, QColor c, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(c);
    return image;
}
// The defaults are the neutral settings: first ramp, contrast 50, not inverted. A row names just
// what it changes.
Settings With(int cols, int style = 0, int contrast = 50, bool invert = false)
{
    Settings s;
    s.cols = cols;
    s.style = style;
    s.contrast = contrast;
    s.invert = invert;
    return s;
}
} // namespace

TEST(AsciiArtLogic, Ramps)
{
    // A ramp runs from the darkest character to the lightest. A style outside the five known ones
    // falls back to the first ramp.
    EXPECT_EQ(Ramp(0), QStringLiteral("@%#*+=-:. "));
    EXPECT_EQ(Ramp(-1), Ramp(0));
    EXPECT_EQ(Ramp(7), Ramp(0));
    EXPECT_EQ(Ramp(1).size(), 67);
    EXPECT_TRUE(Ramp(1).startsWith(QLatin1Char('$')) && Ramp(1).endsWith(QLatin1Char(' ')));
    EXPECT_EQ(Ramp(2), QStringLiteral("#+-. "));
    EXPECT_EQ(Ramp(3).size(), 5);
    EXPECT_EQ(Ramp(4), QStringLiteral("10"));
    EXPECT_EQ(StyleNames().size(), 5);
}

TEST(AsciiArtLogic, Sizes)
{
    // A character cell counts as twice as tall as wide, so rows are cols * h / w / 2, rounded and
    // kept within 1 to 1000. For 73 columns of a square picture that is 36.5, giving 37; the two
    // extreme shapes hit the limits.
    const struct { int cols; qint64 w, h; int rows; } cases[] = {
        {100, 300, 200, 33}, {20, 300, 200, 7}, {200, 300, 200, 67}, {100, 1, 1, 50}, {73, 10, 10, 37},
        {100, 100000, 1, 1}, {100, 1, 100000, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowsFor(c.cols, c.w, c.h), c.rows) << c.cols << " " << c.w << "x" << c.h;

    // Twice the columns halve the size, from 11.344 to 5.672. Twenty columns would ask for about
    // 56.7 but stop at the upper limit of 24; the lower limit is 3.
    EXPECT_NEAR(FitFontSize(720, 100), 11.344, 1e-3);
    EXPECT_NEAR(FitFontSize(720, 200), 5.672, 1e-3);
    EXPECT_EQ(FitFontSize(720, 20), 24);
    EXPECT_EQ(FitFontSize(100, 200), 3);
    EXPECT_EQ(FitFontSize(10, 100), 3);

    const QImage sample = MakeSample();
    EXPECT_EQ(sample.size(), QSize(300, 200));
    const Result r = Convert(sample, With(100));
    EXPECT_EQ(r.rows, 33);
    const QStringList lines = r.text.split(QLatin1Char('\n'));
    // Lines are joined without a newline at the end, so the split gives exactly one piece per row.
    EXPECT_EQ(lines.size(), 33);
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), 100);
    EXPECT_EQ(StatusText(QStringLiteral("sample"), 300, 200, r.cols, r.rows),
              QStringLiteral("sample: 300 x 200 pixels shown as 100 x 33 characters."));

    // A picture smaller than the grid still fills every cell: the single pixel is repeated over
    // 100 x 50 characters.
    const Result one = Convert(Solid(1, 1, Qt::black), With(100));
    EXPECT_EQ(one.text, QStringList(50, QString(100, QLatin1Char('@'))).join(QLatin1Char('\n')));
    EXPECT_TRUE(Convert(QImage(), With(100)).text.isEmpty());
}

TEST(AsciiArtLogic, Characters)
{
    const QColor black(0, 0, 0), white(255, 255, 255), transparent(0, 0, 0, 0);
    // Contrast 10 draws black and white together onto the neighbours + and = in the middle of the
    // ramp, while 100 pushes 64 and 192 to its ends. With two characters the switch lies between
    // 127 and 128. Transparent pixels count as white, so inverting turns them into @.
    const struct { QColor color; Settings s; QChar ch; } cases[] = {
        {black, With(20), u'@'}, {white, With(20), u' '},
        {black, With(20, 0, 50, true), u' '}, {white, With(20, 0, 50, true), u'@'},
        {black, With(20, 0, 10), u'+'}, {white, With(20, 0, 10), u'='},
        {QColor(64, 64, 64), With(20, 0, 100), u'@'}, {QColor(192, 192, 192), With(20, 0, 100), u' '},
        {black, With(20, 4), u'1'}, {white, With(20, 4), u'0'}, {QColor(128, 128, 128), With(20, 4), u'0'},
        {QColor(127, 127, 127), With(20, 4), u'1'},
        {black, With(20, 3), QChar(0x2588)}, {white, With(20, 1), u' '}, {black, With(20, 1), u'$'},
        {transparent, With(20), u' '}, {transparent, With(20, 0, 50, true), u'@'},
    };
    for (const auto& c : cases) {
        // The format with alpha is needed for the transparent rows; RGB32 would lose the
        // transparency.
        const Result r = Convert(Solid(40, 40, c.color, QImage::Format_ARGB32), c.s);
        ASSERT_FALSE(r.text.isEmpty());
        EXPECT_EQ(r.text.front(), c.ch) << c.color.name().toStdString() << " style " << c.s.style;
        EXPECT_EQ(r.text.count(c.ch), qsizetype(r.cols) * r.rows);
    }
}

TEST(AsciiArtLogic, MarginsAndReduction)
{
    QImage image = Solid(200, 100, Qt::white);
    {
        QPainter p(&image);
        p.fillRect(100, 0, 100, 100, Qt::black);
    }
    const Result r = Convert(image, With(40));
    // Forty columns over 200 pixels are 5 pixels each, so the edge lies after column 20. Checking
    // ten characters at either end leaves the edge itself out and shows that blanks are not
    // trimmed.
    for (const QString& line : r.text.split(QLatin1Char('\n'))) {
        EXPECT_EQ(line.size(), 40);
        EXPECT_TRUE(line.startsWith(QStringLiteral("          ")));
        EXPECT_TRUE(line.endsWith(QStringLiteral("@@@@@@@@@@")));
    }
    const QImage big = Solid(5000, 2500, Qt::gray);
    const QImage reduced = Reduced(big);
    EXPECT_EQ(reduced.size(), QSize(2000, 1000));
    EXPECT_EQ(Reduced(image).size(), image.size());
    // Sizes and status come from the full picture even when drawn from the copy.
    EXPECT_EQ(Convert(reduced, 5000, 2500, With(100)).rows, 25);
}

TEST(AsciiArtLogic, ReadPicture)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(Solid(3000, 1500, Qt::gray).save(big));
    // The size is that of the file, while the picture is already the reduced copy; a small picture
    // keeps its size.
    const Loaded loaded = ReadPicture(big);
    EXPECT_EQ(loaded.fullSize, QSize(3000, 1500));
    EXPECT_EQ(loaded.picture.size(), QSize(2000, 1000));

    const QString small = dir.filePath(QStringLiteral("small.jpg"));
    ASSERT_TRUE(Solid(64, 48, Qt::red).save(small));
    EXPECT_EQ(ReadPicture(small).fullSize, QSize(64, 48));
    EXPECT_EQ(ReadPicture(small).picture.size(), QSize(64, 48));

    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing writes the buffered text to disk before ReadPicture opens the file. The content is
    // no picture despite the name, which gives a null picture, as does a missing file.
    f.close();
    EXPECT_TRUE(ReadPicture(text).picture.isNull());
    EXPECT_TRUE(ReadPicture(dir.filePath(QStringLiteral("missing.png"))).picture.isNull());
}
