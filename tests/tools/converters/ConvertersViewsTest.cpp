/*
 * Drives the number base and Unix time views through their own widgets: each test opens a fresh
 * tool and view, types, clicks or hands over received text, then reads back fields, status label
 * and clipboard. Typed text enters through one field, while ReceiveText goes through the tool, and
 * the tests pin where the two paths differ. The clipboard and the DateTimeUtil clock outlive a
 * single view, so the clipboard is read right after the click that fills it, and a fixed clock has
 * to be in place before the view opens.
 */
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/converters/ui/NumberBaseTool.h"
#include "tools/converters/ui/NumberBaseUI.h"
#include "tools/converters/ui/UnixTimeTool.h"
#include "tools/converters/ui/UnixTimeUI.h"

#include "ViewTestSupport.h"
#include "ui/SegmentedButton.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The label is looked up by object name and dereferenced at once, so the view must contain a
// QLabel named StatusLabel.
QString Status(QWidget* view)
{
    return view->findChild<QLabel*>(QStringLiteral("StatusLabel"))->text();
}

// Keeps the order of the given fields, so one list comparison covers a whole view and a mismatch
// prints all the texts together.
QStringList Texts(const QList<QLineEdit*>& fields)
{
    QStringList out;
    for (QLineEdit* f : fields)
        out.append(f->text());
    return out;
}

// Holds the shared clock at one instant for the length of a scope; the destructor sets an empty
// function so that the fixed time does not leak into later tests. Declare it before the view: the
// view then opens at this time and is destroyed before the clock is released.
struct FixedClock {
    explicit FixedClock(double now) { DateTimeUtil::SetClock([now] { return now; }); }
    ~FixedClock() { DateTimeUtil::SetClock({}); }
};

} // namespace

