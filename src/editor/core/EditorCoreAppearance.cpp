// EditorCore: colours, fonts, display switches, token styles and themes.
#include "editor/core/EditorCore.h"
#include "ui/Appearance.h"
#include "editor/core/ColorHelpers.h"
#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace SyntaxArea {

namespace {
// Manages the look of the editor: fonts, colours, display switches and the table of token styles.
// Setters store the new value first and then invalidate lines, redraw or close the suggestion
// popup, depending on what the value affects. The style table is reached only under mStylesMutex,
// and its base style sits under the reserved key below, which also serves as the last fallback in
// lookups. LoadTheme checks a theme, swaps the table, passes the colours through the ordinary
// setters and ends with RestyleText, while ToEditorTheme gathers the same state back into a theme.
const QString kDefaultStyle = QStringLiteral("*default");
}

Color EditorCore::SystemHighlightColor()
{
    // The OR forces full opacity whatever alpha the palette carries: 0x803399FF becomes
    // 0xFF3399FF.
    return QApplication::palette().color(QPalette::Highlight).rgba() | 0xFF000000u;
}

// ---------------------------------------------------------------- fonts

QFont EditorCore::ResolveFont(const QString& name, qint64 pointSize)
{
    QFont font;
    // An empty name and "Consolas" both mean the platform's monospace family. The style hint lets
    // Qt choose another fixed-pitch face if that family is not installed.
    if (name.isEmpty() || name.compare(QLatin1String("Consolas"), Qt::CaseInsensitive) == 0) {
        font = QFont(Appearance::MonospaceFamily());
        font.setStyleHint(QFont::Monospace);
    } else if (name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0) {
        font = QApplication::font();
    } else {
        font = QFont(name);
    }
    // Qt needs a point size above zero, so zero and negative sizes fall back to 12.
    font.setPointSizeF(pointSize > 0 ? double(pointSize) : 12.0);
    // With kerning on, a glyph's advance would depend on its neighbour, and widths measured for
    // separate runs would not add up to the width of the joined text.
    font.setKerning(false);
    return font;
}

QFont EditorCore::EditorFont() const
{
    return ResolveFont(mFontName, mFontSize);
}

// Hands out one scratch surface that is created on first use and then shared. The editor keeps
// ownership, and a later call may change its font and resets its style, so callers should finish
// measuring before anyone asks for it again.
LineGraphics& EditorCore::TemporaryPicture()
{
    // Invisible characters change what runs measure, so they are part of
    // the width-cache key.
    const QString key = mDisplayInvisibleCharacters ? mFontName + QStringLiteral("\u0001") : mFontName;
    // The font is set again only when the key or size differs. Turning on invisible characters
    // changes the key from "Menlo" to "Menlo" plus U+0001, so that alone triggers SetFont although
    // the family is the same.
    if (!mTempPicture)
        mTempPicture = std::make_unique<LineGraphics>(nullptr, EditorFont(), key, mFontSize, 2, 2);
    else if (mTempPicture->FontName() != key || mTempPicture->FontSize() != mFontSize)
        mTempPicture->SetFont(EditorFont(), key, mFontSize);
    // Clears any style flags an earlier user of the shared surface left behind, since they would
    // alter the measurements.
    mTempPicture->SetStyle(false, false, false);
    return *mTempPicture;
}

void EditorCore::SetFontName(const QString& name)
{
    // Names differing only in case count as the same font, so "menlo" after "Menlo" does no work
    // and the stored spelling stays.
    if (name.compare(mFontName, Qt::CaseInsensitive) == 0)
        return;
    mFontName = name;
    // The old font's line height no longer applies, so it is reset before the scrollbar ranges are
    // worked out.
    SetTextHeight(0);
    InvalidateAllLines();
    CalculateMaxHorizontalSB();
    CalculateMaxVerticalSB();
    Redraw(false);
}

void EditorCore::SetFontSize(qint64 size)
{
    LinesLock linesLock(*Lines());
    if (size == mFontSize)
        return;
    mFontSize = size;
    SetTextHeight(0);
    // Both images were made for the previous size, so they are dropped here.
    mBlockFoldedTrailImage = QPixmap();
    mBookmarkImage = QPixmap();
    // These maxima belong to the old size. They must be zeroed before MaxLineLengthChanged runs,
    // or a wide value from a larger font could outlive a change to a smaller one.
    mLastLongestLineLength = 0;
    mLastLongestLinePixels = 0;
    MaxLineLengthChanged(Lines()->LongestLineIdx());
    CalculateMaxHorizontalSB();
    CalculateMaxVerticalSB();
    InvalidateAllLines();
    Redraw(false);
}

