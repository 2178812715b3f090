/*
 * Opens the colour picker, contrast checker and palette views and drives them with simulated
 * clicks and keys, then reads back their fields, labels, fills and the clipboard. The colour
 * dialog is replaced by a fake that answers at once, installed for as long as a ChooserScope
 * lives. Within a test the steps build on one another: later checks rely on the colour, the field
 * text or the error left by earlier ones, so moving a step changes what the following ones prove.
 */
#include "ViewTestSupport.h"
#include "tools/design/ui/ColorPickerTool.h"
#include "tools/design/ui/ColorPickerUI.h"
#include "tools/design/ui/ContrastCheckerTool.h"
#include "tools/design/ui/ContrastCheckerUI.h"
#include "tools/design/ui/DesignWidgets.h"
#include "tools/design/ui/PaletteGeneratorTool.h"
#include "tools/design/ui/PaletteGeneratorUI.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// StatusIsError compares for equality, so this has to match the colour the views give an error
// status exactly.
const QColor kError(220, 60, 50);

// Answers the colour dialog with a preset colour (invalid = cancelled) and
// records how it was opened.
class FakeChooser : public ColorChooser {
public:
    // A default QColor is invalid, so a test that leaves this unset gets a cancelled dialog.
    QColor answer;
    QColor initial;
    QString title;
    int calls = 0;
    // Returns without showing a window or running an event loop, so the tests can click a button
    // and check the result on the next line.
    QColor Choose(QWidget*, const QColor& start, const QString& prompt) override
    {
        ++calls;
        initial = start;
        title = prompt;
        return answer;
    }
};

// Declare it before the tool and the view: locals are destroyed in reverse order, so the view is
// gone before the fake is taken out of service. The destructor body runs before the member is
// destroyed, so the service does not keep a pointer to a dead fake.
struct ChooserScope {
    FakeChooser fake;
    ChooserScope() { ColorChooser::SetService(&fake); }
    ~ChooserScope() { ColorChooser::SetService(nullptr); }
};

// Sends the click straight to the widget's centre, which serves buttons and custom-painted
// swatches alike.
void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Replaces the text key by key, so the view reacts to the empty field and to each prefix on the
// way. Where a prefix would itself be a readable value and disturb the check, the tests call
// setText instead.
void Type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

QString Status(KitView* view)
{
    return view->StatusLabel()->text();
}

bool StatusIsError(KitView* view)
{
    return TextColor(view->StatusLabel()) == kError;
}

} // namespace

TEST(ColorPickerView, OpensOnTheStartColour)
{
    ColorPickerTool tool;
    auto view = OpenView<ColorPickerUI>(tool);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->HexField()->text(), QStringLiteral("#2E7DD2"));
    EXPECT_EQ(view->RgbField()->text(), QStringLiteral("rgb(46, 125, 210)"));
    // Worked from (46, 125, 210): the spread is 164, the hue 60 * (4 + (46 - 125) / 164) = 211,
    // the lightness 256 / 510 = 50% and the saturation 164 / 254 = 65%. HSV divides the same
    // spread by the maximum, 164 / 210 = 78%, with the value 210 / 255 = 82%.
    EXPECT_EQ(view->HslField()->text(), QStringLiteral("hsl(211, 65%, 50%)"));
    EXPECT_EQ(view->HsvField()->text(), QStringLiteral("hsv(211, 78%, 82%)"));
    EXPECT_EQ(view->RedSlider()->value(), 46);
    EXPECT_EQ(view->GreenSlider()->value(), 125);
    EXPECT_EQ(view->BlueSlider()->value(), 210);
    EXPECT_EQ(view->BlueValue()->text(), QStringLiteral("210"));
    EXPECT_EQ(view->Swatch()->Text(), QStringLiteral("#2E7DD2"));
    // The label is black because black has the higher contrast on this fill, 4.98 against 4.22 for
    // white.
    EXPECT_EQ(view->Swatch()->TextColor(), QColor(0, 0, 0));
    EXPECT_EQ(view->Swatch()->Fill(), QColor(46, 125, 210));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Contrast: 4.22:1 with white text, 4.98:1 with black text."));
    EXPECT_FALSE(StatusIsError(view.get()));
    EXPECT_EQ(view->PrimaryInput(), view->HexField());
    EXPECT_EQ(view->HexField()->font().family(), view->MonospaceFontName());
}

