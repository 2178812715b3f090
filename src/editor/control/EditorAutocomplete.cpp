// Editor: autocompletion and its popup list.
#include "editor/control/AutocompletePopup.h"
#include "editor/control/Editor.h"

namespace SyntaxArea {

namespace {
// The suggestion for several options ends with this sign, and ShowAutocompletion compares against
// it, so both places have to use the same constant.
const QString kEllipsis = QStringLiteral("\u2026");
}

// Returns true only when a non-empty option list is stored in mCurrentAutocompleteOptions. The old
// list is dropped first, so after each failure the member is null and callers may test it instead
// of the result.
bool Editor::FetchAutocompleteOptions()
{
    mCurrentAutocompleteOptions.reset();
    const DataRange word = CurrentWord();
    // With no word, or with the caret at the word's very start, there is no typed text to
    // complete.
    if (word.Length() == 0 || CaretPos() == word.Offset())
        return false;
    const QString text = ToQString(TextStorage()->GetText(word.Offset(), word.Length())).trimmed();
    if (text.isEmpty() || text == QLatin1String("."))
        return false;
    if (!OnAutocompleteOptionsForPrefix)
        return false;
    AutocompleteOptionsPtr options = OnAutocompleteOptionsForPrefix(text);
    // The member and the local pointer share one object, so the Prefix and CurrentPathComponent
    // written below are seen by whoever reads the member later.
    mCurrentAutocompleteOptions = options;
    if (!options)
        return false;
    // An empty list counts as no list. AutocompleteEOL calls first() on the options without a
    // check of its own and relies on this.
    if (options->Options.isEmpty()) {
        mCurrentAutocompleteOptions.reset();
        return false;
    }
    options->Prefix = text;
    options->CurrentPathComponent = LastPathComponent(text);
    return true;
}

QVariant Editor::CurrentAutocompleteOptionsVariant()
{
    return QVariant::fromValue(mCurrentAutocompleteOptions);
}

bool Editor::IsAutocompletePopupVisible() const
{
    return mPopup && mPopup->isVisible();
}

// Works out the text offered after the caret. TrailingSuggestion holds only the part still to be
// typed, while OptionForTrailingSuggestion keeps the full text that ShowAutocompletion hands on
// when the suggestion is accepted.
void Editor::AutocompleteEOL()
{
    FetchAutocompleteOptions();
    const AutocompleteOptionsPtr options = mCurrentAutocompleteOptions;
    if (!options)
        return;
    const QString& lcp = options->LongestCommonPrefix;
    const QString& component = options->CurrentPathComponent;
    const QString first = options->Options.first();
    // With several options only their common prefix is certain. For the component "pri" and the
    // prefix "print" the suggestion is the last 5 - 3 = 2 code points, "nt", plus the ellipsis.
    // When nothing is left to add, the ellipsis stands alone.
    if (options->Options.size() >= 2) {
        OptionForTrailingSuggestion = lcp;
        TrailingSuggestion = RightCodePoints(lcp, CodePointLength(lcp) - CodePointLength(component)) + kEllipsis;
    } else {
        // A document that is exactly the option gets no suggestion.
        if (TextLength() == CodePointLength(first) && Text().compare(first, Qt::CaseInsensitive) == 0)
            return;
        OptionForTrailingSuggestion = first;
        // A single option is certain to its end, so its remainder is shown without an ellipsis.
        TrailingSuggestion = MidCodePoints(first, LongestCommonPrefixIndex(first, component));
    }
    double x = 0, y = 0;
    XYAtCharPos(CaretPos(), CaretLineIndex(), x, y);
    AutocompleteSuggestionInsertionX = x;
}

// Accepts the trailing suggestion at once if it adds any text; otherwise it fetches fresh options
// and opens the list at the caret.
void Editor::ShowAutocompletion()
{
    if (CurrentWord().Length() == 0)
        return;
    // A lone ellipsis means that the options part right after the typed text, so there is nothing
    // to insert and the user has to choose from the list.
    if (!TrailingSuggestion.isEmpty() && TrailingSuggestion != kEllipsis) {
        // The full option is passed, not the visible tail, because AutocompleteOptionSelected
        // itself decides which typed characters to replace or skip.
        AutocompleteOptionSelected(OptionForTrailingSuggestion);
        return;
    }
    FetchAutocompleteOptions();
    if (!mCurrentAutocompleteOptions)
        return;
    double x = 0, y = 0;
    XYAtCharPos(CaretPos(), CaretLineIndex(), x, y);
    ShowPopupAt(qint64(x), qint64(y));
}

void Editor::ShowPopupAt(qint64 x, qint64 y)
{
    if (!mPopup)
        return;
    // The list lives in the editor's window; the caret point is mapped
    // there from the text view.
    QWidget* container = window();
    if (mPopup->parentWidget() != container)
        mPopup->setParent(container);
    const QPoint p = viewport()->mapTo(container, QPoint(int(x), int(y)));
    const qint64 count = mCurrentAutocompleteOptions ? mCurrentAutocompleteOptions->Options.size() : 0;
    const qint64 roomBelow = container->height() - p.y();
    const qint64 roomAbove = p.y();
    // A single option needs room for just one row to stay below the caret; otherwise two rows must
    // fit.
    const qint64 minRows = count == 1 ? 1 : 2;
    qint64 px = p.x();
    qint64 py = p.y();
    // The list flips above only when there is less room below than above and the minimum rows do
    // not fit. With several options, room for one and a half rows flips it if there is more space
    // above, but a single option stays below.
    if (roomBelow < roomAbove && roomBelow < minRows * AutocompletePopup::kRowHeight) {
        const qint64 listHeight = std::min<qint64>(count, AutocompletePopup::kMaxRows) * AutocompletePopup::kRowHeight;
        // Moving up by one text height besides the list's own height allows for the text row. The
        // clamp keeps the list from starting above the window's top.
        py = std::max<qint64>(0, p.y() - qint64(TextHeight()) - listHeight);
    }
    // The handler works on copies, so a position it changes counts only when it also returns true.
    qint64 hx = px, hy = py;
    if (OnShouldDisplaySuggestionWindowAtPos && OnShouldDisplaySuggestionWindowAtPos(hx, hy)) {
        px = hx;
        py = hy;
    }
    mPopup->Show(px, py);
}

// Puts the chosen option into the text. A selection is replaced by the whole option; without one,
// the typed component is either replaced or completed. An empty option changes no text here, but
// reindenting, focus and redraw still follow.
void Editor::AutocompleteOptionSelected(const QString& option)
{
    if (!option.isEmpty()) {
        if (SelectionLength() > 0) {
            SetSelectionText(option);
        } else {
            const QString component =
                mCurrentAutocompleteOptions ? mCurrentAutocompleteOptions->CurrentPathComponent : QString();
            const qint64 n = CodePointLength(component);
            // With standard case the typed letters give way to the option's spelling: "msgb"
            // becomes "MsgBox". The other branch leaves the typed letters alone and inserts only
            // what follows the shared prefix.
            if (AutocompleteAppliesStandardCase) {
                // Replace the typed component: the last n characters of the
                // word when the caret stands in it, else those before the
                // caret; always within the text.
                const DataRange word = CurrentWord();
                qint64 start = CaretPos() - n;
                qint64 end = CaretPos();
                // With a word at 10 to 14, the caret at 12 and a component of 4, this replaces 10
                // to 14 rather than 8 to 12. The last test refuses a component longer than the
                // word.
                if (CaretPos() >= word.Offset() && CaretPos() <= word.EndOffset()
                    && word.EndOffset() - n >= word.Offset()) {
                    start = word.EndOffset() - n;
                    end = word.EndOffset();
                }
                // The start is clamped first because it is the lower bound for the end, and
                // std::clamp needs its lower bound not to exceed the upper one.
                start = std::clamp<qint64>(start, 0, TextLength());
                end = std::clamp<qint64>(end, start, TextLength());
                PrivateReplace(start, end - start, ToText(option));
            } else {
                SetSelectionText(MidCodePoints(option, LongestCommonPrefixIndex(option, component)));
            }
        }
    }
    ReindentCaretLineIfBlockEnd();
    setFocus(Qt::OtherFocusReason);
    Redraw(false);
}

void Editor::AutocompleteCancelled(bool refocus)
{
    if (refocus)
        setFocus(Qt::OtherFocusReason);
}

} // namespace SyntaxArea
