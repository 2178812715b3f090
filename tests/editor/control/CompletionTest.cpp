// Autocompletion: options from the owner, the trailing suggestion, accepting
// options, and the popup list's messages.
#include "EditingFixture.h"
#include "editor/control/AutocompletePopup.h"

using namespace SyntaxArea;
using EditingTest::RunKeys;

namespace {

// Builds what a test's callback hands back to the editor. The common prefix is not worked out from
// the options: a test that offers several passes it in. CurrentPathComponent is left unset here.
AutocompleteOptionsPtr Options(QStringList options, const QString& lcp = QString())
{
    auto o = std::make_shared<AutocompleteOptions>();
    o->Options = std::move(options);
    o->LongestCommonPrefix = lcp;
    return o;
}

} // namespace

TEST(CompletionHelpers, LongestCommonPrefixIndex)
{
    // Case is ignored: "Hel" and "hel" agree, then l meets p, which gives 3. The count cannot pass
    // the shorter string, as the next check shows.
    EXPECT_EQ(LongestCommonPrefixIndex(QStringLiteral("Hello"), QStringLiteral("help")), 3);
    EXPECT_EQ(LongestCommonPrefixIndex(QStringLiteral("abc"), QStringLiteral("ABCD")), 3);
    EXPECT_EQ(LongestCommonPrefixIndex(QString(), QStringLiteral("x")), 0);
    EXPECT_EQ(LongestCommonPrefixIndex(QStringLiteral("same"), QStringLiteral("SAME")), 4);
    // The component is what follows the last dot: empty when the dot ends the text, the whole text
    // when there is no dot.
    EXPECT_EQ(LastPathComponent(QStringLiteral("foo.ba")), QStringLiteral("ba"));
    EXPECT_EQ(LastPathComponent(QStringLiteral("foo.")), QString());
    EXPECT_EQ(LastPathComponent(QStringLiteral("foo")), QStringLiteral("foo"));
    // A slice that starts with U+FEFF keeps it.
    EXPECT_EQ(LastPathComponent(QStringLiteral("foo.\uFEFFba")), QStringLiteral("\uFEFFba"));
    EXPECT_EQ(RightCodePoints(QStringLiteral("x\uFEFFy"), 2), QStringLiteral("\uFEFFy"));
}

TEST(CompletionFetch, PrefixAndComponent)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("foo."));
    QStringList asked;
    // Records the prefixes asked for, so the test can tell a question with the wrong prefix from
    // no question at all.
    e->OnAutocompleteOptionsForPrefix = [&](const QString& p) {
        asked << p;
        return Options({QStringLiteral("bar")});
    };
    e->EnableAutocomplete = true;
    // With autocompletion on, moving the caret is enough to ask; no explicit fetch is made here.
    e->ChangeSelection(4, 0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("foo."));
    ASSERT_TRUE(e->CurrentAutocompleteOptions());
    // The owner is given the whole "foo.", while the component to be completed is only what
    // follows the dot, here nothing.
    EXPECT_EQ(e->CurrentAutocompleteOptions()->CurrentPathComponent, QString());

    e->SetText(QStringLiteral("foobar x"));
    // Cleared after SetText, so that only questions from the caret move and the fetch are looked
    // at.
    asked.clear();
    e->ChangeSelection(3, 0);
    EXPECT_TRUE(e->FetchAutocompleteOptions());
    // value(0) gives an empty string when the list is empty, so a question never asked fails this
    // check instead of reading past the end.
    EXPECT_EQ(asked.value(0), QStringLiteral("foobar")); // the whole word

    // Cleared before the caret moves, so neither the move nor the fetch may ask.
    asked.clear();
    e->ChangeSelection(0, 0); // at the word's first character: nothing asked
    EXPECT_FALSE(e->FetchAutocompleteOptions());
    EXPECT_TRUE(asked.isEmpty());

    // A lone dot before the caret holds no word to complete. The record is not cleared again, so
    // the change of text must not ask either.
    e->SetText(QStringLiteral(". "));
    e->ChangeSelection(1, 0);
    EXPECT_FALSE(e->FetchAutocompleteOptions());
    EXPECT_TRUE(asked.isEmpty());
}