TEST(ColorPickerView, EditingEachForm)
{
    ColorPickerTool tool;
    auto view = OpenView<ColorPickerUI>(tool);
    ASSERT_TRUE(view);

    // None of the texts passed through here, from empty to "#ab", is a colour, so the start colour
    // survives.
    Type(view->HexField(), QStringLiteral("#ab"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Can't read that as a HEX color."));
    EXPECT_TRUE(StatusIsError(view.get()));
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{46, 125, 210}));
    // The text is now "#abc"; each digit is doubled, so A becomes AA = 170, B becomes 187 and C
    // becomes 204.
    QTest::keyClicks(view->HexField(), QStringLiteral("c"));
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{170, 187, 204}));
    EXPECT_EQ(view->HexField()->text(), QStringLiteral("#abc")); // the edited field keeps the user's text
    EXPECT_EQ(view->Swatch()->Text(), QStringLiteral("#AABBCC"));
    EXPECT_FALSE(StatusIsError(view.get()));

    view->RedSlider()->setValue(0); // a slider rewrites every field
    EXPECT_EQ(view->HexField()->text(), QStringLiteral("#00BBCC"));
    EXPECT_EQ(view->RedValue()->text(), QStringLiteral("0"));

    // An emptied field counts as unreadable, not as a neutral state.
    Type(view->RgbField(), QString());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Can't read that as a RGB color."));
    // A percentage above 100 is rejected here, whereas the number fields further down limit what
    // is too large.
    Type(view->HslField(), QStringLiteral("hsl(120, 101%, 50%)"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Can't read that as a HSL color."));
    Type(view->HslField(), QStringLiteral("hsl(210, 100%, 56%)"));
    // The chroma is 1 - |2 * 0.56 - 1| = 0.88, so the channels run from 0.12 to 1.00, which is 31
    // to 255. Hue 210 lies halfway through its sector and gives green 0.56, or 143.
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{31, 143, 255}));
    EXPECT_EQ(view->HslField()->text(), QStringLiteral("hsl(210, 100%, 56%)"));
    EXPECT_EQ(view->RgbField()->text(), QStringLiteral("rgb(31, 143, 255)"));
    Type(view->HsvField(), QStringLiteral("hsv(200, 50%, 80%)"));
    // The maximum is 80% of 255 = 204 and the minimum half of that, 102; hue 200 puts green two
    // thirds of the way between them, at 170.
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{102, 170, 204}));

    // Value fields: limited, trimmed, and all three must be numbers.
    Type(view->RedValue(), QStringLiteral("300"));
    // The keys pass through 3 and 30 before 300 is limited to 255, and the field itself is
    // rewritten to the limited number.
    EXPECT_EQ(view->Current().r, 255);
    EXPECT_EQ(view->RedValue()->text(), QStringLiteral("255"));
    Type(view->GreenValue(), QString());
    Type(view->RedValue(), QStringLiteral("12"));
    // Red's 12 has no effect while green is empty. Once green holds 7 the three fields are read
    // together, so both edits arrive at the same moment and blue keeps its 204.
    EXPECT_EQ(view->Current().r, 255);
    Type(view->GreenValue(), QStringLiteral("7"));
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{12, 7, 204}));
    view->BlueValue()->setText(QStringLiteral("1a")); // typed "1" on the way would count
    EXPECT_EQ(view->Current().b, 204);
    EXPECT_EQ(view->RedValue()->maxLength(), 3);

    // Grey 117 has a white label, 118 a black one.
    view->SetColor({117, 117, 117}, QString());
    // At 117 white has a contrast of about 4.61 against 4.56 for black; at 118 it is 4.54 against
    // 4.62. The label colour therefore flips between these two neighbouring greys.
    EXPECT_EQ(view->Swatch()->TextColor(), QColor(255, 255, 255));
    view->SetColor({118, 118, 118}, QString());
    EXPECT_EQ(view->Swatch()->TextColor(), QColor(0, 0, 0));
}

