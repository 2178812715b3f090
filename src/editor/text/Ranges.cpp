/*
 * Works out how half-open ranges lie to each other, copies and splits styled runs, and stores font
 * names. A range keeps only offset and length, so its end follows from both and moves with either.
 * Splitting goes through the virtual Clone, so a placeholder yields a placeholder, and a Width of
 * -1 marks a run that has to be measured again. CharSelectionManager uses the selection relation
 * code to decide which range gives way.
 */
#include "editor/text/Ranges.h"
#include <mutex>
#include <set>

namespace SyntaxArea {

// Equal names yield the same address, which is why two FontName objects can be compared by pointer
// alone. The empty name is null and stays out of the set, in step with isEmpty.
const QString* FontName::Intern(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    static std::mutex mutex;
    static std::set<QString> names; // nodes never move
    std::lock_guard<std::mutex> guard(mutex);
    // For a known name insert hands back the existing node, so one expression serves both cases.
    return &*names.insert(name).first;
}

namespace {
const DataRange& Require(const DataRange* r)
{
    if (!r)
        throw Gearloft::NilObjectException(QStringLiteral("The range is nil."));
    return *r;
}
} // namespace

void DataRange::SetLength(qint64 length)
{
    if (length == mLength)
        return;
    mLength = length;
    // Called after the store, so an override sees the new length.
    LengthChanged();
}

QString DataRange::DebugDescription() const
{
    return QStringLiteral("[%1,%2[").arg(Offset()).arg(EndOffset());
}

bool DataRange::InRange(qint64 offset) const
{
    return mOffset <= offset && offset < mOffset + mLength;
}

bool DataRange::OverlapsRange(const DataRange& other) const
{
    // [0,5[ and [5,8[ fail on 5 < 5: neighbours do not overlap. An empty range strictly inside
    // another one does.
    return Offset() < other.EndOffset() && other.Offset() < EndOffset();
}

bool DataRange::OverlapsOrTouchesRange(const DataRange& other) const
{
    // With <= the neighbours [0,5[ and [5,8[ count as well.
    return Offset() <= other.EndOffset() && other.Offset() <= EndOffset();
}

bool DataRange::OverlapsRange(const DataRange* other) const { return OverlapsRange(Require(other)); }
bool DataRange::OverlapsOrTouchesRange(const DataRange* other) const { return OverlapsOrTouchesRange(Require(other)); }

TextSegment::TextSegment(qint64 offset, qint64 length, qint64 type, Color textColor, Color backgroundColor,
                         bool bold, bool italic, bool underline, bool hasBackgroundColor)
    : DataRange(offset, length), Type(static_cast<qint32>(type)), TextColor(textColor), BackgroundColor(backgroundColor),
      HasBackgroundColor(hasBackgroundColor), Bold(bold), Italic(italic), Underline(underline), Width(-1)
{
}

TextSegmentPtr TextSegment::Clone() const
{
    auto s = std::make_shared<TextSegment>();
    s->BackgroundColor = BackgroundColor;
    s->Bold = Bold;
    s->HasBackgroundColor = HasBackgroundColor;
    s->Italic = Italic;
    // The font goes along with Width, so the copied width still tells what it was measured with.
    s->LastFont = LastFont;
    s->LastSize = LastSize;
    s->TextColor = TextColor;
    s->Type = Type;
    s->Underline = Underline;
    s->Width = Width;
    s->SetOffset(Offset());
    s->SetLength(Length());
    return s;
}

// Offset 4, length 10, split at 3: this keeps 4 to 7, the tail gets offset 7 and length 7. The
// length is not clamped, so it has to lie within 0 and Length().
TextSegmentPtr TextSegment::SplitAtLength(qint64 length)
{
    TextSegmentPtr tail = Clone();
    tail->SetOffset(tail->Offset() + length);
    tail->SetLength(Length() - length);
    tail->Width = -1;
    // Shortened last, because the tail's length is taken from the old value.
    SetLength(length);
    Width = -1;
    return tail;
}

TextPlaceholder::TextPlaceholder(qint64 offset, qint64 length, qint64 textOffset, qint64 textLength,
                                 Color textColor, Color placeholderBackgroundColor, bool bold, bool italic,
                                 bool underline, bool hasBackgroundColor)
    : TextSegment(offset, length, SegmentPlaceholder, textColor, 0, bold, italic, underline, hasBackgroundColor),
      PlaceholderBackgroundColor(placeholderBackgroundColor ? placeholderBackgroundColor : DefaultBackground),
      TextRange(textOffset, textLength)
{
}

// With offset 4 and length 3 only 5 and 6 are inside; a placeholder of length 1 has no inside at
// all.
bool TextPlaceholder::InRange(qint64 offset) const
{
    return Offset() < offset && offset < Offset() + Length();
}

TextSegmentPtr TextPlaceholder::Clone() const
{
    auto p = std::make_shared<TextPlaceholder>(Offset(), Length(), TextRange.Offset(), TextRange.Length(), TextColor,
                                               BackgroundColor, Bold, Italic, Underline, false);
    p->LastFont = LastFont;
    p->LastSize = LastSize;
    p->Type = Type;
    p->Width = Width;
    // Replaces the colour the constructor chose from its argument.
    p->PlaceholderBackgroundColor = PlaceholderBackgroundColor;
    return p;
}

CharSelection::CharSelection(qint64 offset, qint64 length, qint64 startLine, qint64 endLine, Color selectionColor)
    : DataRange(offset, length), StartLine(startLine), EndLine(endLine), SelectionColor(selectionColor)
{
}

// The order of the tests matters: the cases with equal starts or ends come first, so that the
// general tests below them need not tell them apart.
int CharSelection::OverlapsSelection(const CharSelection& b) const
{
    const CharSelection& a = *this;
    const qint64 aEnd = a.EndOffset();
    const qint64 bEnd = b.EndOffset();
    if (a.Offset() == b.Offset() && a.Length() == b.Length())
        return 7;
    // A is the end part of B: [5,10[ in [0,10[.
    if (b.InRange(a.Offset()) && aEnd == bEnd)
        return 3;
    // A is a shorter start part of B: [0,5[ in [0,10[.
    if (a.Offset() == b.Offset() && b.InRange(aEnd))
        return 6;
    // B starts later than A and reaches A's end or beyond: [0,5[ and [3,8[.
    if (a.InRange(b.Offset()) && !a.InRange(bEnd))
        return 1;
    // A runs past B's end, also from the same start: [0,8[ and [0,5[.
    if (b.InRange(a.Offset()) && !b.InRange(aEnd))
        return 4;
    // A lies in B with room at both ends.
    if (b.InRange(a.Offset()) && b.InRange(aEnd))
        return 2;
    // B lies in A with room at both ends.
    if (a.InRange(b.Offset()) && a.InRange(bEnd))
        return 5;
    return 0;
}

int CharSelection::OverlapsSelection(const CharSelection* other) const
{
    if (!other)
        throw Gearloft::NilObjectException(QStringLiteral("The selection is nil."));
    return OverlapsSelection(*other);
}

} // namespace SyntaxArea
