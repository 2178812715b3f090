/*
 * Checks the badges and favourite hearts that ToolBadges paints, both as plain values (colour,
 * label, point size) and as pixels. The value tests call the helpers directly with tables of
 * cases; the drawing tests paint onto a black canvas and then sample it, so a pixel that isn't
 * black was painted. Sizes scale with the square's side: a label takes 0.44 of it for up to two
 * code points and 0.34 for three, and a heart takes 0.9.
 */
#include "app/ITool.h"
#include "app/ToolBadges.h"
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

ToolBase MakeTool(const QString& name, const QString& category, const QString& icon)
{
    return ToolBase(name, category, QStringLiteral("desc"), QStringLiteral("kw"), icon);
}

QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

// Bounding box of the pixels that differ from black.
QRect InkBox(const QImage& image)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. An image
    // left wholly black therefore returns an empty box, which the callers test for before using
    // its centre.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

TEST(ToolBadges, CategoryColorTable)
{
    // Names match whatever their case, but only as a whole: "Texts" and " JSON" with its leading
    // space get the same grey as an unknown or empty category.
    const struct { const char* category; QRgb colour; } cases[] = {
        {"JSON", qRgb(10, 132, 255)},      {"json", qRgb(10, 132, 255)},
        {"Encoding", qRgb(175, 82, 222)},  {"CONVERTERS", qRgb(48, 176, 199)},
        {"Design", qRgb(255, 55, 95)},     {"security", qRgb(52, 199, 89)},
        {"Text", qRgb(88, 86, 214)},       {"Generators", qRgb(255, 149, 0)},
        {"Time", qRgb(50, 173, 230)},      {"System", qRgb(120, 120, 128)},
        {"Fun Stuff", qRgb(255, 204, 0)},  {"fun stuff", qRgb(255, 204, 0)},
        {"Database", qRgb(142, 142, 147)}, {"Network", qRgb(142, 142, 147)},
        {"", qRgb(142, 142, 147)},         {"Texts", qRgb(142, 142, 147)},
        {" JSON", qRgb(142, 142, 147)},
    };
    for (const auto& c : cases) {
        const QColor colour = ToolBadges::CategoryColor(QString::fromUtf8(c.category));
        EXPECT_EQ(colour.rgb(), c.colour) << c.category;
        // Needs its own check, because rgb() reports an opaque value whatever the colour's alpha
        // is.
        EXPECT_EQ(colour.alpha(), 255) << c.category;
    }
}

TEST(ToolBadges, LabelAndFontSize)
{
    // At side 36, three code points give 0.34 * 36 = 12.24 and shorter labels 0.44 * 36 = 15.84.
    // An empty icon falls back to the name's first character, so "Empty Icon" gives "E"; with the
    // name empty too, the label is empty and still gets the larger size.
    const struct { const char* name; const char* icon; const char* label; double size36; } cases[] = {
        {"JSON Formatter", "{ }", "{ }", 0.34 * 36},
        {"SQL Formatter", "SQL", "SQL", 0.34 * 36},
        {"JWT Debugger", "JWT", "JWT", 0.34 * 36},
        {"GUID Generator", "ID", "ID", 15.84},
        {"Number Base", "0x", "0x", 15.84},
        {"Hash Generator", "#", "#", 15.84},
        {"Backslash Escape", "\\\\", "\\\\", 15.84},
        {"Empty Icon", "", "E", 15.84},
        {"", "", "", 15.84},
    };
    for (const auto& c : cases) {
        const ToolBase tool = MakeTool(QString::fromUtf8(c.name), QStringLiteral("Text"), QString::fromUtf8(c.icon));
        const QString label = ToolBadges::BadgeLabel(tool);
        EXPECT_EQ(label, QString::fromUtf8(c.label)) << c.name;
        EXPECT_DOUBLE_EQ(ToolBadges::LabelPointSize(label, 36), c.size36) << c.name;
    }
}

