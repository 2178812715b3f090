/*
 * Checks the time zone converter view together with the settings it keeps: the source zone and the
 * list of shown zones. Every test starts without a settings folder and on a fixed instant. Open
 * drops the settings in memory before it creates a view, so a second Open shows what the first
 * view left on disk. The checks then compare list rows, status line and stored strings.
 */
#include "ViewTestSupport.h"
#include "app/Settings.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/time/ui/TimeZoneConverterTool.h"
#include "tools/time/ui/TimeZoneConverterUI.h"
#include "tools/time/TimeZones.h"
#include "UtcZone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// 2026-10-19 14:30 in Los Angeles, 21:30 UTC (this computer's zone in tests).
constexpr double kNow = 1792445400.0;

class TimeZoneConverterView : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fresh();
        DateTimeUtil::SetClock([] { return kNow; });
    }
    void TearDown() override
    {
        // Views are locals of the test bodies and are gone by now, so none is still open when
        // Fresh deletes the settings folder.
        DateTimeUtil::SetClock({});
        Fresh();
    }
    static void Fresh()
    {
        // Both steps are needed: without the first the next read would find the old file, and
        // without the second the values of an earlier test would remain in memory.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + S("/Gearloft")).removeRecursively();
        Settings::ResetForTesting();
    }
    // Opens a view as the window does, after the settings were read back from disk.
    std::unique_ptr<TimeZoneConverterUI> Open()
    {
        Settings::ResetForTesting();
        return OpenView<TimeZoneConverterUI>(tool);
    }
    static QStringList Column(TimeZoneConverterUI* view, int column)
    {
        QStringList out;
        for (int i = 0; i < view->ZoneList()->topLevelItemCount(); ++i)
            out << view->ZoneList()->topLevelItem(i)->text(column);
        return out;
    }
    static void Select(QComboBox* menu, const char* id, TimeZoneConverterUI* view)
    {
        // The menus list the zones in the order of Ids(), so an index there is also a menu row. A
        // failed assertion leaves only this function, and the test goes on with the old selection.
        const int row = int(view->Ids().indexOf(S(id)));
        ASSERT_GE(row, 0) << id;
        menu->setCurrentIndex(row);
    }
    TimeZoneConverterTool tool;
};
} // namespace

