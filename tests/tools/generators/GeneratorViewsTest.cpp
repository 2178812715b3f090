/*
 * Drives the five generator views mostly through real mouse clicks and key presses and checks what
 * reaches their output areas, status labels, fields and the clipboard. Each test opens one view
 * with OpenView and works on it from start to end, so a step depends on the field contents, output
 * and options left by the steps before it. Random output is checked by shape, by range or with
 * settings that allow just one result. The string test also installs a fake dialog service, so
 * that saving goes to a temporary folder without a user.
 */
#include "ViewTestSupport.h"
#include "FakeDialogs.h"
#include "app/Dialogs.h"
#include "ui/SegmentedButton.h"
#include "tools/generators/ui/DiceRollerTool.h"
#include "tools/generators/ui/DiceRollerUI.h"
#include "tools/generators/ui/GuidTool.h"
#include "tools/generators/ui/GuidUI.h"
#include "tools/generators/ui/LoremIpsumTool.h"
#include "tools/generators/ui/LoremIpsumUI.h"
#include "tools/generators/ui/RandomNumberTool.h"
#include "tools/generators/ui/RandomNumberUI.h"
#include "tools/generators/ui/RandomStringTool.h"
#include "tools/generators/ui/RandomStringUI.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The views show failures in this colour. Tests compare it with the text colour of a label to see
// both an error and the recovery from it.
const QColor kError(220, 60, 50);

// Sends a real press and release at the middle of the widget, so its own mouse handling runs
// instead of a handler being called directly.
void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Replaces the whole content by typing, so edits arrive key by key as they do from a user.
// Selecting all first makes the first key overwrite the old text. An empty string sends no keys,
// so the text that is still selected has to go with Backspace.
void SetFieldText(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClicks(field, text);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
}

using FakeSaveDialog = FakeDialogs;

} // namespace