TEST(CompletionTrailing, SeveralOptionsThenAccept)
{
    // The typed f already has the option's case, so both spelling settings must give the same
    // result.
    for (bool standardCase : {false, true}) {
        auto e = EditingTest::MakeEditor();
        e->OnAutocompleteOptionsForPrefix = [](const QString&) {
            return Options({QStringLiteral("foobar"), QStringLiteral("foobaz")}, QStringLiteral("fooba"));
        };
        e->EnableAutocomplete = true;
        e->AutocompleteAppliesStandardCase = standardCase;
        e->HandleInsertText(QStringLiteral("f"));
        // The suggestion is the common prefix less what was typed, "fooba" less "f". The ellipsis
        // says that more than one option remains.
        EXPECT_EQ(e->TrailingSuggestion, QStringLiteral("ooba\u2026"));
        EXPECT_EQ(e->OptionForTrailingSuggestion, QStringLiteral("fooba"));
        RunKeys(e.get(), QStringLiteral("Tab"));
        EXPECT_EQ(e->Text(), QStringLiteral("fooba"));
        // The text now equals the common prefix, so nothing of it is left to suggest; the ellipsis
        // stays because foobar and foobaz are both still open.
        EXPECT_EQ(e->TrailingSuggestion, QStringLiteral("\u2026"));
    }
}

TEST(CompletionTrailing, SingleOption)
{
    auto e = EditingTest::MakeEditor();
    e->OnAutocompleteOptionsForPrefix = [](const QString&) { return Options({QStringLiteral("println")}); };
    e->EnableAutocomplete = true;
    RunKeys(e.get(), QStringLiteral("'pri'"));
    // A sole option is suggested in full, "println" less "pri", without an ellipsis and without a
    // common prefix from the owner.
    EXPECT_EQ(e->TrailingSuggestion, QStringLiteral("ntln"));
    RunKeys(e.get(), QStringLiteral("Tab"));
    EXPECT_EQ(e->Text(), QStringLiteral("println"));
    EXPECT_TRUE(e->TrailingSuggestion.isEmpty()); // the document is exactly the option
}

TEST(CompletionAccept, StandardCaseDecidesTheSpelling)
{
    for (bool standardCase : {false, true}) {
        auto e = EditingTest::MakeEditor(QStringLiteral("x SYS"));
        e->OnAutocompleteOptionsForPrefix = [](const QString&) { return Options({QStringLiteral("System")}); };
        e->EnableAutocomplete = true;
        e->AutocompleteAppliesStandardCase = standardCase;
        e->ChangeSelection(5, 0);
        // With one option there is nothing to choose from, so this accepts it at once.
        e->ShowAutocompletion();
        // Standard case replaces the typed SYS with the option's own spelling; otherwise the typed
        // letters stay and only "tem" is added. Both results are 8 characters long, so the caret
        // ends at 8 either way.
        EXPECT_EQ(e->Text(), standardCase ? QStringLiteral("x System") : QStringLiteral("x SYStem"));
        EXPECT_EQ(e->CaretPos(), 8);
    }
}

TEST(CompletionAccept, RangeStaysInsideTheText)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    e->ChangeSelection(1, 0);
    // Stored options whose component is longer than the text before the caret.
    e->OnAutocompleteOptionsForPrefix = [](const QString&) {
        auto o = Options({QStringLiteral("abcdef")});
        return o;
    };
    // The fetch must leave options stored, because the next line changes them in place through the
    // pointer.
    e->FetchAutocompleteOptions();
    // Six characters back from the caret at 1 would start the replaced range at -5. Clamped to 0,
    // it covers only the a, and the b after the caret survives.
    e->CurrentAutocompleteOptions()->CurrentPathComponent = QStringLiteral("zzzzzz");
    e->AutocompleteOptionSelected(QStringLiteral("abcdef"));
    EXPECT_EQ(e->Text(), QStringLiteral("abcdefb")); // the text before the caret, clamped at 0
}

TEST(CompletionKeys, TabWithoutOptionsInsertsNothing)
{
    // No callback is set, so no options can exist.
    auto e = EditingTest::MakeEditor();
    e->EnableAutocomplete = true;
    RunKeys(e.get(), QStringLiteral("Tab"));
    EXPECT_TRUE(e->Text().isEmpty());
    RunKeys(e.get(), QStringLiteral("'zz' Tab"));
    EXPECT_EQ(e->Text(), QStringLiteral("zz"));
    // Tab is taken for completion even when there is nothing to complete; BTab is the key that
    // puts in a tab character here.
    RunKeys(e.get(), QStringLiteral("BTab"));
    EXPECT_EQ(e->Text(), QStringLiteral("zz\t"));
}