TEST_F(TimeZoneConverterView, FirstStart)
{
    EXPECT_EQ(tool.Detect(S("2026-10-19 14:30")), 0);
    auto view = Open();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->CanOpenFile());
    EXPECT_EQ(view->PrimaryInput(), view->TimeField());
    for (QComboBox* menu : {view->SourceMenu(), view->AddMenu()}) {
        ASSERT_EQ(menu->count(), 64);
        EXPECT_EQ(menu->currentIndex(), 0);
        EXPECT_EQ(menu->itemText(0), S("This computer (UTC)"));
        EXPECT_EQ(menu->itemText(1), S("UTC"));
        EXPECT_EQ(menu->itemText(4), S("Los Angeles (America)"));
        EXPECT_EQ(menu->itemText(63), S("Fiji (Pacific)"));
    }
    EXPECT_EQ(view->TimeField()->text(), S("2026-10-19 21:30"));
    EXPECT_EQ(view->TimeField()->placeholderText(), S("yyyy-mm-dd hh:mm"));
    EXPECT_EQ(view->TimeField()->font().family(), view->MonospaceFontName());
    EXPECT_FALSE(view->Hour24Check()->isChecked());
    EXPECT_EQ(view->ZoneList()->headerItem()->text(5), S("Hours"));
    EXPECT_EQ(view->ZoneList()->header()->sectionSize(0), 230);
    EXPECT_EQ(Column(view.get(), 0),
              QStringList({S("This computer (UTC)"), S("Los Angeles (America)"), S("New York (America)"),
                           S("London (Europe)"), S("Paris (Europe)"), S("Kolkata (Asia)"), S("Tokyo (Asia)"),
                           S("Sydney (Australia)")}));
    // The item carries the zone id as user data of column 0, next to the readable name.
    EXPECT_EQ(view->ZoneList()->topLevelItem(1)->data(0, Qt::UserRole).toString(), S("America/Los_Angeles"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Showing 2026-10-19 21:30 in This computer as local time in 8 zones."));
    // Opening stores nothing.
    EXPECT_FALSE(QFile::exists(Settings::SettingsFile()));
}

TEST_F(TimeZoneConverterView, LosAngelesToKolkata)
{
    auto view = Open();
    Select(view->SourceMenu(), "America/Los_Angeles", view.get());
    view->TimeField()->setText(S("2026-10-19 14:30"));
    view->Hour24Check()->setChecked(true);
    const QTreeWidgetItem* kolkata = view->ZoneList()->topLevelItem(5);
    ASSERT_TRUE(kolkata);
    const QStringList row{S("Kolkata (Asia)"), S("03:00"), S("Tue, Oct 20"), S("UTC+5:30"), S("+12 h 30 m"), S("Night")};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(kolkata->text(c), row[c]) << c;
    EXPECT_EQ(view->StatusLabel()->text(), S("Showing 2026-10-19 14:30 in Los Angeles as local time in 8 zones."));
    EXPECT_NE(TextColor(view->StatusLabel()), QColor(220, 60, 50));

    // The 24-hour box changes only the time column.
    view->Hour24Check()->setChecked(false);
    // Rows are fetched again here instead of through kolkata, so the check holds even if the view
    // builds new items.
    EXPECT_EQ(view->ZoneList()->topLevelItem(5)->text(1), S("3:00 AM"));
    EXPECT_EQ(view->ZoneList()->topLevelItem(1)->text(1), S("2:30 PM"));
    EXPECT_EQ(view->ZoneList()->topLevelItem(5)->text(4), S("+12 h 30 m"));

    // A changed source re-reads the same text there.
    Select(view->SourceMenu(), "Asia/Tokyo", view.get());
    EXPECT_EQ(view->TimeField()->text(), S("2026-10-19 14:30"));
    EXPECT_EQ(view->ZoneList()->topLevelItem(6)->text(4), S("same time"));

    // Half-typed text: an error in red, the last rows stay.
    view->TimeField()->setText(S("2026-10-19 14"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Enter a time like 2026-10-19 14:30, or click Now."));
    EXPECT_EQ(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    EXPECT_EQ(view->ZoneList()->topLevelItemCount(), 8);
    EXPECT_EQ(view->ZoneList()->topLevelItem(6)->text(4), S("same time"));
    view->TimeField()->setText(S("0004-06-01 12:00"));
    EXPECT_EQ(view->StatusLabel()->text(), S("That date is too far away. Use a year from 1 to 9998."));

    // Now fills in this instant in the source zone; received text is trimmed.
    QTest::mouseClick(view->NowButton(), Qt::LeftButton);
    // 21:30 UTC plus 9 hours is 06:30 on the next day in Tokyo.
    EXPECT_EQ(view->TimeField()->text(), S("2026-10-20 06:30"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Showing 2026-10-20 06:30 in Tokyo as local time in 8 zones."));
    view->ReceiveText(S(" \n 2026-10-19T09:00 \r\n"));
    EXPECT_EQ(view->TimeField()->text(), S("2026-10-19T09:00"));
    // 09:00 in Tokyo is midnight UTC, shown as 12:00 AM because the 24-hour box is off.
    EXPECT_EQ(view->ZoneList()->topLevelItem(0)->text(1), S("12:00 AM"));
}

TEST_F(TimeZoneConverterView, SettingsRoundTrip)
{
    {
        auto view = Open();
        Select(view->SourceMenu(), "Europe/Paris", view.get());
        // Remove every zone, then add two.
        while (view->ZoneList()->topLevelItemCount() > 0) {
            // Removal acts on the current item, and row 0 is picked again because the remaining
            // rows move up. The loop ends only if the clicks keep taking rows away.
            view->ZoneList()->setCurrentItem(view->ZoneList()->topLevelItem(0));
            QTest::mouseClick(view->RemoveButton(), Qt::LeftButton);
        }
        EXPECT_TRUE(view->Zones().isEmpty());
        // The field still holds the 21:30 written at opening, as a new source does not convert it.
        // The next opening writes the same instant in Paris time: 21:30 + 2 h = 23:30.
        EXPECT_EQ(view->StatusLabel()->text(), S("Showing 2026-10-19 21:30 in Paris as local time in 0 zones."));
        Select(view->AddMenu(), "Asia/Kathmandu", view.get());
        QTest::mouseClick(view->AddButton(), Qt::LeftButton);
        Select(view->AddMenu(), "Europe/Kiev", view.get());
        QTest::mouseClick(view->AddButton(), Qt::LeftButton);
        EXPECT_EQ(view->ZoneList()->topLevelItem(1)->text(0), S("Kiev (Europe)"));
    }
    {
        auto view = Open();
        EXPECT_EQ(view->SourceMenu()->currentIndex(), view->Ids().indexOf(S("Europe/Paris")));
        EXPECT_EQ(view->Zones(), QStringList({S("Asia/Kathmandu"), S("Europe/Kiev")}));
        EXPECT_EQ(view->StatusLabel()->text(), S("Showing 2026-10-19 23:30 in Paris as local time in 2 zones."));
        // Remove the last zone: the empty list is stored as such.
        view->ZoneList()->setCurrentItem(view->ZoneList()->topLevelItem(0));
        QTest::mouseClick(view->RemoveButton(), Qt::LeftButton);
        view->ZoneList()->setCurrentItem(view->ZoneList()->topLevelItem(0));
        QTest::mouseClick(view->RemoveButton(), Qt::LeftButton);
    }
    Settings::ResetForTesting();
    // With absent as the fallback, an empty answer shows that the key exists with an empty value.
    // The view must tell this from a missing key, which brings up the eight default zones.
    EXPECT_EQ(Settings::GetString(S("tzConvList"), S("absent")), QString());
    {
        auto view = Open();
        EXPECT_TRUE(view->Zones().isEmpty());
        EXPECT_EQ(view->ZoneList()->topLevelItemCount(), 0);
        QTest::mouseClick(view->ResetButton(), Qt::LeftButton);
        EXPECT_EQ(view->Zones().size(), 8);
    }
    Settings::ResetForTesting();
    EXPECT_EQ(Settings::GetString(S("tzConvList"), QString()), TimeZoneConverterUI::DefaultList());
}

TEST_F(TimeZoneConverterView, StoredValuesAsTheyAre)
{
    // The stored source is a menu row, limited to 0..63 on opening: 99 selects 63 and -5 selects
    // 0. The setting itself must keep its value. The last pair leaves 4, Los Angeles, for the
    // checks after the loop.
    const struct { qint64 stored; int row; } sources[] = {{99, 63}, {-5, 0}, {4, 4}};
    for (const auto& s : sources) {
        Settings::SetInteger(S("tzConvSource"), s.stored);
        // Empty pieces are dropped, which leaves four entries. Only the two spelled Asia/Tokyo get
        // a row; the unknown zone and asia/TOKYO stay in the list without one.
        Settings::SetString(S("tzConvList"), S(";;Asia/Tokyo;Mars/Olympus_Mons;asia/TOKYO;Asia/Tokyo;"));
        // Open discards the settings in memory, so unsaved values would be lost before the view
        // reads them.
        Settings::Save();
        auto view = Open();
        EXPECT_EQ(view->SourceMenu()->currentIndex(), s.row) << s.stored;
        Settings::ResetForTesting();
        EXPECT_EQ(Settings::GetInteger(S("tzConvSource"), 0), s.stored) << "not written back";
    }
    auto view = Open();
    EXPECT_EQ(view->Zones().size(), 4);
    EXPECT_EQ(Column(view.get(), 0), QStringList({S("Tokyo (Asia)"), S("Tokyo (Asia)")}));
    EXPECT_EQ(view->StatusLabel()->text(), S("Showing 2026-10-19 14:30 in Los Angeles as local time in 2 zones."));

    // Remove with nothing selected, then one Tokyo row: every Tokyo entry goes, the unknown one stays.
    QTest::mouseClick(view->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), S("Select a zone in the list first."));
    // A missing selection gives a hint, not an error, so the text must not be red.
    EXPECT_NE(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    view->ZoneList()->setCurrentItem(view->ZoneList()->topLevelItem(1));
    QTest::mouseClick(view->RemoveButton(), Qt::LeftButton);
    // Removal compares ids without regard to case, so one click also drops asia/TOKYO, which had
    // no row of its own.
    EXPECT_EQ(view->Zones(), QStringList({S("Mars/Olympus_Mons")}));
    Settings::ResetForTesting();
    EXPECT_EQ(Settings::GetString(S("tzConvList"), QString()), S("Mars/Olympus_Mons"));

    // Adding what is listed is refused, ignoring case; "local" first of all.
    Settings::SetString(S("tzConvList"), S("local"));
    Settings::Save();
    // Open runs before the assignment destroys the old view, so for a moment two views exist on
    // the same settings.
    view = Open();
    // The add menu opens on row 0, this computer, so the click asks for local a second time
    // without any selection.
    QTest::mouseClick(view->AddButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), S("This computer is already in the list."));
    EXPECT_EQ(view->Zones(), QStringList({S("local")}));
}
