/*
 * Measures and draws one line of editor text with Qt, run by run, and keeps widths at several
 * levels so that repeated paints need little font work. LineGraphics holds the painter, font,
 * style and colour and answers width questions; the LinePainter functions walk a line's runs, fill
 * in missing widths and draw the part in view. A run's width counts as valid while its LastFont
 * and LastSize match the current font. Lines with very many runs also get a prefix index, and very
 * long runs get piece widths that follow buffer edits. The index and piece caches are shared
 * globals without a lock, so their users must stay on one thread.
 */
#include "editor/core/PaintLine.h"
#include "editor/core/ColorHelpers.h"
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

namespace SyntaxArea {

// ---------------------------------------------------------------- LineGraphics

LineGraphics::LineGraphics(QPainter* painter, const QFont& font, const QString& fontName, qint64 fontSize,
                           double width, double height)
    : mPainter(painter), mFont(font), mFontName(fontName), mFontSize(fontSize), mWidth(width), mHeight(height)
{
    // The painter may be null: the object then serves for measuring, and the drawing calls below
    // do nothing visible.
    if (mPainter)
        mPainter->setFont(mFont);
}

// Switches the base font. The metrics and advances are dropped only when the font really differs,
// so calling this before each paint with the same font stays cheap.
void LineGraphics::SetFont(const QFont& font, const QString& fontName, qint64 fontSize)
{
    if (fontName != mFontName || fontSize != mFontSize || font != mFont) {
        mFont = font;
        mFontName = fontName;
        mFontSize = fontSize;
        // An empty key makes TextWidth ask the new font for its key on the next shaped text.
        mFontKey.clear();
        for (auto& m : mMetrics)
            m.reset();
        // -1 means not measured yet; 0 is a real result of FixedAdvance, meaning not fixed-pitch.
        mAdvances.fill(-1);
    }
    // The flags go back to plain together with the painter's font. If they kept their old values,
    // SetStyle could return early and leave the painter in the wrong font.
    mBold = mItalic = mUnderline = false;
    if (mPainter)
        mPainter->setFont(mFont);
}

// The three flags replace the bold, italic and underline settings of the base font instead of
// adding to them.
QFont LineGraphics::StyledFont() const
{
    QFont f = mFont;
    f.setBold(mBold);
    f.setItalic(mItalic);
    f.setUnderline(mUnderline);
    return f;
}

void LineGraphics::SetStyle(bool bold, bool italic, bool underline)
{
    // Runs often share a style, so this skips a painter font change. It relies on the painter's
    // font being changed through this class alone.
    if (bold == mBold && italic == mItalic && underline == mUnderline)
        return;
    mBold = bold;
    mItalic = italic;
    mUnderline = underline;
    if (mPainter)
        mPainter->setFont(StyledFont());
}

// Metrics are built on first use, one slot per style. The returned reference lives until SetFont
// brings in a different font, which resets the slots.
const QFontMetricsF& LineGraphics::Metrics()
{
    auto& slot = mMetrics[size_t(StyleIndex())];
    if (!slot)
        slot.emplace(StyledFont());
    return *slot;
}

namespace {

// Widths of short texts that need the font's shaping (not plain ASCII), per
// font and style: a line is re-coloured after every edit and its runs are
// rebuilt, but most of them hold the same texts as before.
struct ShapedWidths {
    // The tables hold widths of one base font at a time; the style is not part of the key because
    // it selects the table.
    QString FontKey;
    // Eight tables cover the combinations of bold, italic and underline.
    QHash<QString, double> Widths[8];
};
// Guards gShaped. It is held for the lookup and for the insertion, but not while the font
// measures.
std::mutex gShapedMutex;
ShapedWidths gShaped;
// Longer texts are measured directly each time, so the tables never hold big strings.
constexpr qsizetype kShapedTextMax = 256;
// The limit applies to each style's table, which is emptied completely when it is full.
constexpr qsizetype kShapedEntriesMax = 65536;

// The subtraction is unsigned, so one comparison checks both ends of 0x20 to 0x7E: 'A' gives 0x21
// and passes, while a tab (0x09) wraps to a huge value and fails. An empty text passes.
bool PlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() - 0x20u > 0x5Eu)
            return false;
    return true;
}

} // namespace

// Plain ASCII and long texts go straight to the metrics; other texts are looked up in the shared
// table first and stored there after measuring.
double LineGraphics::TextWidth(const QString& text)
{
    if (text.isEmpty())
        return 0.0;
    if (text.size() > kShapedTextMax || PlainAscii(text))
        return Metrics().horizontalAdvance(text);
    if (mFontKey.isEmpty())
        mFontKey = mFont.key();
    const size_t style = size_t(StyleIndex());
    {
        std::lock_guard<std::mutex> guard(gShapedMutex);
        // The first lookup with another font empties all eight tables, so widths of two fonts are
        // never mixed.
        if (gShaped.FontKey != mFontKey) {
            gShaped.FontKey = mFontKey;
            for (auto& h : gShaped.Widths)
                h.clear();
        }
        const auto it = gShaped.Widths[style].constFind(text);
        if (it != gShaped.Widths[style].constEnd())
            return *it;
    }
    // Measured without the lock, so slow shaping does not hold up other threads. Two threads may
    // measure the same text, which costs time but gives the same entry.
    const double w = Metrics().horizontalAdvance(text);
    std::lock_guard<std::mutex> guard(gShapedMutex);
    // Another thread may have switched the tables to its own font in the meantime. The width is
    // then returned but not stored, since it would be wrong for that font.
    if (gShaped.FontKey == mFontKey) {
        auto& h = gShaped.Widths[style];
        if (h.size() >= kShapedEntriesMax)
            h.clear();
        h.insert(text, w);
    }
    return w;
}