// The custom base starts at 36, where 255 is 7 * 36 + 3 and so reads 73.
TEST(NumberBaseUI, OpensWith255InEveryBase)
{
    NumberBaseTool tool;
    auto view = OpenView<NumberBaseUI>(tool);
    EXPECT_EQ(Texts({view->DecimalField(), view->HexField(), view->BinaryField(), view->OctalField(), view->CustomField()}),
              QStringList({"255", "FF", "11111111", "377", "73"}));
    EXPECT_EQ(view->CustomBaseMenu()->currentText(), QStringLiteral("Base 36"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("The magnitude needs 8 bits (values are signed 64-bit)."));
    EXPECT_EQ(view->PrimaryInput(), view->DecimalField());
}

TEST(NumberBaseUI, ConvertsReceivedAndTypedText)
{
    NumberBaseTool tool;
    auto view = OpenView<NumberBaseUI>(tool);
    const QList<QLineEdit*> all{view->DecimalField(), view->HexField(), view->BinaryField(), view->OctalField(), view->CustomField()};
    // The expected texts follow the order of the list above: decimal, hex, binary, octal, custom.
    // The field that takes the text keeps its spelling apart from outer whitespace, so 1,000 keeps
    // its comma while the others are written afresh; in base 36 it is 27 * 36 + 28, digits R and
    // S.
    struct Case {
        const char* received;
        QStringList fields;
    } cases[] = {
        {"  42 \n", {"42", "2A", "101010", "52", "16"}},
        {"1,000", {"1,000", "3E8", "1111101000", "1750", "RS"}},
        {"0b101", {"5", "5", "0b101", "5", "5"}},        // a prefix picks its field
        {"-0x10", {"-16", "-0x10", "-10000", "-20", "-G"}},
        {"0o17", {"15", "F", "1111", "0o17", "F"}},
    };
    for (const Case& c : cases) {
        tool.ReceiveText(view.get(), QString::fromLatin1(c.received));
        EXPECT_EQ(Texts(all), c.fields) << c.received;
    }
    // Typing into a field fixes the base, so here 0b101 is the hex number B101, or 45313. The same
    // text received through the tool went to the binary field as 5.
    view->HexField()->setText(QStringLiteral("0b101"));
    EXPECT_EQ(view->DecimalField()->text(), QStringLiteral("45313"));
    // One above the largest signed 64-bit value, so the read fails and the other fields stay as
    // they were.
    view->DecimalField()->setText(QStringLiteral("9223372036854775808"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("That number is too large for a signed 64-bit integer."));
    EXPECT_EQ(view->BinaryField()->text(), QStringLiteral("1011000100000001")); // kept from the last good read
    // The menu index is the base minus 2. The custom field still shows 45313 in base 36, as 34 *
    // 1296 + 34 * 36 + 25 gives YYP.
    view->CustomBaseMenu()->setCurrentIndex(14); // base 16; a failed read is not read again
    EXPECT_EQ(view->CustomField()->text(), QStringLiteral("YYP"));
    // The smallest signed 64-bit value is accepted, although its magnitude, 2^63, has no positive
    // counterpart in the type. That magnitude is a one followed by 63 zeros, hence 64 bits.
    view->DecimalField()->setText(QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(view->HexField()->text(), QStringLiteral("-8000000000000000"));
    EXPECT_EQ(view->CustomField()->text(), QStringLiteral("-8000000000000000"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("The magnitude needs 64 bits (values are signed 64-bit)."));
    view->CustomBaseMenu()->setCurrentIndex(0); // with a value shown only the custom field changes
    EXPECT_EQ(view->CustomField()->text(), QStringLiteral("-1") + QString(63, QLatin1Char('0')));
    EXPECT_EQ(view->HexField()->text(), QStringLiteral("-8000000000000000"));
    view->CustomBaseMenu()->setCurrentIndex(14);
    view->CustomField()->setText(QStringLiteral("0x1f")); // base 16 takes the prefix
    EXPECT_EQ(view->DecimalField()->text(), QStringLiteral("31"));
}

TEST(NumberBaseUI, ClearAndCopy)
{
    NumberBaseTool tool;
    auto view = OpenView<NumberBaseUI>(tool);
    // The edited field is not rewritten in upper case, and the copy button takes the text as it
    // stands there.
    view->HexField()->setText(QStringLiteral("ff"));
    view->CopyButton(1)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ff"));
    view->CopyButton(0)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("255"));
    // Moves the menu off its opening choice first, so the check after the click can tell that
    // clearing keeps the chosen base.
    view->CustomBaseMenu()->setCurrentIndex(0);
    view->ClearButton()->click();
    EXPECT_EQ(Texts({view->DecimalField(), view->HexField(), view->BinaryField(), view->OctalField(), view->CustomField()}),
              QStringList({"", "", "", "", ""}));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Enter a number in any field."));
    EXPECT_EQ(view->CustomBaseMenu()->currentIndex(), 0);
    // Copying an empty field replaces the 255 from before with empty text and leaves the status
    // alone.
    view->CopyButton(4)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Enter a number in any field."));
    // Text of spaces alone counts as empty, not as a number without digits.
    view->OctalField()->setText(QStringLiteral("   "));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Enter a number in any field."));
    view->BinaryField()->setText(QStringLiteral("2"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("'2' is not a valid base 2 digit."));
}

TEST(NumberBaseUI, FollowsTheViewsWidth)
{
    NumberBaseTool tool;
    auto view = OpenView<NumberBaseUI>(tool);
    view->resize(844, 776);
    // Places the controls for the new size directly, so the checks need not wait for a resize
    // event. mapTo gives the button's position in the view's coordinates, whatever widget it sits
    // in.
    view->ArrangeControls();
    EXPECT_EQ(view->DecimalField()->geometry().width(), 600);
    EXPECT_EQ(view->CopyButton(0)->mapTo(view.get(), QPoint(0, 0)).x(), 752);
    EXPECT_EQ(view->ClearButton()->geometry(), QRect(12, 262, 80, 20));
}

TEST(UnixTimeUI, OpensOnTheCurrentTime)
{
    // The fraction is dropped when the input is filled, which is why the milliseconds end in 000
    // and not 750. The expected first field has offset +00:00, so it relies on the view working in
    // UTC.
    FixedClock clock(1704067199.75);
    UnixTimeTool tool;
    auto view = OpenView<UnixTimeUI>(tool);
    EXPECT_EQ(view->InputField()->text(), QStringLiteral("1704067199"));
    EXPECT_EQ(view->UnitMenu()->SelectedSegmentIndex(), 0);
    // Day 365 falls in week 53 here. These are not ISO 8601 weeks, where this Sunday would still
    // belong to week 52.
    EXPECT_EQ(Texts(view->OutputFields()),
              QStringList({"2023-12-31 23:59:59 (UTC+00:00)", "2023-12-31T23:59:59Z", "just now", "1704067199", "1704067199000",
                           "365", "53", "Sunday", "false"}));
    EXPECT_EQ(Status(view.get()), QString());
    EXPECT_EQ(view->PrimaryInput(), view->InputField());
}

TEST(UnixTimeUI, UnitsActionsAndStates)
{
    FixedClock clock(1760000000);
    UnixTimeTool tool;
    auto view = OpenView<UnixTimeUI>(tool);
    // In the opening unit, Auto, this is taken as milliseconds and lands in 1978. Segment 1 reads
    // it as seconds, one past the end of year 9999, so the outputs empty while the input stays for
    // correction.
    view->InputField()->setText(QStringLiteral("253402300800"));
    EXPECT_EQ(view->OutputFields()[1]->text(), QStringLiteral("1978-01-11T21:31:40Z"));
    EXPECT_EQ(view->OutputFields()[4]->text(), QStringLiteral("253402300800"));
    view->UnitMenu()->Segment(1)->click();
    EXPECT_EQ(Status(view.get()), QStringLiteral("Can't read that as a timestamp or date."));
    EXPECT_EQ(view->OutputFields()[0]->text(), QString());
    EXPECT_EQ(view->InputField()->text(), QStringLiteral("253402300800"));

    view->ClearButton()->click();
    EXPECT_EQ(view->InputField()->text(), QString());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Enter a timestamp or a date."));
    EXPECT_EQ(view->UnitMenu()->SelectedSegmentIndex(), 1);

    view->SampleButton()->click();
    EXPECT_EQ(view->InputField()->text(), QStringLiteral("1760000000"));
    EXPECT_EQ(view->OutputFields()[1]->text(), QStringLiteral("2025-10-09T08:53:20Z"));
    EXPECT_EQ(view->OutputFields()[2]->text(), QStringLiteral("just now"));

    // The Now button writes whole seconds and leaves the unit alone. With milliseconds chosen,
    // 1760000000 is therefore only 1760000 seconds, a little over 20 days into 1970.
    view->UnitMenu()->Segment(2)->click();
    view->NowButton()->click();
    EXPECT_EQ(view->InputField()->text(), QStringLiteral("1760000000"));
    EXPECT_EQ(view->OutputFields()[1]->text(), QStringLiteral("1970-01-21T08:53:20Z"));
    EXPECT_EQ(view->OutputFields()[2]->text(), QStringLiteral("55 years ago"));

    // A date ignores the unit, which is still milliseconds. It lies 32074600 seconds after the
    // fixed clock, just over 365 days, so the relative text says one year.
    tool.ReceiveText(view.get(), QStringLiteral("  2026-10-15 14:30:00 \n"));
    EXPECT_EQ(view->InputField()->text(), QStringLiteral("2026-10-15 14:30:00"));
    EXPECT_EQ(view->OutputFields()[3]->text(), QStringLiteral("1792074600"));
    EXPECT_EQ(view->OutputFields()[2]->text(), QStringLiteral("in 1 year"));

    view->CopyButton(3)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1792074600"));
    // An unreadable input empties the outputs, so the next copy overwrites the clipboard with
    // empty text instead of leaving the old timestamp there.
    view->InputField()->setText(QStringLiteral("not a date"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Can't read that as a timestamp or date."));
    view->CopyButton(3)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

// The milliseconds shown and copied are the typed ones, not floor(seconds x 1000).
TEST(UnixTimeUI, ShowsAndCopiesTheTypedMilliseconds)
{
    FixedClock clock(1760000000);
    UnixTimeTool tool;
    auto view = OpenView<UnixTimeUI>(tool);
    // All three are long enough for Auto to take them as milliseconds. Their thousandths have no
    // exact double, so a trip through seconds could come back one lower.
    for (const char* typed : {"135543870371", "1355438703713", "2147483647999"}) {
        view->InputField()->setText(QString::fromLatin1(typed));
        EXPECT_EQ(view->OutputFields()[4]->text(), QString::fromLatin1(typed));
        view->CopyButton(4)->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(typed));
    }
}

TEST(UnixTimeUI, FollowsTheViewsWidth)
{
    UnixTimeTool tool;
    auto view = OpenView<UnixTimeUI>(tool);
    view->resize(844, 876);
    view->ArrangeControls();
    EXPECT_EQ(view->InputField()->width(), 620);
    EXPECT_EQ(view->OutputFields()[8]->width(), 570);
    EXPECT_EQ(view->UnitMenu()->mapTo(view.get(), QPoint(0, 0)), QPoint(644, 45));
    // The nine output rows are 36 pixels apart and the first button is at 121, which puts the last
    // at 409.
    EXPECT_EQ(view->CopyButton(8)->mapTo(view.get(), QPoint(0, 0)), QPoint(752, 121 + 36 * 8));
}