TEST(ToolBadges, LabelCountsCodePoints)
{
    // Two characters outside the BMP are four UTF-16 units but two code points.
    const QString twoEmoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x81");
    EXPECT_DOUBLE_EQ(ToolBadges::LabelPointSize(twoEmoji, 100), 44.0);
    // An empty icon text takes the whole first code point of the name.
    const ToolBase tool = MakeTool(QString::fromUtf8("\xF0\x9F\x98\x80 Tool"), QStringLiteral("Text"), QString());
    EXPECT_EQ(ToolBadges::BadgeLabel(tool), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST(ToolBadges, DrawLeavesFontStateAsDescribed)
{
    QImage image = Canvas(64, 64);
    QPainter g(&image);
    const ToolBase twoChars = MakeTool(QStringLiteral("GUID Generator"), QStringLiteral("Generators"), QStringLiteral("ID"));
    // The painter keeps the font and pen of the last call, so the values read after each call are
    // those it left behind: here 0.44 * 36 = 15.84 in white.
    ToolBadges::Draw(g, 0, 0, 36, twoChars);
    EXPECT_NEAR(g.font().pointSizeF(), 15.84, 1e-9);
    EXPECT_FALSE(g.font().bold());
    EXPECT_EQ(g.pen().color().rgb(), qRgb(255, 255, 255));

    ToolBadges::DrawHeart(g, 0, 0, 28, true, QColor(255, 69, 58));
    EXPECT_NEAR(g.font().pointSizeF(), 25.2, 1e-9);
    EXPECT_FALSE(g.font().bold());
    EXPECT_EQ(g.pen().color().rgb(), qRgb(255, 69, 58));
}

TEST(ToolBadges, DrawFillsRoundedSquareInCategoryColour)
{
    QImage image = Canvas(60, 60);
    {
        // The inner block destroys the painter before the image is read, so painting has ended by
        // then.
        QPainter g(&image);
        const ToolBase tool = MakeTool(QStringLiteral("JSON Formatter"), QStringLiteral("JSON"), QStringLiteral("{ }"));
        ToolBadges::Draw(g, 10, 10, 36, tool);
    }
    // Inside the square, away from the label: category colour.
    EXPECT_EQ(image.pixel(14, 28), qRgb(10, 132, 255));
    EXPECT_EQ(image.pixel(28, 43), qRgb(10, 132, 255));
    // The very corner is cut off by the 5.4 px radius; outside stays untouched.
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));
    // A side of 36 from 10 covers pixels 10 to 45, so columns 9 and 46 are the first ones outside.
    EXPECT_EQ(image.pixel(9, 28), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(46, 28), qRgb(0, 0, 0));
    // Some white label pixels lie near the middle.
    bool white = false;
    for (int y = 16; y < 40 && !white; ++y) {
        // The badge's blue has a lightness of about 132, (255 + 10) / 2, so a value over 200 can
        // only come from the label. The threshold also leaves room for smoothed glyph edges.
        for (int x = 16; x < 40 && !white; ++x)
            white = QColor(image.pixel(x, y)).lightness() > 200;
    }
    EXPECT_TRUE(white);
}

TEST(ToolBadges, HeartGlyphsAndPlacement)
{
    EXPECT_EQ(ToolBadges::HeartGlyph(true), QChar(0x2665));
    EXPECT_EQ(ToolBadges::HeartGlyph(false), QChar(0x2661));
    EXPECT_DOUBLE_EQ(ToolBadges::HeartPointSize(28), 25.2);

    QImage solid = Canvas(80, 80);
    QImage outline = Canvas(80, 80);
    {
        QPainter g(&solid);
        ToolBadges::DrawHeart(g, 20, 20, 28, true, QColor(255, 69, 58));
    }
    {
        QPainter g(&outline);
        ToolBadges::DrawHeart(g, 20, 20, 28, false, QColor(255, 69, 58));
    }
    const QRect solidBox = InkBox(solid);
    const QRect outlineBox = InkBox(outline);
    ASSERT_FALSE(solidBox.isEmpty());
    ASSERT_FALSE(outlineBox.isEmpty());
    EXPECT_NE(solid, outline);
    // Centred horizontally in the 28 px square at x 20 (centre 34).
    EXPECT_NEAR(solidBox.center().x(), 34, 3);
    // The solid heart's middle is painted in the given colour; the outline's is not.
    const QPoint mid = solidBox.center();
    EXPECT_EQ(solid.pixel(mid), qRgb(255, 69, 58));
    EXPECT_EQ(outline.pixel(outlineBox.center()), qRgb(0, 0, 0));
}
