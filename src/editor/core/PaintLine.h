#pragma once
// Drawing and measuring of one document line (a TextLine and its runs).
// The run widths are cached on the runs with the font name and size they
// were measured in, so an unchanged line costs no text measuring.
#include "editor/text/GapBuffer.h"
#include "editor/text/TextLine.h"
#include <QFont>
#include <QFontMetricsF>
#include <QPixmap>
#include <array>
#include <optional>

class QPainter;

namespace SyntaxArea {

// A drawing surface with its current font, like a graphics context: the
// font's name and size key the width caches; bold, italic and underline
// are switched per run. Painter may be null for measuring only. The font
// name is the cache key: the editor marks it while invisible characters
// are shown, since they change what runs measure.
class LineGraphics {
public:
    LineGraphics(QPainter* painter, const QFont& font, const QString& fontName, qint64 fontSize, double width,
                 double height);

    QPainter* Painter() const { return mPainter; }
    const QString& FontName() const { return mFontName; }
    qint64 FontSize() const { return mFontSize; }
    double Width() const { return mWidth; }
    double Height() const { return mHeight; }

    void SetFont(const QFont& font, const QString& fontName, qint64 fontSize);
    void SetStyle(bool bold, bool italic, bool underline);
    bool Bold() const { return mBold; }

    double TextWidth(const QString& text);
    // The advance every printable ASCII character has in the current style,
    // or 0 when they differ. Checked once per font and style.
    double FixedAdvance();
    // Width of stored text: count x FixedAdvance() when every character is
    // printable ASCII, else measured with the font.
    double StoredTextWidth(const GapBuffer& storage, qint64 offset, qint64 length);
    // Height of one line of text and the font's ascent, in plain style.
    double TextHeight();
    double Ascent();

    void SetColor(Color color);
    Color CurrentColor() const { return mColor; }
    void DrawText(const QString& text, double x, double baseline);

private:
    const QFontMetricsF& Metrics();
    QFont StyledFont() const;
    int StyleIndex() const { return (mBold ? 1 : 0) | (mItalic ? 2 : 0) | (mUnderline ? 4 : 0); }

    QPainter* mPainter;
    QFont mFont;
    QString mFontKey; // mFont.key(), made on first use
    QString mFontName;
    qint64 mFontSize;
    double mWidth;
    double mHeight;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    Color mColor = 0xFF000000u;
    std::array<std::optional<QFontMetricsF>, 8> mMetrics;
    std::array<double, 8> mAdvances = {-1, -1, -1, -1, -1, -1, -1, -1}; // -1: not checked yet
};

namespace LinePainter {

// Draws the line's runs from x on the baseline y. Selection offsets are
// document offsets. drawLeadingWhitespace false skips the blank runs
// before the first text run (used for the closing line behind a fold).
void Paint(TextLine& line, const GapBuffer& storage, LineGraphics& g, double x, double y, Color textColor,
           bool showInvisibles, Color invisibleColor, qint64 selectionStart, qint64 selectionLength,
           bool drawLeadingWhitespace, bool indentVisually, const QPixmap* foldTrail);

// What stands on screen for the character at a line-local index.
QString CharToDisplayAt(const TextLine& line, const GapBuffer& storage, qint64 offset, bool showInvisibles);

// The run under a pixel position measured from the start of the line's text.
// Runs up to that position are measured in g's font first when their width
// is unknown or belongs to another font, as painting would measure them.
TextSegmentPtr LocalSegmentForXPos(const TextLine& line, const GapBuffer& storage, LineGraphics& g,
                                   bool showInvisibles, qint64 x);

// True when the stored characters are all printable ASCII.
bool PlainAscii(const GapBuffer& storage, qint64 offset, qint64 length);

// Text runs at least this long have their prefixes measured in pieces.
constexpr qint64 kLongRunLength = 16384;

// Width of the first `length` characters (negative: the whole line). In a
// very long text run, unmeasured pieces far before `length` are estimated
// unless `exact` is set (the editor measures them between events).
float TextWidth(TextLine& line, const GapBuffer& storage, LineGraphics& g, bool showInvisibles, qint64 length,
                bool exact = false);

// Prints the line within `width` pixels from x, cutting or wrapping;
// returns the number of rows used.
qint64 PrinterPaint(TextLine& line, const GapBuffer& storage, LineGraphics& g, double x, double y, qint64 width,
                    Color textColor, bool showInvisibles, bool wrap, bool indentVisually);

} // namespace LinePainter

} // namespace SyntaxArea
