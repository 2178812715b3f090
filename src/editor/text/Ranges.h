#pragma once
// Offset/length ranges: plain ranges, styled segments of a line,
// placeholders and coloured document selections.
#include "editor/text/TextTypes.h"
#include <memory>

namespace SyntaxArea {

// Half-open range [Offset, Offset + Length). Used for character ranges and
// for line ranges (offset = first line, length = number of lines).
class DataRange {
public:
    DataRange() = default;
    DataRange(qint64 offset, qint64 length) : mOffset(offset), mLength(length) {}
    virtual ~DataRange() = default;
    DataRange(const DataRange&) = default;
    DataRange& operator=(const DataRange&) = default;

    qint64 Offset() const { return mOffset; }
    void SetOffset(qint64 offset) { mOffset = offset; }
    qint64 Length() const { return mLength; }
    // Calls LengthChanged only when the value differs.
    void SetLength(qint64 length);
    qint64 EndOffset() const { return mOffset + mLength; }
    QString DebugDescription() const;

    virtual bool InRange(qint64 offset) const;
    bool OverlapsRange(const DataRange& other) const;
    bool OverlapsOrTouchesRange(const DataRange& other) const;
    // Pointer forms: a null range throws NilObjectException.
    bool OverlapsRange(const DataRange* other) const;
    bool OverlapsOrTouchesRange(const DataRange* other) const;

protected:
    virtual void LengthChanged() {}
    // Sets both fields without notification.
    void SetRangeDirect(qint64 offset, qint64 length) { mOffset = offset; mLength = length; }

private:
    qint64 mOffset = 0;
    qint64 mLength = 0;
};

// Segment kinds.
enum SegmentType : qint32 {
    SegmentText = 0,
    SegmentSpace = 1,
    SegmentTab = 2,
    SegmentLineEnd = 3,
    SegmentPlaceholder = 4,
};

// A font name kept once per distinct name: segments and lines only hold a
// pointer to it. Reads like a QString (compare, assign, convert).
class FontName {
public:
    FontName() = default;
    explicit FontName(const QString& name) : mName(Intern(name)) {}
    FontName& operator=(const QString& name)
    {
        mName = Intern(name);
        return *this;
    }
    operator QString() const { return mName ? *mName : QString(); }
    QString ToString() const { return mName ? *mName : QString(); }
    bool isEmpty() const { return mName == nullptr; }
    bool operator==(const QString& other) const { return mName ? *mName == other : other.isEmpty(); }
    bool operator==(const FontName& other) const { return mName == other.mName; }

private:
    // The one stored copy of the name (never freed); null for an empty name.
    static const QString* Intern(const QString& name);
    const QString* mName = nullptr;
};

class TextSegment;
using TextSegmentPtr = std::shared_ptr<TextSegment>;

// A styled run of one line; Offset counts from the start of the line.
class TextSegment : public DataRange {
public:
    TextSegment() : TextSegment(0, 0, 0, Rgb(0, 0, 0), 0, false, false, false, false) {}
    TextSegment(qint64 offset, qint64 length, qint64 type, Color textColor, Color backgroundColor,
                bool bold, bool italic, bool underline, bool hasBackgroundColor);

    // A copy of the style and range as a plain TextSegment.
    virtual TextSegmentPtr Clone() const;
    // Keeps the first `length` units, returns the rest (cloned virtually).
    TextSegmentPtr SplitAtLength(qint64 length);

    qint32 Type = 0;
    Color TextColor = 0;
    Color BackgroundColor = 0;
    bool HasBackgroundColor = false;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    double Width = -1; // measured width in pixels; -1 = not measured

    // Font the width was measured with (kept by the drawing code).
    FontName LastFont;
    qint32 LastSize = 0;

protected:
    struct NoInit {};
    explicit TextSegment(NoInit) {}
};

class TextPlaceholder;
using TextPlaceholderPtr = std::shared_ptr<TextPlaceholder>;

// A placeholder drawn as a label; TextRange (line-relative) is the label text.
class TextPlaceholder : public TextSegment {
public:
    TextPlaceholder(qint64 offset, qint64 length, qint64 textOffset, qint64 textLength, Color textColor,
                    Color placeholderBackgroundColor, bool bold, bool italic, bool underline,
                    bool hasBackgroundColor);

    // Strictly inside: neither the first offset nor the one after the end.
    bool InRange(qint64 offset) const override;
    TextSegmentPtr Clone() const override;

    static constexpr Color DefaultBackground = 0xFFE9EFFA; // RGB(233, 239, 250)

    Color PlaceholderBackgroundColor = 0;
    DataRange TextRange;
};

class CharSelection;
using CharSelectionPtr = std::shared_ptr<CharSelection>;

// A coloured document range with the first and last line it touches.
class CharSelection : public DataRange {
public:
    CharSelection(qint64 offset, qint64 length, qint64 startLine, qint64 endLine, Color selectionColor);

    bool IsLineIndexInRange(qint64 lineIndex) const { return StartLine <= lineIndex && lineIndex <= EndLine; }
    // Relation code 0..7 of this selection to the other one.
    int OverlapsSelection(const CharSelection& other) const;
    int OverlapsSelection(const CharSelection* other) const;

    qint64 StartLine = 0;
    qint64 EndLine = 0;
    Color SelectionColor = 0;
    bool LosesFocus = true;
    bool Rounded = false;
};

} // namespace SyntaxArea