TEST(CompletionKeys, ControlSpaceCombo)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("pri"));
    int keyDowns = 0;
    // Counts the keys shown to the owner. A key used up by completion must not be among them,
    // which is why the count is still 1 after the second C-Space.
    e->OnKeyDown = [&](const QString&) {
        ++keyDowns;
        return false;
    };
    e->OnAutocompleteOptionsForPrefix = [](const QString&) { return Options({QStringLiteral("println")}); };
    e->AutocompleteCombo = AutocompleteCombos::ControlSpace;
    e->ChangeSelection(3, 0);
    RunKeys(e.get(), QStringLiteral("C-Space")); // autocompletion off: nothing, KeyDown raised
    EXPECT_EQ(e->Text(), QStringLiteral("pri"));
    EXPECT_EQ(keyDowns, 1);
    e->EnableAutocomplete = true;
    // The caret is already at 3, so it is moved away and back: a move made with autocompletion on
    // is what fetches the options.
    e->ChangeSelection(2, 0);
    e->ChangeSelection(3, 0);
    RunKeys(e.get(), QStringLiteral("C-Space"));
    EXPECT_EQ(e->Text(), QStringLiteral("println"));
    EXPECT_EQ(keyDowns, 1);
    // Once the combo is C-Space, Tab is an ordinary key again and types a tab, although
    // autocompletion is still on.
    RunKeys(e.get(), QStringLiteral("Tab"));
    EXPECT_EQ(e->Text(), QStringLiteral("println\t"));
}

TEST(CompletionPopup, OpensFillsAndSubmits)
{
    QWidget window;
    window.resize(600, 400);
    // The window is the Qt parent and deletes the editor, so the raw pointer needs no delete. The
    // popup is expected to be a child of the window too, not of the editor.
    auto* e = new Editor(&window);
    e->setGeometry(0, 0, 600, 400);
    e->SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    window.show();
    QApplication::processEvents();
    e->SetText(QStringLiteral("foo"));
    QStringList options;
    // Pads the number to two digits, giving foo00 to foo24.
    for (int i = 0; i < 25; ++i)
        options << QStringLiteral("foo%1").arg(i, 2, 10, QLatin1Char('0'));
    // Narrowing the list is the owner's work: the callback filters by the prefix it is given, so
    // typing into the editor shortens the list.
    e->OnAutocompleteOptionsForPrefix = [&](const QString& p) {
        QStringList left;
        for (const QString& o : options)
            if (o.startsWith(p))
                left << o;
        return Options(left, QStringLiteral("foo"));
    };
    e->EnableAutocomplete = true;
    e->ChangeSelection(3, 0);
    // The text is the whole common prefix, so only the ellipsis is left to show.
    ASSERT_EQ(e->TrailingSuggestion, QStringLiteral("\u2026"));
    e->ShowAutocompletion();
    AutocompletePopup* popup = e->MyAutocompletePopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->parentWidget(), &window);
    EXPECT_EQ(popup->count(), 25);
    // The ten rows further down take 200 pixels, 20 a row. At that height 25 rows would need 500,
    // but the list stops at 400, the height of the window.
    EXPECT_EQ(popup->height(), 400);
    EXPECT_EQ(popup->currentRow(), 0);

    QTest::keyClick(popup, '1'); // typed into the editor, the list reloads
    EXPECT_EQ(e->Text(), QStringLiteral("foo1"));
    // Only foo10 to foo19 start with "foo1".
    EXPECT_EQ(popup->count(), 10);
    EXPECT_EQ(popup->height(), 200);
    // The reloaded list starts again at its first row, foo10, so one step down reaches foo11.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Space); // accepts, the space is not typed
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(e->Text(), QStringLiteral("foo11"));
}