// True when the stored characters [offset, offset + length) are all
// printable ASCII (no tabs, controls or other characters).
static bool PrintableAscii(const GapBuffer& storage, qint64 offset, qint64 length)
{
    // A span outside the buffer counts as not printable, which sends callers down their general
    // path.
    if (offset < 0 || length < 0 || offset + length > storage.Length())
        return false;
    // Raw cells: ASCII is stored as itself at every width, anything else
    // (escapes included) is 0x80 or more.
    bool printable = true;
    // The flag is only ever cleared, so one bad cell in any run decides the result for the whole
    // span.
    storage.ForEachRun(offset, length, [&](auto run, qint64) {
        size_t i = 0;
        if constexpr (std::is_same_v<decltype(run), NarrowRun>) {
            // Eight cells at a time: a high bit marks a byte below 0x20
            // (first term) or above 0x7E (second term).
            constexpr quint64 kOnes = 0x0101010101010101ull;
            constexpr quint64 kHighs = 0x8080808080808080ull;
            for (; i + 8 <= run.size(); i += 8) {
                // Copying with memcpy avoids an unaligned read, as the cells may start at any
                // address.
                quint64 x;
                std::memcpy(&x, run.Cells + i, 8);
                // The plain x term catches bytes of 0x80 and more. For 0x1F the first term gives
                // 0xFF & 0xE0, with the high bit set; for 0x7F the second gives 0x80. Borrows and
                // carries into a neighbouring byte start only at a byte that is itself bad, so
                // they cannot turn a good block into a bad one.
                if ((((x - kOnes * 0x20) & ~x) | (x + kOnes) | x) & kHighs) {
                    printable = false;
                    return false;
                }
            }
        }
        // Finishes the last cells of a narrow run, at most seven, and checks all cells of the
        // wider kinds.
        for (; i < run.size(); ++i) {
            if (quint32(run.Raw(i)) - 0x20u > 0x5Eu) {
                printable = false;
                return false;
            }
        }
        return true;
    });
    return printable;
}

// Returns the one width shared by all printable ASCII characters in the current style, or 0 when
// there is none. Callers test for a value above 0 before they replace measuring with a
// multiplication. The answer is kept per style until the font changes.
double LineGraphics::FixedAdvance()
{
    double& advance = mAdvances[size_t(StyleIndex())];
    if (advance < 0) {
        const QFontMetricsF& m = Metrics();
        const double w = m.horizontalAdvance(QLatin1Char(' '));
        bool same = w > 0;
        QString all;
        // Covers the 95 characters 0x20 to 0x7E and stops at the first one whose width differs
        // from the space.
        for (char16_t c = 0x20; same && c < 0x7F; ++c) {
            same = m.horizontalAdvance(QChar(c)) == w;
            all += QChar(c);
        }
        // Strings must add up too (no kerning).
        same = same && std::abs(m.horizontalAdvance(all) - w * double(all.size())) < 1e-6 * double(all.size());
        // Repeats the set eight times, 760 characters, against a fixed tolerance, so that a tiny
        // error per character that adds up over a long text is noticed too.
        same = same && std::abs(m.horizontalAdvance(all.repeated(8)) - w * double(8 * all.size())) < 1e-3;
        advance = same ? w : 0.0;
    }
    return advance;
}

// Avoids copying text out of the buffer where it can: ten printable characters at an advance of 8
// give 80 without a string. Anything else is fetched and measured by TextWidth. The result depends
// on the style set before the call.
double LineGraphics::StoredTextWidth(const GapBuffer& storage, qint64 offset, qint64 length)
{
    if (length <= 0)
        return 0.0;
    const double advance = FixedAdvance();
    if (advance > 0 && PrintableAscii(storage, offset, length))
        return double(length) * advance;
    return TextWidth(storage.GetQString(offset, length));
}

// Reads slot 0 directly instead of calling Metrics(), so the row height does not depend on the
// style that the last run left behind.
double LineGraphics::TextHeight()
{
    auto& slot = mMetrics[0];
    if (!slot)
        slot.emplace(mFont);
    return slot->height();
}

// Uses slot 0 for the same reason as TextHeight: baseline and row top must not shift with the
// style in use.
double LineGraphics::Ascent()
{
    auto& slot = mMetrics[0];
    if (!slot)
        slot.emplace(mFont);
    return slot->ascent();
}

void LineGraphics::SetColor(Color color)
{
    // The colour is remembered even without a painter, because drawing code reads it back to
    // restore it later.
    mColor = color;
    if (mPainter)
        mPainter->setPen(QColor::fromRgba(color));
}

// The y coordinate is the baseline, not the top of the text; code that needs the top subtracts
// Ascent().
void LineGraphics::DrawText(const QString& text, double x, double baseline)
{
    if (mPainter && !text.isEmpty())
        mPainter->drawText(QPointF(x, baseline), text);
}

// ---------------------------------------------------------------- helpers

namespace {

const QString kPilcrow = QStringLiteral("\u00B6");
const QString kNulMark = QStringLiteral("\u2400");
const QString kTabMark = QStringLiteral("\u00BB");
const QString kSpaceMark = QStringLiteral("\u00B7");

QString StoredText(const GapBuffer& storage, qint64 offset, qint64 length)
{
    if (length <= 0)
        return {};
    return storage.GetQString(offset, length);
}

// The label's range is relative to the line, so the line's offset is added. Two spaces on each
// side leave room for the rounded tag. A run that is not a TextPlaceholder yields just the four
// spaces.
QString PlaceholderDisplay(const TextLine& line, const GapBuffer& storage, const TextSegment& run)
{
    const auto* ph = dynamic_cast<const TextPlaceholder*>(&run);
    QString label;
    if (ph)
        label = StoredText(storage, ph->TextRange.Offset() + line.Offset(), ph->TextRange.Length());
    return QStringLiteral("  ") + label + QStringLiteral("  ");
}

// The character replaced is U+0001. One character is exchanged for one, so positions in the
// display text still match document offsets when DrawSpan cuts it.
QString ReplaceNul(QString text)
{
    if (text.contains(QChar(1)))
        text.replace(QChar(1), kNulMark);
    return text;
}

void DrawPlaceholderTag(QPainter* p, double x, double top, double width, double height, double arc, Color fill,
                        Color border)
{
    if (!p)
        return;
    // Saving and restoring keeps the pen, brush and antialiasing of the tag away from the text
    // drawn next.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    QRectF r(x, top, width, height);
    p->setPen(QColor::fromRgba(border));
    p->setBrush(QColor::fromRgba(fill));
    // The half-unit inset puts the one-unit border inside the rectangle instead of across its
    // edge. The arc is a diameter, while Qt expects radii, hence the halves.
    p->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), arc / 2, arc / 2);
    p->restore();
}

Color SystemHighlight()
{
    // The alpha bits are forced on, so the result is opaque whatever the palette holds.
    return QApplication::palette().color(QPalette::Highlight).rgba() | 0xFF000000u;
}

} // namespace