TEST(GeneratorViews, GuidOpensGeneratesAndCopies)
{
    GuidTool tool;
    auto view = OpenView<GuidUI>(tool);
    ASSERT_TRUE(view);
    // The pattern demands 4 as the version digit and 8, 9, a or b as the variant digit. It spans
    // the whole output, so a match also means that there is a single GUID.
    const QRegularExpression lower(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(lower.match(view->OutputArea()->toPlainText()).hasMatch());
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 1 GUID."));
    EXPECT_EQ(view->OutputArea()->font().pointSize(), 14);

    SetFieldText(view->CountField(), QStringLiteral("99999999"));
    Click(view->GenerateButton());
    // By the time Generate has run, the count is limited and the limited number is written back to
    // the field.
    EXPECT_EQ(view->CountField()->text(), QStringLiteral("1000"));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 1000 GUIDs."));
    const QString thousand = view->OutputArea()->toPlainText();
    // 1000 lines joined by line breaks need 999 of them, so the last line has none after it.
    EXPECT_EQ(thousand.count(QLatin1Char('\n')), 999);
    EXPECT_FALSE(thousand.endsWith(QLatin1Char('\n')));

    // Return in the count field generates; pressing a segment regenerates in that form.
    SetFieldText(view->CountField(), QStringLiteral("-7"));
    QTest::keyClick(view->CountField(), Qt::Key_Return);
    EXPECT_EQ(view->CountField()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 1 GUID."));
    SetFieldText(view->CountField(), QStringLiteral("2"));
    // No press of Generate is needed: the segment picks up the count of 2 just typed and fills the
    // output afresh.
    Click(view->FormatMenu()->Segment(3));
    const QStringList braces = view->OutputArea()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(braces.size(), 2);
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(braces[0].size(), 38);
    EXPECT_TRUE(braces[0].startsWith(QLatin1Char('{')));

    Click(view->CopyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->OutputArea()->toPlainText());
    // Copying leaves the status of the last generation in place, whereas the random string view
    // reports the copy.
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 2 GUIDs."));

    // Anchors: the output stretches, the bottom row follows the bottom edge.
    view->resize(944, 876);
    // At 944 by 876 the output keeps 12 pixels on the left and right (944 - 24 = 920) and 80 below
    // it (876 - 46 - 750).
    EXPECT_EQ(view->OutputArea()->geometry(), QRect(12, 46, 920, 750));
    EXPECT_EQ(view->CopyButton()->geometry(), QRect(12, 812, 80, 20));
    EXPECT_EQ(view->Card1()->geometry(), QRect(4, 4, 936, 40));
    // geometry() is relative to the direct parent, so mapTo is used to get the position within the
    // view however deep the button is nested.
    EXPECT_EQ(view->GenerateButton()->mapTo(view.get(), QPoint(0, 0)), QPoint(508, 12));

    // Text from other tools and the shell's sample/clear change nothing.
    const QString before = view->OutputArea()->toPlainText();
    view->ReceiveText(QStringLiteral("hello"));
    view->LoadSample();
    view->ClearInput();
    EXPECT_EQ(view->OutputArea()->toPlainText(), before);
}

TEST(GeneratorViews, RandomNumbersGenerateAndReportErrors)
{
    RandomNumberTool tool;
    auto view = OpenView<RandomNumberUI>(tool);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 10 numbers from 1 to 100."));
    // The colour of a successful status is kept to show later that the error colour is taken back.
    const QColor normal = TextColor(view->StatusLabel());
    EXPECT_NE(normal, kError);
    const QStringList opening = view->OutputArea()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(opening.size(), 10);
    for (const QString& v : opening)
        EXPECT_TRUE(v.toInt() >= 1 && v.toInt() <= 100);

    // With Min equal to Max there is one possible value, which makes the random output
    // predictable.
    SetFieldText(view->MinField(), QStringLiteral("5"));
    SetFieldText(view->MaxField(), QStringLiteral("5"));
    SetFieldText(view->CountField(), QStringLiteral("3"));
    Click(view->GenerateButton());
    EXPECT_EQ(view->OutputArea()->toPlainText(), QStringLiteral("5\n5\n5"));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 3 numbers from 5 to 5."));

    Click(view->UniqueCheck());
    // The steps below rely on unique mode, so a click that missed the box has to stop the test
    // here.
    ASSERT_TRUE(view->UniqueCheck()->isChecked());
    Click(view->GenerateButton());
    // The range 5 to 5 holds 1 value, so 3 different ones can't be drawn. The refusal replaces the
    // status but keeps the earlier output.
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Can't pick 3 different numbers from only 1 possible values."));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    EXPECT_EQ(view->OutputArea()->toPlainText(), QStringLiteral("5\n5\n5"));

    // The range 5 to 7 holds exactly 3 values, so a unique draw of 3 must return them all and only
    // the order is random. The separator segment generates by itself.
    SetFieldText(view->MaxField(), QStringLiteral("7"));
    Click(view->SeparatorMenu()->Segment(1));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 3 numbers from 5 to 7."));
    EXPECT_EQ(TextColor(view->StatusLabel()), normal);
    QStringList values = view->OutputArea()->toPlainText().split(QStringLiteral(", "));
    // Sorting as text gives numeric order here because the values are single digits.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));

    Click(view->CopyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->OutputArea()->toPlainText());
}

TEST(GeneratorViews, DiceRollerRollsAndKeepsHistory)
{
    DiceRollerTool tool;
    auto view = OpenView<DiceRollerUI>(tool);
    ASSERT_TRUE(view);
    // Opening rolls 2d6+3.
    const qint64 first = view->TotalLabel()->text().toLongLong();
    // Two dice give 2 to 12, and adding 3 makes 5 to 15. A label that isn't a number would convert
    // to 0 and fail as well.
    EXPECT_TRUE(first >= 5 && first <= 15);
    EXPECT_EQ(TextColor(view->TotalLabel()), DiceRollerUI::TotalColor());
    EXPECT_TRUE(view->DetailLabel()->text().endsWith(QStringLiteral("] + 3")));
    EXPECT_TRUE(view->HistoryArea()->toPlainText().startsWith(QStringLiteral("2d6+3 = ")));

    Click(view->QuickD20Button());
    EXPECT_EQ(view->NotationField()->text(), QStringLiteral("1d20"));
    // The newest roll goes on top. Two rolls give two line breaks, so each entry brings its own.
    EXPECT_TRUE(view->HistoryArea()->toPlainText().startsWith(QStringLiteral("1d20 = ")));
    EXPECT_EQ(view->HistoryArea()->toPlainText().count(QLatin1Char('\n')), 2);

    // A notation that can't be read empties the total, explains itself in the detail label and
    // adds nothing to the history, which keeps its two entries.
    SetFieldText(view->NotationField(), QStringLiteral("2d6++3"));
    Click(view->RollButton());
    EXPECT_TRUE(view->TotalLabel()->text().isEmpty());
    EXPECT_EQ(view->DetailLabel()->text(), QStringLiteral("Two operators in a row. Check the + and - signs."));
    EXPECT_EQ(TextColor(view->DetailLabel()), kError);
    EXPECT_EQ(view->HistoryArea()->toPlainText().count(QLatin1Char('\n')), 2);

    // Outer spaces are trimmed, while the inner space, the capital D and the missing dice count
    // are accepted. The history shows the trimmed text as typed, not a normalised form.
    SetFieldText(view->NotationField(), QStringLiteral(" D 20 "));
    QTest::keyClick(view->NotationField(), Qt::Key_Return);
    EXPECT_FALSE(view->TotalLabel()->text().isEmpty());
    EXPECT_NE(TextColor(view->DetailLabel()), kError);
    EXPECT_TRUE(view->HistoryArea()->toPlainText().startsWith(QStringLiteral("D 20 = ")));

    // Clear wipes the history but leaves the last total on show.
    Click(view->ClearButton());
    EXPECT_TRUE(view->HistoryArea()->toPlainText().isEmpty());
    EXPECT_FALSE(view->TotalLabel()->text().isEmpty());
}

TEST(GeneratorViews, LoremIpsumOpensWithClassicParagraphs)
{
    LoremIpsumTool tool;
    auto view = OpenView<LoremIpsumUI>(tool);
    ASSERT_TRUE(view);
    const QString text = view->OutputArea()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ")));
    EXPECT_EQ(text.split(QStringLiteral("\n\n")).size(), 3);
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 3 paragraphs."));
    EXPECT_EQ(view->OutputArea()->font().pointSize(), 14);

    // Words, 5000, then back to paragraphs lowers the count.
    SetFieldText(view->CountField(), QStringLiteral("99999"));
    // Changing the unit applies that unit's limit to the number in the field: 99999 becomes 5000
    // for words, and that 5000 becomes 100 for paragraphs. The status groups thousands, the field
    // does not.
    Click(view->UnitMenu()->Segment(2));
    EXPECT_EQ(view->CountField()->text(), QStringLiteral("5000"));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 5,000 words."));
    Click(view->UnitMenu()->Segment(0));
    EXPECT_EQ(view->CountField()->text(), QStringLiteral("100"));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 100 paragraphs."));

    SetFieldText(view->CountField(), QStringLiteral("1"));
    Click(view->UnitMenu()->Segment(1));
    // One sentence with the classic opening is fixed text, so it can be compared whole.
    EXPECT_EQ(view->OutputArea()->toPlainText(), QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit."));
    // Ticking the box regenerates at once, and the copy below must contain the tags as shown.
    Click(view->HtmlCheck());
    EXPECT_EQ(view->OutputArea()->toPlainText(), QStringLiteral("<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>"));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Generated 1 sentence."));

    Click(view->CopyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>"));
}

TEST(GeneratorViews, RandomStringsOpenWithPasswordPresetAndSave)
{
    RandomStringTool tool;
    auto view = OpenView<RandomStringUI>(tool);
    ASSERT_TRUE(view);
    // Five presets plus Custom, which comes last at index 5.
    EXPECT_EQ(view->PresetMenu()->count(), 6);
    EXPECT_EQ(view->PresetMenu()->currentText(), QStringLiteral("Password"));
    EXPECT_TRUE(view->EachCheck()->isChecked());
    EXPECT_TRUE(view->SymbolCheck()->isChecked());
    EXPECT_FALSE(view->LookalikeCheck()->isChecked());
    EXPECT_EQ(view->LengthValue()->text(), QStringLiteral("20"));
    // The bits are the length times log2 of the pool size, rounded: 20 x log2(86) = 128.5, shown
    // as 129.
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("5 strings from 86 characters, about 129 bits each."));
    const QStringList lines = view->OutputArea()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), 20);

    view->resize(844, 716);
    // The status line stays 12 pixels from the right edge (844 - 172 - 660), and its top stays 62
    // above the bottom edge (716 - 654).
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(172, 654, 660, 20));

    Click(view->LookalikeCheck());
    // Five look-alikes leave the pool: 86 - 5 = 81, and 20 x log2(81) = 126.8.
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("5 strings from 81 characters, about 127 bits each."));

    view->PresetMenu()->setCurrentIndex(2);
    // A pool of 16 also shows that the preset switched look-alike removal off again, since
    // otherwise 0 and 1 would be gone.
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("5 strings from 16 characters, about 128 bits each."));
    EXPECT_EQ(view->CustomField()->text(), QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(view->LengthValue()->text(), QStringLiteral("32"));
    // Fresh strings would almost surely differ, so equal text below means that nothing was
    // generated again.
    const QString hex = view->OutputText();
    view->PresetMenu()->setCurrentIndex(5); // Custom changes nothing
    EXPECT_EQ(view->OutputText(), hex);

    // Every set off: the error, then a set back on restores the normal colour.
    SetFieldText(view->CustomField(), QString());
    // The custom field was the last source of characters, so emptying it reports the error without
    // a press of Generate. The output is cleared too, unlike in the number view, which keeps its
    // old one.
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Choose at least one set of characters."));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    EXPECT_TRUE(view->OutputArea()->toPlainText().isEmpty());
    Click(view->DigitCheck());
    // The length of 32 is left over from the preset chosen above: 32 x log2(10) = 106.3.
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("5 strings from 10 characters, about 106 bits each."));
    EXPECT_NE(TextColor(view->StatusLabel()), kError);

    SetFieldText(view->CountField(), QStringLiteral("1"));
    // Editing the count has already refreshed the status. Generate must then give the same
    // singular wording.
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(QStringLiteral("1 string from")));
    Click(view->GenerateButton());
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(QStringLiteral("1 string from")));

    Click(view->CopyButton());
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Copied."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->OutputText());

    QTemporaryDir dir;
    FakeSaveDialog dialog;
    // The fake answers the save dialog with this path and records the file name that the view
    // proposes.
    dialog.saveFile = dir.filePath(QStringLiteral("out.txt"));
    Dialogs::SetService(&dialog);
    Click(view->SaveButton());
    EXPECT_EQ(dialog.suggested, QStringLiteral("random-strings.txt"));
    QFile saved(dialog.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), view->OutputText());
    // A folder that does not exist: the save error in the status line.
    dialog.saveFile = dir.filePath(QStringLiteral("missing/out.txt"));
    Click(view->SaveButton());
    // The fake is a local object, so the dialog service must let go of it before it is destroyed.
    // Both saves need it and come first.
    Dialogs::SetService(nullptr);
    // Only the fixed start is compared, and the reason after the colon is left open.
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(QStringLiteral("Could not save the file: ")));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
}