// ---------------------------------------------------------------- colours and switches

void EditorCore::SetBackColor(Color c)
{
    mBackColor = c;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetBorderColor(Color c)
{
    mBorderColor = c;
    Redraw(false);
}

void EditorCore::SetGutterBackColor(Color c)
{
    mGutterBackColor = c;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetGutterBorderColor(Color c)
{
    mGutterBorderColor = c;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetInvisibleCharacterColor(Color c)
{
    mInvisibleCharacterColor = c;
    InvalidateAllLines();
    Redraw(true);
}

void EditorCore::SetSuggestionPopupBackColor(Color c)
{
    mSuggestionPopupBackColor = c;
    // An open popup is cancelled instead of being recoloured in place; the new colour is there for
    // the next one.
    if (IsAutocompletePopupVisible())
        AutocompleteCancelled(true);
}

void EditorCore::SetSuggestionPopupSelectedTextColor(Color c)
{
    mSuggestionPopupSelectedTextColor = c;
    if (IsAutocompletePopupVisible())
        AutocompleteCancelled(true);
}

void EditorCore::SetSuggestionPopupTextColor(Color c)
{
    mSuggestionPopupTextColor = c;
    if (IsAutocompletePopupVisible())
        AutocompleteCancelled(true);
}

Color EditorCore::TextSelectionColor() const
{
    // The system colour is read on each call, so it follows palette changes. The custom colour
    // stays stored meanwhile and returns when the switch is turned off.
    return mUseSystemTextSelectionColor ? SystemHighlightColor() : mTextSelectionColor;
}

void EditorCore::SetUseSystemTextSelectionColor(bool v)
{
    mUseSystemTextSelectionColor = v;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetVerticalRulerColor(Color c)
{
    mVerticalRulerColor = c;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetVerticalRulerPosition(qint64 position)
{
    mVerticalRulerPosition = position;
    // Builds a run of spaces as long as the ruler column: 80 gives 80 spaces, 250000 is capped at
    // 100000, and zero or less gives an empty string. The cap also keeps the narrowing to int in
    // range; the stored position itself is not capped.
    mVerticalRulerText = position > 0 ? QString(int(std::min<qint64>(position, 100000)), QLatin1Char(' ')) : QString();
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetDisplayVerticalRuler(bool v)
{
    mDisplayVerticalRuler = v;
    Redraw(false);
}

void EditorCore::SetDisplayGutter(bool v)
{
    mDisplayGutter = v;
    UpdateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetDisplayInvisibleCharacters(bool v)
{
    mDisplayInvisibleCharacters = v;
    // Run widths depend on this switch, so the desired column is refreshed before the lines are
    // redrawn.
    UpdateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetUseLighterLineFoldingBackColor(bool v)
{
    mUseLighterLineFoldingBackColor = v;
    Redraw(false);
}

void EditorCore::SetHasTopBorder(bool v)
{
    mHasTopBorder = v;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetHasLeftBorder(bool v)
{
    mHasLeftBorder = v;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetHasRightBorder(bool v)
{
    mHasRightBorder = v;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetHasBottomBorder(bool v)
{
    mHasBottomBorder = v;
    InvalidateAllLines();
    Redraw(false);
}

// ---------------------------------------------------------------- token styles

Color EditorCore::TextColor() const
{
    std::lock_guard<std::mutex> guard(mStylesMutex);
    auto style = mTokenStyles.Lookup(kDefaultStyle);
    // Opaque black stands in when the table has no default style.
    return style ? style->TextColor : OpaqueBlack;
}

void EditorCore::SetTextColor(Color color)
{
    {
        // The inner scope releases the mutex before the redraw. std::mutex is not recursive, so
        // drawing code that looked up a style on this thread would otherwise deadlock. The style
        // object is changed in place, so other holders of the same pointer see the new colour too.
        std::lock_guard<std::mutex> guard(mStylesMutex);
        if (auto style = mTokenStyles.Lookup(kDefaultStyle))
            style->TextColor = color;
    }
    InvalidateAllLines();
    Redraw(true);
}

// Tries the exact name, then the fallback, then the default style. If "regex" is missing but the
// fallback "string" exists, the result is the "string" style. The result is null only when all
// three are absent, so callers still need to allow for that.
std::shared_ptr<TokenStyle> EditorCore::StyleForToken(const QString& name, const QString& fallback)
{
    std::lock_guard<std::mutex> guard(mStylesMutex);
    if (auto style = mTokenStyles.Lookup(name))
        return style;
    auto def = mTokenStyles.Lookup(kDefaultStyle);
    if (auto style = mTokenStyles.Lookup(fallback))
        return style;
    return def;
}

TokenStylePtr EditorCore::DefaultTokenStyle() const
{
    std::lock_guard<std::mutex> guard(mStylesMutex);
    return mTokenStyles.Lookup(kDefaultStyle);
}

// A null style is ignored here, whereas AddTokenStyle throws. This call neither invalidates lines
// nor redraws.
void EditorCore::SetDefaultTokenStyle(const TokenStylePtr& style)
{
    if (!style)
        return;
    std::lock_guard<std::mutex> guard(mStylesMutex);
    mTokenStyles.SetValue(kDefaultStyle, style);
}

void EditorCore::AddTokenStyle(const QString& name, const TokenStylePtr& style)
{
    // Thrown before the lock is taken, so a rejected style leaves the table as it was.
    if (!style)
        throw Gearloft::NilObjectException(QStringLiteral("Cannot assign a Nil token style."));
    {
        std::lock_guard<std::mutex> guard(mStylesMutex);
        mTokenStyles.SetValue(name, style);
    }
    InvalidateAllLines();
    Redraw(true);
}

void EditorCore::ClearTokenStyles()
{
    std::lock_guard<std::mutex> guard(mStylesMutex);
    // The local pointer keeps the default style alive across Clear, so that StyleForToken still
    // has its last fallback afterwards.
    auto def = mTokenStyles.Lookup(kDefaultStyle);
    mTokenStyles.Clear();
    if (def)
        mTokenStyles.SetValue(kDefaultStyle, def);
}

qint64 EditorCore::TokenStyleCount() const
{
    std::lock_guard<std::mutex> guard(mStylesMutex);
    return mTokenStyles.Count();
}

bool EditorCore::HasTokenStyle(const QString& name) const
{
    std::lock_guard<std::mutex> guard(mStylesMutex);
    return mTokenStyles.HasKey(name);
}

// ---------------------------------------------------------------- themes

void EditorCore::LoadTheme(const EditorThemePtr& theme)
{
    // Everything is checked before anything changes.
    if (!theme)
        throw Gearloft::NilObjectException(QStringLiteral("Cannot load a Nil theme."));
    if (!theme->DefaultTokenStyle())
        throw Gearloft::InvalidArgumentException(QStringLiteral("The theme has no default token style."));
    // A separate pass before any copying: a null entry found halfway through the copy would leave
    // the editor with a partly loaded theme.
    for (const auto& [name, style] : theme->TokenStyles.Entries())
        if (!style)
            throw Gearloft::NilObjectException(QStringLiteral("Cannot assign a Nil token style."));

    {
        // Clearing and refilling happen under one lock, so another thread looking up a style never
        // meets an empty or half-filled table.
        std::lock_guard<std::mutex> guard(mStylesMutex);
        mTokenStyles.Clear();
        mTokenStyles.SetValue(kDefaultStyle, theme->DefaultTokenStyle());
        for (const auto& [name, style] : theme->TokenStyles.Entries())
            mTokenStyles.SetValue(name, style);
    }
    InvalidateAllLines();
    Redraw(true);

    // The setters run after the lock is released because SetTextColor takes the same mutex.
    SetInvisibleCharacterColor(theme->InvisibleCharacterColor);
    SetBackColor(theme->BackColor);
    SetBlockFoldedColor(theme->BlockFoldedColor);
    SetBlockFoldedEllipsisColor(theme->BlockFoldedEllipsisColor);
    SetBlockFoldMarkerColor(theme->BlockFoldMarkerColor);
    SetBookmarkColor(theme->BookmarkColor);
    SetBracketHighlightColor(theme->BracketHighlightColor);
    SetCaretColor(theme->CaretColor);
    SetDirtyLinesColor(theme->DirtyLinesColor);
    SetGutterBackColor(theme->GutterBackColor);
    SetGutterBorderColor(theme->GutterBorderColor);
    SetLineNumbersColor(theme->LineNumbersColor);
    SetVerticalRulerColor(theme->VerticalRulerColor);
    SetSuggestionPopupBackColor(theme->SuggestionPopupBackColor);
    SetSuggestionPopupSelectedTextColor(theme->SuggestionPopupSelectedTextColor);
    SetSuggestionPopupTextColor(theme->SuggestionPopupTextColor);
    // Must follow the table swap, since it writes into whatever default style is current. The
    // theme's TextColor therefore overrides the colour that style came with.
    SetTextColor(theme->TextColor);
    SetTextSelectionColor(theme->TextSelectionColor);
    SetUseLighterLineFoldingBackColor(theme->UseLighterLineFoldingBackColor);
    // Comes last so that highlighting runs with the new styles and colours in place.
    RestyleText();
}

void EditorCore::RestyleText()
{
    LinesLock linesLock(*Lines());
    // Re-style in place: the text, caret, selection, scroll position and
    // undo history stay; every line is parsed and highlighted anew.
    auto lines = Lines();
    {
        LinesLock lock(*lines);
        // The count is read once, under the lock, and indexes that yield no line are skipped.
        for (qint64 i = 0, n = lines->Count(); i < n; ++i)
            if (auto line = lines->GetLine(i))
                line->InvalidateWords();
    }
    mGutter = QImage();
    if (TextLength() > 0) {
        // Pending changes are replaced by a range built from the full line count, so Highlight
        // covers the whole document and not just recent edits. Empty text has nothing to highlight
        // and skips this.
        mModifiedLines.Clear();
        mModifiedLines.AddRange(0, lines->Count());
        Highlight();
    }
    // New styles can change how wide text is, so the old maximum is dropped before the horizontal
    // scroll range is refreshed.
    mLastLongestLineLength = 0;
    RefreshHorizontalScroll();
    InvalidateAllLines();
    Redraw(false);
}

EditorThemePtr EditorCore::ToEditorTheme() const
{
    auto theme = std::make_shared<EditorTheme>();
    theme->BackColor = BackColor();
    theme->BlockFoldedColor = BlockFoldedColor();
    theme->BlockFoldedEllipsisColor = BlockFoldedEllipsisColor();
    theme->BlockFoldMarkerColor = BlockFoldMarkerColor();
    theme->BookmarkColor = BookmarkColor();
    theme->BracketHighlightColor = BracketHighlightColor();
    theme->CaretColor = CaretColor();
    theme->DirtyLinesColor = DirtyLinesColor();
    theme->GutterBackColor = GutterBackColor();
    theme->GutterBorderColor = GutterBorderColor();
    theme->InvisibleCharacterColor = InvisibleCharacterColor();
    theme->LineNumbersColor = LineNumbersColor();
    theme->SuggestionPopupBackColor = SuggestionPopupBackColor();
    theme->SuggestionPopupSelectedTextColor = SuggestionPopupSelectedTextColor();
    theme->SuggestionPopupTextColor = SuggestionPopupTextColor();
    theme->TextColor = TextColor();
    theme->TextSelectionColor = TextSelectionColor();
    theme->VerticalRulerColor = VerticalRulerColor();
    theme->UseLighterLineFoldingBackColor = UseLighterLineFoldingBackColor();
    // Locked only now because TextColor() above takes the same non-recursive mutex; locking at the
    // top of the method would deadlock.
    std::lock_guard<std::mutex> guard(mStylesMutex);
    for (const auto& [name, style] : mTokenStyles.Entries()) {
        // The default style goes into the theme's own slot, which LoadTheme requires to be filled,
        // and stays out of the named entries. Styles are passed on as shared pointers and are not
        // cloned here.
        if (name.compare(kDefaultStyle, Qt::CaseInsensitive) == 0)
            theme->SetDefaultTokenStyle(style);
        else
            theme->TokenStyles.SetValue(name, style);
    }
    return theme;
}

} // namespace SyntaxArea