TEST(ColorPickerView, DialogCopyAndReceivedText)
{
    ChooserScope chooser;
    ColorPickerTool tool;
    auto view = OpenView<ColorPickerUI>(tool);
    ASSERT_TRUE(view);

    // The answer is still invalid here, so the dialog opens once from the current colour and the
    // colour stays.
    Click(view->PickButton()); // cancelled
    EXPECT_EQ(chooser.fake.calls, 1);
    EXPECT_EQ(chooser.fake.initial, QColor(46, 125, 210));
    EXPECT_EQ(chooser.fake.title, QStringLiteral("Choose a color:"));
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{46, 125, 210}));

    chooser.fake.answer = QColor(255, 0, 1);
    Click(view->Swatch());
    EXPECT_EQ(chooser.fake.calls, 2);
    EXPECT_EQ(view->HexField()->text(), QStringLiteral("#FF0001"));
    // The hue of (255, 0, 1) is 359.76, which is rounded to 360 and not wrapped to 0.
    EXPECT_EQ(view->HslField()->text(), QStringLiteral("hsl(360, 100%, 50%)"));

    // Copy takes the field's text as it stands, even when unreadable, and not a text rebuilt from
    // the current colour.
    Type(view->RgbField(), QStringLiteral("rgb(oops"));
    Click(view->CopyRgbButton());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("rgb(oops"));

    tool.ReceiveText(view.get(), QStringLiteral("  #1e90ff \n"));
    // Received text loses the surrounding white space but keeps its lower case, because the field
    // it was put in is not reformatted.
    EXPECT_EQ(view->HexField()->text(), QStringLiteral("#1e90ff"));
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{30, 144, 255}));
    // Text that Detect claims as rgb( or hsl( goes to its own field.
    tool.ReceiveText(view.get(), QStringLiteral("RGB(1, 2, 3)"));
    EXPECT_EQ(view->RgbField()->text(), QStringLiteral("RGB(1, 2, 3)"));
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{1, 2, 3}));
    tool.ReceiveText(view.get(), QStringLiteral("hsl(210, 100%, 56%)"));
    EXPECT_EQ(view->Current(), (ColorMath::Rgb{31, 143, 255}));
    EXPECT_FALSE(StatusIsError(view.get()));
}