namespace LinePainter {

namespace {

// Huge lines (a minified document on one line) keep a prefix index of their
// run widths, so a paint touches only the runs in view and measuring an
// offset is a binary search. An index is valid while the line has the same
// run objects, font and tab width.
constexpr size_t kIndexedRuns = 2048;

struct RunIndex {
    // Used for comparing addresses and never dereferenced, so an index may outlive its line.
    const TextLine* Line = nullptr;
    // Weak pointers recognise the run objects without keeping them alive. A freed run gives null
    // from lock(), so a new run at the same address is not mistaken for it.
    std::weak_ptr<TextSegment> First;
    std::weak_ptr<TextSegment> Last;
    size_t Count = 0;
    QString FontName;
    qint64 FontSize = 0;
    qint64 TabWidth = 0;
    // Runs of width 8, 16 and 8 give 8, 24 and 32. The values never decrease, which the binary
    // search needs.
    std::vector<float> Ends; // width of the runs up to and including each run
};

std::array<RunIndex, 4> gRunIndexes;
// Counts up without end; the remainder by the array size picks the slot to replace in turn.
size_t gNextRunIndex = 0;

// Returns null for lines below the size limit or when nothing matches. Identity rests on the run
// count and the first and last run, so users still check the width of each run they visit.
RunIndex* FindRunIndex(const TextLine& line, const LineGraphics& g)
{
    const auto& words = line.Words();
    if (words.size() < kIndexedRuns)
        return nullptr;
    for (RunIndex& index : gRunIndexes) {
        if (index.Line == &line && index.Count == words.size() && index.FontSize == g.FontSize()
            && index.TabWidth == line.TabWidth() && index.FontName == g.FontName()
            && index.First.lock() == words.front() && index.Last.lock() == words.back())
            return &index;
    }
    return nullptr;
}

// Meant to run after a full pass has measured the runs. It gives up as soon as one run lacks a
// valid width in the current font.
void BuildRunIndex(const TextLine& line, const LineGraphics& g)
{
    const auto& words = line.Words();
    if (words.size() < kIndexedRuns)
        return;
    RunIndex* slot = nullptr;
    // A line that already has a slot gets the same one again, so two indexes never compete for one
    // line.
    for (RunIndex& index : gRunIndexes)
        if (index.Line == &line)
            slot = &index;
    if (!slot)
        slot = &gRunIndexes[gNextRunIndex++ % gRunIndexes.size()];
    // The slot stays unowned while it is being filled; an early return below then leaves no
    // half-built index to be found.
    slot->Line = nullptr;
    slot->Ends.resize(words.size());
    float sum = 0.0f;
    for (size_t i = 0; i < words.size(); ++i) {
        const TextSegment& run = *words[i];
        // An estimated width is stored with LastSize 0, so it fails this test and no index is
        // built on estimates.
        if (run.Width < 0 || run.LastSize != g.FontSize() || run.LastFont != g.FontName())
            return;
        sum = float(sum + run.Width);
        slot->Ends[i] = sum;
    }
    slot->Line = &line;
    slot->First = words.front();
    slot->Last = words.back();
    slot->Count = words.size();
    slot->FontName = g.FontName();
    slot->FontSize = g.FontSize();
    slot->TabWidth = line.TabWidth();
}

// Prefixes of very long text runs (a huge line with few breaks) are
// measured in pieces. Piece widths are kept per buffer, font and style in
// document offsets and follow the buffer's edits (pieces an edit touched
// are dropped, later ones move), so after an edit only the pieces around
// it are measured again.
constexpr qint64 kPiece = 512;

struct Piece {
    // A document offset, not an offset in the line or run, so runs can be rebuilt without losing
    // their pieces.
    qint64 Start = 0;
    qint64 Length = 0;
    double Width = 0;
};

struct PieceWidths {
    quint64 Buffer = 0; // GapBuffer::Id
    // The buffer version that the pieces match; PiecesFor applies the edits made since then.
    quint64 Version = 0;
    QString FontName;
    qint64 FontSize = 0;
    // -1 equals no real style, so an unused slot is never taken for a match.
    int Style = -1;
    std::vector<Piece> Pieces; // by Start, not overlapping
};

std::array<PieceWidths, 4> gPieceWidths;
size_t gNextPieceWidths = 0;

// Compacts the list in place and keeps its order. With 10 characters removed and 4 inserted at
// 1000, piece 0 to 512 stays, piece 512 to 1024 is dropped, and the piece at 1024 moves to 1018.
// The hole between is measured again when needed.
void FollowEdit(std::vector<Piece>& pieces, const GapBuffer::Edit& e)
{
    const qint64 delta = e.Inserted - e.Removed;
    size_t out = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece p = pieces[i];
        // A piece that ends exactly at the edit is untouched. Likewise, one that starts where text
        // is merely inserted moves as a whole.
        if (p.Start + p.Length <= e.Offset) {
            // before the edit: unchanged
        } else if (p.Start >= e.Offset + e.Removed) {
            p.Start += delta;
        } else {
            continue; // touched by the edit
        }
        pieces[out++] = p;
    }
    pieces.resize(out);
}

// Returns the piece list for this buffer, font and style, brought up to the buffer's current
// version. If there is none, the next slot in turn is emptied and taken over.
PieceWidths& PiecesFor(const GapBuffer& storage, const LineGraphics& g, int style)
{
    for (PieceWidths& p : gPieceWidths) {
        if (p.Buffer != storage.Id() || p.Style != style || p.FontSize != g.FontSize() || p.FontName != g.FontName())
            continue;
        if (p.Version != storage.Version()) {
            std::vector<GapBuffer::Edit> edits;
            if (storage.EditsSince(p.Version, edits)) {
                // The edits are applied one after another, each to the offsets as the one before
                // it left them.
                for (const GapBuffer::Edit& e : edits)
                    FollowEdit(p.Pieces, e);
            } else {
                // Without a list of edits there is no telling which pieces still fit, so all are
                // measured anew.
                p.Pieces.clear();
            }
            p.Version = storage.Version();
        }
        return p;
    }
    PieceWidths& slot = gPieceWidths[gNextPieceWidths++ % gPieceWidths.size()];
    slot.Pieces.clear();
    slot.Buffer = storage.Id();
    slot.Version = storage.Version();
    slot.FontName = g.FontName();
    slot.FontSize = g.FontSize();
    slot.Style = style;
    return slot;
}

// A call that may estimate measures at most this many characters before the
// end of the span it was asked for; unmeasured pieces further back count at
// the font's average advance until the editor measures them between events.
constexpr qint64 kExactChars = 65536;

// Needs the wanted style to be set on g. In a font of varying widths the letter x stands for the
// average.
double AverageAdvance(LineGraphics& g)
{
    const double fixed = g.FixedAdvance();
    return fixed > 0 ? fixed : g.TextWidth(QStringLiteral("x"));
}

// Width of the first n characters (0 < n <= length) of a long text run, in
// the run's style (already set on g). With `estimated` null every piece is
// measured; otherwise far unmeasured pieces are estimated and *estimated is
// set when that happened.
double LongRunPrefixWidth(const TextLine& line, const GapBuffer& storage, LineGraphics& g, const TextSegmentPtr& run,
                          qint64 n, bool* estimated = nullptr)
{
    const qint64 start = run->Offset() + line.Offset();
    const qint64 runEnd = start + run->Length();
    const qint64 end = start + std::clamp<qint64>(n, 0, run->Length());
    // With estimates allowed and the end 100000 characters into the run, exact measuring starts at
    // character 34464 and the rest before it may be estimated.
    const qint64 exactFrom = estimated ? std::max(start, end - kExactChars) : start;
    // Must describe the same style that the caller set on g, or widths would be stored under the
    // wrong style.
    const int style = (run->Bold ? 1 : 0) | (run->Italic ? 2 : 0) | (run->Underline ? 4 : 0);
    // The reference is kept through the whole loop. That works because nothing called in the loop
    // reaches PiecesFor, which could hand the slot to another buffer.
    std::vector<Piece>& pieces = PiecesFor(storage, g, style).Pieces;
    auto byStart = [](const Piece& p, qint64 at) { return p.Start < at; };
    double sum = 0.0;
    qint64 pos = start;
    size_t i = size_t(std::lower_bound(pieces.begin(), pieces.end(), pos, byStart) - pieces.begin());
    while (pos < end) {
        // A piece is usable if it begins exactly at pos and stays inside this run; otherwise its
        // width would include text of a neighbouring run.
        if (i < pieces.size() && pieces[i].Start == pos && pieces[i].Start + pieces[i].Length <= runEnd) {
            const Piece& p = pieces[i];
            // The span ends inside this piece, so just its first part is measured. With pieces of
            // 512 and n = 700, the first width is taken as is and 188 characters are measured.
            if (pos + p.Length > end)
                return sum + g.StoredTextWidth(storage, pos, end - pos);
            sum += p.Width;
            pos += p.Length;
            ++i;
            continue;
        }
        if (pos < exactFrom) {
            // Far back and not measured yet: estimated up to the next piece.
            qint64 to = std::min(exactFrom, end);
            if (i < pieces.size() && pieces[i].Start > pos)
                to = std::min(to, pieces[i].Start);
            sum += double(to - pos) * AverageAdvance(g);
            *estimated = true;
            pos = to;
            // Keeps i at the first piece that starts at or after pos, as the test at the top of
            // the loop expects.
            while (i < pieces.size() && pieces[i].Start < pos)
                ++i;
            continue;
        }
        // No usable piece here: measure one, up to the next piece at most.
        qint64 limit = std::min(pos + kPiece, runEnd);
        // Stopping at the next piece keeps the list free of overlaps. The limit still lies beyond
        // pos, so each round makes progress.
        if (i < pieces.size() && pieces[i].Start > pos)
            limit = std::min(limit, pieces[i].Start);
        Piece fresh{pos, limit - pos, g.StoredTextWidth(storage, pos, limit - pos)};
        // Drop pieces that overlap the new one (they reach outside the run).
        size_t first = i;
        while (first > 0 && pieces[first - 1].Start + pieces[first - 1].Length > pos)
            --first;
        size_t last = i;
        while (last < pieces.size() && pieces[last].Start < limit)
            ++last;
        pieces.erase(pieces.begin() + qsizetype(first), pieces.begin() + qsizetype(last));
        // Inserted where the overlapping pieces were removed, which keeps the list sorted by Start
        // for the binary search.
        pieces.insert(pieces.begin() + qsizetype(first), fresh);
        i = first + 1;
        // The whole piece has been measured and stored although the span ends inside it; the part
        // needed is measured separately, and later calls find the piece ready.
        if (limit > end)
            return sum + g.StoredTextWidth(storage, pos, end - pos);
        sum += fresh.Width;
        pos = limit;
    }
    return sum;
}

// The last character offset in a long run whose prefix width is at most
// `width` (a search over the cached pieces; far pieces may be estimated).
qint64 LongRunCharAt(const TextLine& line, const GapBuffer& storage, LineGraphics& g, const TextSegmentPtr& run,
                     double width, bool* estimated)
{
    qint64 lo = 0;
    qint64 hi = run->Length();
    while (lo < hi) {
        // Rounding up makes sure the range shrinks: with lo = 4 and hi = 5, mid is 5, while
        // rounding down would give 4 forever. It also keeps mid at 1 or more, as the prefix width
        // requires. When even the first character is too wide, the result is 0.
        const qint64 mid = lo + (hi - lo + 1) / 2;
        if (LongRunPrefixWidth(line, storage, g, run, mid, estimated) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Draws text that starts at document offset s and stands for `length`
// characters there, the selected part in the selection colour.
void DrawSpan(LineGraphics& g, const QString& display, qint64 s, qint64 length, double x, double y,
              qint64 selectionStart, qint64 selectionLength);

// The text a short run stands for on screen, before its invisible marks.
QString RunDisplay(const TextLine& line, const GapBuffer& storage, const TextSegment& run, bool showInvisibles)
{
    switch (run.Type) {
    case SegmentSpace:
        return QStringLiteral(" ");
    case SegmentTab:
        return line.TabChar();
    // With the marks hidden the text is empty, so a line end takes no width.
    case SegmentLineEnd:
        return showInvisibles ? kPilcrow : QString();
    case SegmentPlaceholder:
        return PlaceholderDisplay(line, storage, run);
    default:
        return ReplaceNul(StoredText(storage, run.Offset() + line.Offset(), run.Length()));
    }
}

// Chooses a run's display text and colour, measures it when its cached
// width is gone, and draws it when `draw` allows and it is in view.
// Returns true when the run's width is an estimate (measure it again later).
bool PaintRun(const TextLine& line, const GapBuffer& storage, LineGraphics& g, const TextSegmentPtr& runPtr, double x,
              double y, bool showInvisibles, Color invisibleColor, qint64 selectionStart, qint64 selectionLength,
              double ascent, double textHeight, bool visibleRow)
{
    TextSegment& run = *runPtr;
    const qint64 s = run.Offset() + line.Offset();
    const qint64 type = run.Type;
    // The default for spaces, tabs and line ends; text and placeholders replace it with their own
    // colour below.
    g.SetColor(invisibleColor);
    // The line's own styles rule this path out, because the pieces are measured in the run's style
    // alone.
    if (type == SegmentText && run.Length() >= kLongRunLength && !line.Bold && !line.Italic && !line.Underline) {
        // A long run is measured in pieces and, in a fixed-pitch font, only
        // the characters in view are drawn; no copy of the whole run.
        g.SetColor(run.TextColor);
        g.SetStyle(run.Bold, run.Italic, run.Underline);
        bool estimated = false;
        if (run.Width < 0)
            run.Width = LongRunPrefixWidth(line, storage, g, runPtr, run.Length(), &estimated);
        // Out of view there is nothing to draw, but the caller must still learn whether the width
        // is an estimate.
        if (x + run.Width < 0 || x >= g.Width() || !visibleRow)
            return estimated;
        const double advance = g.FixedAdvance();
        if (advance > 0) {
            // With x = -1000, an advance of 8 and a view 800 wide, drawing starts at character 123
            // and covers 104 characters. The extra two on each side cover characters cut by the
            // edges.
            const qint64 from = std::clamp<qint64>(qint64(std::floor(-x / advance)) - 2, 0, run.Length());
            const qint64 count = std::min<qint64>(run.Length() - from, qint64(std::ceil(g.Width() / advance)) + 4);
            const double before = from > 0 ? LongRunPrefixWidth(line, storage, g, runPtr, from, &estimated) : 0.0;
            // The window was computed as if every character had the same advance. Both the text
            // before it and the text in it must bear this out; otherwise the general path below
            // finds the window again.
            if (std::abs(before - double(from) * advance) < 0.01
                && std::abs(g.StoredTextWidth(storage, s + from, count) - double(count) * advance) < 0.01) {
                DrawSpan(g, ReplaceNul(StoredText(storage, s + from, count)), s + from, count, x + before, y,
                         selectionStart, selectionLength);
                return estimated;
            }
        }
        // Characters of other widths: the window in view is found through
        // the pieces, never by drawing the whole run.
        const double average = AverageAdvance(g);
        const qint64 from = x < 0 ? std::max<qint64>(0, LongRunCharAt(line, storage, g, runPtr, -x, &estimated) - 2) : 0;
        // The doubling and the extra 64 allow for characters narrower than the average: a view of
        // 800 with an average of 8 takes 264. The lower bound of 1.0 keeps the division from
        // blowing up the count.
        const qint64 count =
            std::min<qint64>(run.Length() - from, 2 * qint64(std::ceil(g.Width() / std::max(average, 1.0))) + 64);
        const double before = from > 0 ? LongRunPrefixWidth(line, storage, g, runPtr, from, &estimated) : 0.0;
        DrawSpan(g, ReplaceNul(StoredText(storage, s + from, count)), s + from, count, x + before, y, selectionStart,
                 selectionLength);
        return estimated;
    }
    QString display = RunDisplay(line, storage, run, showInvisibles);
    if (type != SegmentSpace && type != SegmentTab && type != SegmentLineEnd)
        g.SetColor(run.TextColor);
    g.SetStyle(run.Bold || line.Bold, run.Italic || line.Italic, run.Underline || line.Underline);
    // Measured before the marks for tabs and spaces are put in below, so a tab keeps its full
    // width when a narrow mark is drawn for it.
    if (run.Width < 0)
        run.Width = g.TextWidth(display);

    const bool drawable = (type == SegmentText || type == SegmentPlaceholder || showInvisibles);
    if (!drawable || x + run.Width < 0 || x >= g.Width() || !visibleRow)
        return false;
    if (type == SegmentTab)
        display = kTabMark;
    else if (type == SegmentSpace)
        display = kSpaceMark;
    if (type == SegmentPlaceholder) {
        Color k = g.CurrentColor();
        qint64 extra = 0;
        // A placeholder changes its look when the selection covers it entirely; a partial
        // selection leaves the tag colours alone.
        if (selectionLength > 0 && selectionStart <= s && s + run.Length() <= selectionStart + selectionLength) {
            extra = 50;
            k = InvertColor(k);
        }
        const auto* ph = dynamic_cast<const TextPlaceholder*>(&run);
        const Color back = ph ? ph->PlaceholderBackgroundColor : TextPlaceholder::DefaultBackground;
        // Subtracting the ascent turns the baseline into the top of the row. The arc equals the
        // text height, which gives nearly half-round ends.
        DrawPlaceholderTag(g.Painter(), x, y - ascent, run.Width, textHeight + 1, textHeight,
                           DarkerColor(back, extra, true), DarkerColor(DarkerColor(back, 30, true), extra, true));
        g.SetColor(k);
    }
    DrawSpan(g, display, s, run.Length(), x, y, selectionStart, selectionLength);
    return false;
}

void DrawSpan(LineGraphics& g, const QString& display, qint64 s, qint64 length, double x, double y,
              qint64 selectionStart, qint64 selectionLength)
{
    // For text at 10 with length 8 and a selection of 3 from 12, two characters come before, three
    // are selected and the rest follows. A selection of 5 from 7 starts earlier, so before is 0
    // and 5 - 3 = 2 characters are selected.
    if (selectionLength >= 1 && selectionStart < s + length && s < selectionStart + selectionLength) {
        const qint64 before = std::max<qint64>(0, selectionStart - s);
        const qint64 selected = selectionLength - std::max<qint64>(0, s - selectionStart);
        const Color current = g.CurrentColor();
        const QString partBefore = display.left(before);
        const QString partSelected = display.mid(before, std::max<qint64>(0, selected));
        const QString rest = (before + selected < display.size()) ? display.mid(before + selected) : QString();
        if (!partBefore.isEmpty())
            g.DrawText(partBefore, x, y);
        g.SetColor(AdjustColorForDarkMode(OpaqueWhite));
        g.DrawText(partSelected, x + g.TextWidth(partBefore), y);
        if (!rest.isEmpty()) {
            g.SetColor(current);
            // The two parts are measured as one string, so the position includes any shaping
            // across the cut between them.
            g.DrawText(rest, x + g.TextWidth(partBefore + partSelected), y);
        }
        // The caller's colour is put back, as further runs or spans may rely on it.
        g.SetColor(current);
    } else {
        g.DrawText(display, x, y);
    }
}

} // namespace

// Draws the line with its baseline at y and, as a side effect, parses it if it has no runs,
// measures runs and updates line.Width. It takes the indexed path when a valid index exists and
// otherwise visits all runs, which then makes the index for the next paint.
void Paint(TextLine& line, const GapBuffer& storage, LineGraphics& g, double x, double y, Color textColor,
           bool showInvisibles, Color invisibleColor, qint64 selectionStart, qint64 selectionLength,
           bool drawLeadingWhitespace, bool indentVisually, const QPixmap* foldTrail)
{
    if (line.Words().empty() && line.Length() >= 1)
        line.ParseLine(storage, textColor);
    if (indentVisually)
        x += double(line.Indent());
    const double textHeight = g.TextHeight();
    const double ascent = g.Ascent();
    const double graphicsWidth = g.Width();
    // The baseline may lie up to one text height below the view, because the upper part of such a
    // row can still be seen.
    const bool visibleRow = y >= 0 && y <= g.Height() + textHeight;
    const auto& words = line.Words();

    bool done = false;
    // The index counts leading whitespace, so it cannot give positions when that is skipped.
    if (drawLeadingWhitespace) {
        if (RunIndex* index = FindRunIndex(line, g)) {
            // Only the runs in view are visited.
            size_t i = size_t(std::lower_bound(index->Ends.begin(), index->Ends.end(), float(-x)) - index->Ends.begin());
            // With x = -20 and Ends 8, 24 and 32, the second run is the first to reach the view
            // and starts at -12.
            double rx = x + (i > 0 ? double(index->Ends[i - 1]) : 0.0);
            bool valid = true;
            for (; i < words.size() && rx < graphicsWidth; ++i) {
                TextSegment& run = *words[i];
                // A visited run without a width means the index is out of date, whatever its key
                // says.
                if (run.Width < 0) {
                    valid = false;
                    break;
                }
                PaintRun(line, storage, g, words[i], rx, y, showInvisibles, invisibleColor, selectionStart,
                         selectionLength, ascent, textHeight, visibleRow);
                rx += run.Width;
            }
            if (valid) {
                // The runs outside the view were not visited, so the line's total comes from the
                // last index entry.
                line.Width = double(index->Ends.back());
                x += line.Width;
                done = true;
            } else {
                // The index is dropped and the full walk below starts over; x has not been moved
                // yet, so runs already drawn land on the same spot.
                index->Line = nullptr;
            }
        }
    }

    if (!done) {
        line.Width = 0;
        bool textSeen = false;
        for (const auto& runPtr : words) {
            TextSegment& run = *runPtr;
            const qint64 type = run.Type;
            // A width from another font is discarded here, before the visibility test below reads
            // it.
            if (run.LastFont != g.FontName() || run.LastSize != g.FontSize())
                run.Width = -1;
            const bool skipLeading = !drawLeadingWhitespace && !textSeen
                && (type == SegmentSpace || type == SegmentTab || type == SegmentLineEnd);
            // Skipped runs add neither to x nor to line.Width, so the first text run starts at the
            // left edge.
            if (skipLeading)
                continue;
            if (type == SegmentText || type == SegmentPlaceholder)
                textSeen = true;
            const bool drawable = (type == SegmentText || type == SegmentPlaceholder || showInvisibles);
            // A run with a valid width outside the view needs no text at all.
            bool estimated = false;
            // A run without a width is passed on even when out of view, since PaintRun must
            // measure it to place the runs after it.
            if (!(run.Width >= 0 && (!drawable || !visibleRow || x + run.Width < 0 || x >= graphicsWidth)))
                estimated = PaintRun(line, storage, g, runPtr, x, y, showInvisibles, invisibleColor, selectionStart,
                                     selectionLength, ascent, textHeight, visibleRow);
            x += run.Width;
            line.Width += run.Width;
            run.LastFont = g.FontName();
            run.LastSize = estimated ? 0 : g.FontSize(); // an estimate is measured again next time
        }
        // After a walk that skipped leading runs, their widths may be missing and x does not match
        // an index, so none is built.
        if (drawLeadingWhitespace)
            BuildRunIndex(line, g);
    }

    // Both paths above leave x at the end of the line, where the trail is placed. The pixmap
    // height is divided by its device pixel ratio to centre it in logical units.
    if (line.Folded && foldTrail && !foldTrail->isNull() && g.Painter()) {
        const double dpr = foldTrail->devicePixelRatio();
        const double ph = foldTrail->height() / dpr;
        g.Painter()->drawPixmap(QPointF(x + 3, (y - ascent) + (textHeight - ph) / 2 + 1), *foldTrail);
    }
}

bool PlainAscii(const GapBuffer& storage, qint64 offset, qint64 length)
{
    return PrintableAscii(storage, offset, length);
}

// The offset counts from the start of the line. A position outside the buffer gives an empty
// string, as does a line break while marks are hidden.
QString CharToDisplayAt(const TextLine& line, const GapBuffer& storage, qint64 offset, bool showInvisibles)
{
    const qint64 at = line.Offset() + offset;
    if (at < 0 || at >= storage.Length())
        return {};
    const char32_t c = storage.CharAt(at);
    if (c == U' ')
        return QStringLiteral(" ");
    if (c == U'\t')
        return line.TabChar();
    if (c == U'\n' || c == U'\r')
        return showInvisibles ? kPilcrow : QString();
    return ToQString(TextView(&c, 1));
}

namespace {

// A run's width in g's font, measured as painting measures it and kept on
// the run. A run the background pass has just made has no width yet, and
// one measured in another font has the wrong one: neither is read as is.
double MeasuredRunWidth(const TextLine& line, const GapBuffer& storage, LineGraphics& g, const TextSegmentPtr& runPtr,
                        bool showInvisibles)
{
    TextSegment& run = *runPtr;
    // The font is checked along with the width, so a width left from another font is replaced
    // rather than returned.
    if (run.Width >= 0 && run.LastFont == g.FontName() && run.LastSize == g.FontSize())
        return run.Width;
    const qint64 type = run.Type;
    bool estimated = false;
    // The same choice as in PaintRun, so hit tests and drawing agree on the width of a run.
    if (type == SegmentText && run.Length() >= kLongRunLength && !line.Bold && !line.Italic && !line.Underline) {
        g.SetStyle(run.Bold, run.Italic, run.Underline);
        run.Width = LongRunPrefixWidth(line, storage, g, runPtr, run.Length(), &estimated);
    } else {
        const QString display = RunDisplay(line, storage, run, showInvisibles);
        g.SetStyle(run.Bold || line.Bold, run.Italic || line.Italic, run.Underline || line.Underline);
        run.Width = g.TextWidth(display);
    }
    run.LastFont = g.FontName();
    run.LastSize = estimated ? 0 : g.FontSize(); // an estimate is measured again next time
    return run.Width;
}

} // namespace

// Adds up run widths until x falls inside one. Both ends are inclusive, so an x exactly on a
// border belongs to the earlier run. If no run holds x, the last one is returned; a line without
// runs gives null.
TextSegmentPtr LocalSegmentForXPos(const TextLine& line, const GapBuffer& storage, LineGraphics& g,
                                   bool showInvisibles, qint64 x)
{
    const auto& words = line.Words();
    if (words.empty())
        return nullptr;
    TextSegmentPtr found = words.back();
    double start = 0.0;
    for (const auto& run : words) {
        const double end = start + MeasuredRunWidth(line, storage, g, run, showInvisibles);
        if (start <= double(x) && double(x) <= end) {
            found = run;
            break;
        }
        start = end;
    }
    // Measuring left the style of the last run on g; it is reset so the caller's next measurement
    // is plain.
    g.SetStyle(false, false, false);
    return found;
}

// Gives the width of the first `length` characters, or of the whole line when length is negative.
// With `exact` false, far parts of long runs may be estimated. It tries the cached total, then the
// run index, then plain ASCII arithmetic, and walks the runs last.
float TextWidth(TextLine& line, const GapBuffer& storage, LineGraphics& g, bool showInvisibles, qint64 length,
                bool exact)
{
    bool estimatedFlag = false;
    bool* estimated = exact ? nullptr : &estimatedFlag;
    if (length == 0)
        return 0.0f;
    if (length < 0) {
        length = line.Length();
        // The stored total belongs to another font, so it is cleared before the test below can
        // return it.
        if (line.LastFont != g.FontName() || line.LastSize != g.FontSize())
            line.Width = 0;
        if (line.TotalWidth() > 0)
            return float(line.TotalWidth());
    }
    line.LastFont = g.FontName();
    line.LastSize = g.FontSize();
    if (RunIndex* index = FindRunIndex(line, g)) {
        // Binary search for the run that holds the end of the measured span.
        const auto& words = line.Words();
        // Finds the first run whose end reaches the span: for runs ending at 4, 5 and 9, a length
        // of 5 picks the second.
        const auto it = std::lower_bound(words.begin(), words.end(), length, [](const TextSegmentPtr& run, qint64 n) {
            return run->Offset() + run->Length() < n;
        });
        const size_t k = size_t(it - words.begin());
        // The span reaches past the last run, so the total of all runs is the answer.
        if (k >= words.size())
            return index->Ends.back();
        const TextSegment& run = *words[k];
        float sum = k > 0 ? index->Ends[k - 1] : 0.0f;
        // The span ends inside a text run: the index gives the width up to that run and only the
        // part inside it is measured.
        if (run.Type == SegmentText && length < run.Offset() + run.Length()) {
            g.SetStyle(run.Bold, run.Italic, run.Underline);
            if (run.Length() >= kLongRunLength)
                return float(sum + LongRunPrefixWidth(line, storage, g, words[k], length - run.Offset(), estimated));
            return float(sum + g.StoredTextWidth(storage, run.Offset() + line.Offset(), length - run.Offset()));
        }
        if (run.Width >= 0)
            return float(sum + run.Width);
        index->Line = nullptr; // stale: measure the slow way
    }
    if (line.Words().empty()) {
        // Plain ASCII in a fixed-pitch font needs no runs (no copy of the line).
        g.SetStyle(false, false, false);
        const qint64 textLength = line.Length() - line.DelimiterLength;
        // The line delimiter is kept out of the character count. For 20 characters, a
        // one-character delimiter, an advance of 8 and length 21, the result is 168 with marks
        // shown and 160 without.
        const qint64 n = std::min(length, textLength);
        const double advance = g.FixedAdvance();
        if (advance > 0 && n > 0 && PrintableAscii(storage, line.Offset(), n))
            return float(double(n) * advance + (length > textLength && showInvisibles ? advance : 0.0));
        // The colour does not affect widths; ParseLine just needs one.
        line.ParseLine(storage, OpaqueBlack);
        if (line.Words().empty()) {
            g.SetStyle(false, false, false);
            return float(g.TextWidth(StoredText(storage, line.Offset(), line.Length())));
        }
    }
    float sum = 0.0f;
    for (const auto& runPtr : line.Words()) {
        TextSegment& run = *runPtr;
        qint64 n = run.Length();
        const qint64 type = run.Type;
        // Marks the old width as unusable, which sends the run into one of the measuring branches
        // below.
        if (run.LastFont != g.FontName() || run.LastSize != g.FontSize())
            run.Width = -1;
        // Taken when the run has no width or the span ends inside it; a valid width of a fully
        // covered run is simply added further down.
        if (type == SegmentText && run.Length() >= kLongRunLength && length > run.Offset()
            && (run.Width < 0 || length < run.Offset() + run.Length())) {
            // A long run is measured in pieces, whole or up to the end of the span.
            g.SetStyle(run.Bold, run.Italic, run.Underline);
            sum = float(sum + LongRunPrefixWidth(line, storage, g, runPtr, std::min(length - run.Offset(), run.Length()),
                                                 estimated));
            // The sum is not stored as the run's width. An unmeasured run keeps -1, so updating
            // the font here cannot make a wrong width look valid.
            run.LastFont = g.FontName();
            run.LastSize = g.FontSize();
            if (run.Offset() + run.Length() >= length)
                break;
            continue;
        }
        // A cached width covers the whole run, so a text run cut by the span is measured again for
        // its part. Other kinds of run count in full even when the span ends inside them.
        if (run.Width < 0 || (type == SegmentText && length < run.Offset() + run.Length())) {
            QString text;
            switch (type) {
            case SegmentSpace:
                text = QStringLiteral(" ");
                break;
            case SegmentTab:
                text = line.TabChar();
                break;
            case SegmentLineEnd:
                text = showInvisibles ? QStringLiteral(" ") : QString();
                break;
            case SegmentPlaceholder:
                text = PlaceholderDisplay(line, storage, run);
                break;
            default:
                if (length < run.Offset() + run.Length())
                    n = length - run.Offset();
                g.SetStyle(run.Bold, run.Italic, run.Underline);
                sum = float(sum + g.StoredTextWidth(storage, run.Offset() + line.Offset(), n));
                run.LastFont = g.FontName();
                run.LastSize = g.FontSize();
                if (run.Offset() + run.Length() >= length)
                    return sum;
                continue;
            }
            g.SetStyle(run.Bold, run.Italic, run.Underline);
            sum = float(sum + g.TextWidth(text));
        } else {
            sum = float(sum + run.Width);
        }
        run.LastFont = g.FontName();
        run.LastSize = g.FontSize();
        if (run.Offset() + run.Length() >= length)
            break;
    }
    return sum;
}

// Lays the line out within `width` and draws it, returning the number of rows used. With wrap off
// it stays on one row and stops at the first run that does not fit.
qint64 PrinterPaint(TextLine& line, const GapBuffer& storage, LineGraphics& g, double x, double y, qint64 width,
                    Color textColor, bool showInvisibles, bool wrap, bool indentVisually)
{
    if (line.Words().empty() && line.Length() >= 1)
        line.ParseLine(storage, textColor);
    std::vector<TextSegmentPtr> work;
    work.reserve(line.Words().size());
    // Works on copies, because runs are split and measured in the printer's font here; the
    // editor's own runs keep their text ranges and widths.
    for (const auto& run : line.Words())
        work.push_back(run->Clone());
    line.Width = 0;
    qint64 rows = 1;
    const qint64 x0 = qint64(x);
    const qint64 right = x0 + width;
    const double textHeight = g.TextHeight();
    const double ascent = g.Ascent();
    const Color markColor = DarkerColor(SystemHighlight(), 50, false);
    const double indent = indentVisually ? double(line.Indent()) : 0.0;
    int guard = 0; // cuts that make no progress

    for (size_t idx = 0; idx < work.size(); ++idx) {
        TextSegment& run = *work[idx];
        const qint64 type = run.Type;
        g.SetColor(markColor);
        QString display;
        switch (type) {
        case SegmentSpace:
            display = QStringLiteral(" ");
            break;
        case SegmentTab:
            display = line.TabChar();
            break;
        case SegmentLineEnd:
            display = showInvisibles ? kPilcrow : QString();
            break;
        case SegmentPlaceholder:
            // A line that is not highlighted prints all its text in the one colour passed in.
            g.SetColor(line.IsHighlighted() ? run.TextColor : textColor);
            display = PlaceholderDisplay(line, storage, run);
            break;
        default:
            g.SetColor(line.IsHighlighted() ? run.TextColor : textColor);
            display = StoredText(storage, run.Offset() + line.Offset(), run.Length());
            break;
        }
        g.SetStyle(run.Bold || line.Bold, run.Italic || line.Italic, run.Underline || line.Underline);
        if (run.LastFont != g.FontName() || run.LastSize != g.FontSize())
            run.Width = -1;
        if (run.Width < 0)
            run.Width = g.TextWidth(display);

        if (x + run.Width > right) {
            // Cutting is meant for text wider than a whole row; a run that would fit on an empty
            // row moves to the next one instead.
            if (run.Width > width && type == SegmentText && run.Length() > 1 && guard < 2) {
                qint64 i = 1;
                for (; i <= run.Length(); ++i) {
                    // With a width of 100 and characters of 8, the loop stops at i = 13 (104), so
                    // 12 characters are kept.
                    if (g.TextWidth(StoredText(storage, run.Offset() + line.Offset(), i)) >= width)
                        break;
                }
                const qint64 keep = std::max<qint64>(1, i - 1); // at least one character: always progress
                if (keep < run.Length()) {
                    auto rest = run.SplitAtLength(keep);
                    // With wrap on, the rest becomes the next run to handle; with wrap off it is
                    // left out. Inserting may move the pointers in the vector, but not the run
                    // objects, so `run` stays valid.
                    if (wrap)
                        work.insert(work.begin() + qint64(idx) + 1, rest);
                    ++guard;
                    // At idx 0 the unsigned value wraps round, and the loop's ++idx brings it back
                    // to 0.
                    --idx; // handle the shortened run again
                    continue;
                }
            }
            guard = 0;
            if (!wrap) {
                return rows;
            }
            if (x > x0) { // a run alone on its row overflows rather than looping
                y += textHeight;
                x = double(x0);
                ++rows;
            }
        }
        guard = 0;
        // The background is filled before the text is drawn, as it would otherwise cover it.
        if (run.HasBackgroundColor && type != SegmentLineEnd && g.Painter()) {
            const Color keep = g.CurrentColor();
            g.Painter()->fillRect(QRectF(std::ceil(x), y - ascent, std::ceil(run.Width), textHeight + 1),
                                  QColor::fromRgba(run.BackgroundColor));
            g.SetColor(keep);
        }
        const bool drawable = (type == SegmentText || type == SegmentPlaceholder || showInvisibles);
        if (drawable && x + run.Width >= 0 && x < g.Width() && y >= 0 && y <= g.Height() + textHeight) {
            if (type == SegmentTab)
                display = kTabMark;
            else if (type == SegmentSpace)
                display = kSpaceMark;
            if (type == SegmentPlaceholder) {
                const auto* ph = dynamic_cast<const TextPlaceholder*>(&run);
                const Color back = ph ? ph->PlaceholderBackgroundColor : TextPlaceholder::DefaultBackground;
                const Color keep = g.CurrentColor();
                DrawPlaceholderTag(g.Painter(), x, y - ascent, run.Width, textHeight + 1, textHeight, back,
                                   DarkerColor(back, 30, false));
                g.SetColor(keep);
            }
            // Each run is drawn at a whole coordinate, while x itself keeps its fraction, so
            // rounding does not add up along the row.
            g.DrawText(display, double(qint64(x)) + indent, y);
        }
        // Sums the runs over all rows, so for a wrapped line this is more than the width of a
        // single row.
        line.Width += run.Width;
        run.LastFont = g.FontName();
        run.LastSize = g.FontSize();
        x += run.Width;
    }
    return rows;
}

} // namespace LinePainter

} // namespace SyntaxArea