TEST(CompletionPopup, EscapeAndBackspaceCancel)
{
    QWidget window;
    window.resize(600, 400);
    auto* e = new Editor(&window);
    e->setGeometry(0, 0, 600, 400);
    window.show();
    QApplication::processEvents();
    e->SetText(QStringLiteral("ab"));
    e->OnAutocompleteOptionsForPrefix = [](const QString&) {
        return Options({QStringLiteral("abc"), QStringLiteral("abd")}, QStringLiteral("ab"));
    };
    e->EnableAutocomplete = true;
    e->ChangeSelection(2, 0);
    e->ShowAutocompletion();
    AutocompletePopup* popup = e->MyAutocompletePopup();
    ASSERT_TRUE(popup->isVisible());
    // Kept to check that the list has the same width when it is opened a second time.
    const int width = popup->width();
    // Backspace only closes the list; the editor's text keeps its last character.
    QTest::keyClick(popup, Qt::Key_Backspace);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(e->Text(), QStringLiteral("ab"));
    e->ShowAutocompletion();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->width(), width);
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(e->Text(), QStringLiteral("ab"));
}

TEST(CompletionPopup, HostMayMoveTheList)
{
    for (bool accept : {false, true}) {
        QWidget window;
        window.resize(600, 400);
        auto* e = new Editor(&window);
        // The editor sits away from the window's corner, so a position left in the editor's
        // coordinates would differ from one in the window's.
        e->setGeometry(10, 20, 500, 300);
        window.show();
        QApplication::processEvents();
        e->SetText(QStringLiteral("ab"));
        e->OnAutocompleteOptionsForPrefix = [](const QString&) {
            return Options({QStringLiteral("abc"), QStringLiteral("abd")}, QStringLiteral("ab"));
        };
        qint64 proposedX = -1, proposedY = -1;
        // The position arrives by reference. The handler overwrites it in both runs, so the test
        // shows that the return value alone decides whether the new one is used.
        e->OnShouldDisplaySuggestionWindowAtPos = [&](qint64& x, qint64& y) {
            proposedX = x;
            proposedY = y;
            x = 7;
            y = 9;
            return accept;
        };
        e->EnableAutocomplete = true;
        e->ChangeSelection(2, 0);
        e->ShowAutocompletion();
        AutocompletePopup* popup = e->MyAutocompletePopup();
        ASSERT_TRUE(popup->isVisible());
        if (accept) {
            EXPECT_EQ(popup->pos(), QPoint(7, 9));
        } else {
            EXPECT_EQ(popup->pos(), QPoint(int(proposedX), int(proposedY)));
            // Below the caret's line, in window coordinates.
            double x = 0, y = 0;
            e->XYAtCharPos(2, x, y);
            // XYAtCharPos answers in viewport coordinates, while the popup is placed in its parent
            // window's, hence the mapping.
            EXPECT_EQ(popup->pos(), e->viewport()->mapTo(&window, QPoint(int(x), int(y))));
        }
    }
}

TEST(CompletionPopup, OpensAboveWhenNoRoomBelow)
{
    QWidget window;
    window.resize(600, 200);
    auto* e = new Editor(&window);
    e->setGeometry(0, 0, 600, 200);
    window.show();
    QApplication::processEvents();
    // Nine short lines and a tenth with the word to complete bring the caret close to the bottom
    // of a window 200 pixels high.
    QString text;
    for (int i = 0; i < 9; ++i)
        text += QStringLiteral("x\r");
    text += QStringLiteral("ab");
    e->SetText(text);
    e->OnAutocompleteOptionsForPrefix = [](const QString&) {
        return Options({QStringLiteral("abc"), QStringLiteral("abd")}, QStringLiteral("ab"));
    };
    e->EnableAutocomplete = true;
    e->ChangeSelection(e->TextLength(), 0);
    double x = 0, y = 0;
    e->XYAtCharPos(e->CaretPos(), x, y);
    // Two options at 20 pixels a row need 40, so with less than that under the line the list
    // cannot open below it.
    ASSERT_LT(200 - y, 40) << "the caret line must sit near the bottom for this test";
    e->ShowAutocompletion();
    AutocompletePopup* popup = e->MyAutocompletePopup();
    ASSERT_TRUE(popup->isVisible());
    // y is the lower edge of the caret's line and y less TextHeight its top. The list must end
    // there, so that it does not cover the word being typed.
    EXPECT_LE(popup->geometry().bottom(), int(y - e->TextHeight()));
}