TEST(ContrastCheckerView, OpensEvaluatesAndFixes)
{
    ContrastCheckerTool tool;
    auto view = OpenView<ContrastCheckerUI>(tool);
    ASSERT_TRUE(view);
    // These are references into the view, so the checks below see the widgets' current state
    // without fetching the pair again.
    const auto& light = view->Pair(false);
    const auto& dark = view->Pair(true);
    EXPECT_EQ(light.ratio->text(), QStringLiteral("7.00 : 1"));
    EXPECT_EQ(dark.ratio->text(), QStringLiteral("7.08 : 1"));
    EXPECT_EQ(light.rating->text(), QStringLiteral("Excellent. Passes every level."));
    for (QLabel* r : light.results) {
        EXPECT_EQ(r->text(), QStringLiteral("Pass"));
        EXPECT_EQ(TextColor(r), QColor(40, 170, 70));
    }
    EXPECT_EQ(Status(view.get()), QStringLiteral("Light #595959 on #FFFFFF.   Dark #9F9F9F on #121212."));
    EXPECT_EQ(dark.rect->Fill(), QColor(18, 18, 18));
    EXPECT_EQ(TextColor(dark.samples[0]), QColor(159, 159, 159));
    EXPECT_EQ(view->PrimaryInput(), light.fore);

    Type(light.fore, QStringLiteral("#3C78C3"));
    // The real ratio is slightly under 4.5, so the first criterion fails despite the rounded text,
    // while the third, with its lower limit, passes.
    EXPECT_EQ(light.ratio->text(), QStringLiteral("4.50 : 1"));
    EXPECT_EQ(light.results[0]->text(), QStringLiteral("Fail"));
    EXPECT_EQ(TextColor(light.results[0]), QColor(225, 60, 50));
    EXPECT_EQ(light.results[2]->text(), QStringLiteral("Pass"));
    EXPECT_EQ(light.rating->text(), QStringLiteral("Only suitable for large text and graphics."));

    // An unreadable colour keeps the pair's display and reports the error.
    light.fore->setText(QStringLiteral("#12345")); // typing passes through the valid "#123"
    EXPECT_EQ(Status(view.get()), QStringLiteral("Enter colors as hex, like #336699."));
    EXPECT_TRUE(StatusIsError(view.get()));
    EXPECT_EQ(light.ratio->text(), QStringLiteral("4.50 : 1"));
    Type(dark.back, QStringLiteral("#000000"));
    // Editing the dark pair replaces the error, although the light text is still unreadable; the
    // status quotes that text as it is.
    EXPECT_EQ(Status(view.get()), QStringLiteral("Light #12345 on #FFFFFF.   Dark #9F9F9F on #000000."));
    EXPECT_FALSE(StatusIsError(view.get()));

    // Fix Text Color: grey 136 on white becomes #767676.
    Type(light.fore, QStringLiteral("#888888"));
    Click(light.fixButton);
    EXPECT_EQ(light.fore->text(), QStringLiteral("#767676"));
    EXPECT_EQ(light.ratio->text(), QStringLiteral("4.54 : 1"));
    // The first fix left a ratio of 4.54, so the second click finds nothing to change and says so
    // in the status.
    Click(light.fixButton);
    EXPECT_EQ(Status(view.get()), QStringLiteral("That text color already passes AA."));
    Type(dark.fore, QStringLiteral("#000000"));
    Type(dark.back, QStringLiteral("#595959"));
    Click(dark.fixButton);
    EXPECT_EQ(dark.fore->text(), QStringLiteral("#D1D1D1"));

    // Swap exchanges the texts unchanged.
    Type(light.fore, QStringLiteral("#595959"));
    // Contrast does not depend on which colour is in front, so the ratio stays at 7.00 and the
    // fill moves to the former text colour, 0x59 = 89.
    Click(light.swapButton);
    EXPECT_EQ(light.fore->text(), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(light.back->text(), QStringLiteral("#595959"));
    EXPECT_EQ(light.ratio->text(), QStringLiteral("7.00 : 1"));
    EXPECT_EQ(light.rect->Fill(), QColor(89, 89, 89));
}

TEST(ContrastCheckerView, ChooseAndReceivedText)
{
    ChooserScope chooser;
    ContrastCheckerTool tool;
    auto view = OpenView<ContrastCheckerUI>(tool);
    ASSERT_TRUE(view);
    const auto& light = view->Pair(false);
    const auto& dark = view->Pair(true);

    Click(dark.backButton);
    EXPECT_EQ(chooser.fake.title, QStringLiteral("Choose the background color:"));
    EXPECT_EQ(chooser.fake.initial, QColor(18, 18, 18));
    EXPECT_EQ(dark.back->text(), QStringLiteral("#121212")); // cancelled

    // With unreadable text in the field the dialog has no colour to start from and opens on black.
    Type(light.fore, QStringLiteral("nope"));
    chooser.fake.answer = QColor(0x33, 0x66, 0x99);
    Click(light.foreButton);
    EXPECT_EQ(chooser.fake.title, QStringLiteral("Choose the text color:"));
    EXPECT_EQ(chooser.fake.initial, QColor(0, 0, 0));
    EXPECT_EQ(light.fore->text(), QStringLiteral("#336699"));
    // ReceiveText writes to the target, here the field used last, and the checks below show that
    // the other fields keep their texts.
    EXPECT_EQ(view->Target(), light.fore);

    tool.ReceiveText(view.get(), QStringLiteral(" \t#abc\n"));
    EXPECT_EQ(light.fore->text(), QStringLiteral("#abc"));
    EXPECT_EQ(light.back->text(), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(dark.fore->text(), QStringLiteral("#9F9F9F"));
}

TEST(PaletteGeneratorView, OpensGeneratesAndCopies)
{
    ChooserScope chooser;
    PaletteGeneratorTool tool;
    auto view = OpenView<PaletteGeneratorUI>(tool);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->SchemeMenu()->currentText(), QStringLiteral("Analogous"));
    EXPECT_EQ(view->SchemeMenu()->count(), 8);
    EXPECT_EQ(view->CssText(),
              QStringLiteral("--color-1: #2ED283;\n--color-2: #2ECFD2;\n--color-3: #2E7DD2;\n--color-4: #312ED2;\n"
                             "--color-5: #832ED2;"));
    EXPECT_EQ(view->CssArea()->toPlainText(), view->CssText());
    EXPECT_EQ(Status(view.get()), QStringLiteral("5 colors. Click a swatch to copy its hex value."));
    EXPECT_EQ(view->PrimaryInput(), view->BaseField());

    view->SchemeMenu()->setCurrentIndex(0);
    EXPECT_EQ(view->Colors().size(), 2);
    EXPECT_EQ(Status(view.get()), QStringLiteral("2 colors. Click a swatch to copy its hex value."));

    // A bad base keeps the last palette.
    view->BaseField()->setText(QStringLiteral("#12345"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Enter the base color as hex, like #2E7DD2."));
    EXPECT_TRUE(StatusIsError(view.get()));
    // The field was set in one go because typing would pass through "#123", a readable colour that
    // would replace the palette checked below.
    EXPECT_EQ(view->Colors().size(), 2);

    // Clicking a swatch copies its hex value.
    PaletteCanvas* canvas = view->Canvas();
    // A fixed size makes the hit predictable: two swatches with a gap of 8 are (736 - 8) / 2 = 364
    // wide, so the second starts at 372 and contains x = 400.
    canvas->resize(736, 170);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(400, 80));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#D2832E"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Copied #D2832E."));

    // The base field still holds "#12345", so the copied variables come from the last good
    // palette.
    Click(view->CopyButton());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("--color-1: #2E7DD2;\n--color-2: #D2832E;"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Copied the CSS variables."));

    // The dialog starts at #2E7DD2 when the field holds no colour.
    chooser.fake.answer = QColor(255, 0, 0);
    Click(view->ChooseButton());
    EXPECT_EQ(chooser.fake.initial, QColor(46, 125, 210));
    EXPECT_EQ(chooser.fake.title, QStringLiteral("Choose the base color:"));
    EXPECT_EQ(view->BaseField()->text(), QStringLiteral("#FF0000"));
    // The scheme is still the first one, so the chosen red is joined by its complement, half a
    // turn away.
    EXPECT_EQ(view->CssText(), QStringLiteral("--color-1: #FF0000;\n--color-2: #00FFFF;"));

    tool.ReceiveText(view.get(), QStringLiteral("  #808080\n"));
    EXPECT_EQ(view->BaseField()->text(), QStringLiteral("#808080"));
    view->SchemeMenu()->setCurrentIndex(6);
    // Changing the scheme recomputes from the received grey. This row darkens it in seven steps,
    // and the last keeps about 27% of 128, which gives 34 (#22).
    EXPECT_EQ(view->CssText().split(QLatin1Char('\n')).last(), QStringLiteral("--color-7: #222222;"));
}
