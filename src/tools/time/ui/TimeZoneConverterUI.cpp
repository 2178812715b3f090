/*
 * Shows one typed time in a list of zones that the user can extend, shorten and reset.
 * Event_Opening loads the zone identifiers, the saved source and the saved list, puts the current
 * time in the field and then sets mReady, which lets Convert run. After that, each change of an
 * input or of mZones ends in Convert, which rebuilds the rows from TimeZoneConversion's result.
 * The buttons edit mZones, store it with SaveList and convert again; they don't edit the rows
 * themselves.
 */
#include "tools/time/ui/TimeZoneConverterUI.h"
#include <algorithm>

#include "app/Settings.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/time/TimeZoneConversion.h"
#include "tools/time/TimeZones.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace ToolWidgets;

namespace {
// The source is stored as a position in the menu, the list as text from TimeZones::WriteList.
// Renaming a key leaves the value stored under the old one unread.
const QString kSourceKey = QStringLiteral("tzConvSource");
const QString kListKey = QStringLiteral("tzConvList");

QComboBox* MakeMenu(QWidget* parent, const QString& name)
{
    auto* menu = new QComboBox(parent);
    menu->setObjectName(name);
    menu->setMaxVisibleItems(20);
    return menu;
}
} // namespace

TimeZoneConverterUI::TimeZoneConverterUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 76));
    mTimeLabel = MakeLabel(card, QStringLiteral("TimeLabel"), QStringLiteral("Time"));
    mTimeField = MakeField(card, QStringLiteral("TimeField"), QString());
    mTimeField->setPlaceholderText(QStringLiteral("yyyy-mm-dd hh:mm"));
    // A time is a few characters; the field's own limit keeps a pasted file
    // from stalling the conversion that every change runs.
    mTimeField->setMaxLength(32767);
    mInLabel = MakeLabel(card, QStringLiteral("InLabel"), QStringLiteral("In"));
    mSourceMenu = MakeMenu(card, QStringLiteral("SourceMenu"));
    mNowButton = MakeButton(card, QStringLiteral("NowButton"), QStringLiteral("Now"));
    mHour24Check = MakeCheck(card, QStringLiteral("Hour24Check"), QStringLiteral("24-hour"), false);
    mAddLabel = MakeLabel(card, QStringLiteral("AddLabel"), QStringLiteral("Add zone"));
    mAddMenu = MakeMenu(card, QStringLiteral("AddMenu"));
    mAddButton = MakeButton(card, QStringLiteral("AddButton"), QStringLiteral("Add"));
    mRemoveButton = MakeButton(card, QStringLiteral("RemoveButton"), QStringLiteral("Remove Selected"));
    mResetButton = MakeButton(card, QStringLiteral("ResetButton"), QStringLiteral("Reset List"));

    mZoneList = new QTreeWidget(this);
    mZoneList->setObjectName(QStringLiteral("ZoneList"));
    mZoneList->setColumnCount(6);
    mZoneList->setRootIsDecorated(false);
    mZoneList->setItemsExpandable(false);
    mZoneList->setUniformRowHeights(true);
    mZoneList->setSelectionMode(QAbstractItemView::SingleSelection);
    mZoneList->setSelectionBehavior(QAbstractItemView::SelectRows);
    mZoneList->setDragDropMode(QAbstractItemView::NoDragDrop);
    mZoneList->setSortingEnabled(false);
    mZoneList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mZoneList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mZoneList->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = mZoneList->header();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true); // the Hours column takes the rest
    // Five widths for six columns: they add up to 630 pixels, and the stretched last section gets
    // what is left of the list's width.
    const int widths[5] = {230, 90, 110, 100, 100};
    for (int c = 0; c < 5; ++c)
        header->resizeSection(c, widths[c]);

    Place({
        {mTimeLabel, QRect(12, 13, 36, 20)},
        {mTimeField, QRect(50, 11, 150, 22)},
        {mInLabel, QRect(208, 13, 22, 20)},
        {mSourceMenu, QRect(232, 11, 230, 22)},
        {mNowButton, QRect(470, 12, 50, 20)},
        {mHour24Check, QRect(530, 12, 80, 20)},
        {mAddLabel, QRect(12, 47, 62, 20)},
        {mAddMenu, QRect(76, 45, 230, 22)},
        {mAddButton, QRect(312, 46, 50, 20)},
        {mRemoveButton, QRect(368, 46, 120, 20)},
        {mResetButton, QRect(494, 46, 90, 20)},
        {mZoneList, QRect(4, 88, 736, 618), Fill},
    });
    AddStatusLine(QRect(12, 714, 720, 20));
    SetTabChain({mTimeField, mSourceMenu, mNowButton, mHour24Check, mAddMenu, mAddButton, mRemoveButton,
                 mResetButton, mZoneList});

    connect(mTimeField, &QLineEdit::textChanged, this, [this] { Convert(); });
    connect(mHour24Check, &QCheckBox::toggled, this, [this] { Convert(); });
    connect(mSourceMenu, &QComboBox::currentIndexChanged, this, [this] { SourceMenu_SelectionChanged(); });
    connect(mNowButton, &QPushButton::clicked, this, [this] { NowButton_Pressed(); });
    connect(mAddButton, &QPushButton::clicked, this, [this] { AddButton_Pressed(); });
    connect(mRemoveButton, &QPushButton::clicked, this, [this] { RemoveButton_Pressed(); });
    connect(mResetButton, &QPushButton::clicked, this, [this] { ResetButton_Pressed(); });
}

QString TimeZoneConverterUI::DefaultList()
{
    return QStringLiteral(
        "local;America/Los_Angeles;America/New_York;Europe/London;Europe/Paris;Asia/Kolkata;Asia/Tokyo;Australia/Sydney");
}

// Gives the Zone column what the other columns leave, between 150 and 230 pixels. With the
// starting widths the four middle columns take 400; if the Hours text needs 96, a viewport of 700
// leaves 204 for Zone, one of 600 would leave 104 and is held at 150, and one of 736 would leave
// 240 and is held at 230.
void TimeZoneConverterUI::Arrange()
{
    QHeaderView* header = mZoneList->header();
    const QFontMetrics fm(mZoneList->font());
    // The Hours column holds its longest word whole ("Early or late").
    const int hours = fm.horizontalAdvance(QStringLiteral("Early or late")) + 16;
    const int others = header->sectionSize(1) + header->sectionSize(2) + header->sectionSize(3) + header->sectionSize(4);
    const int room = mZoneList->viewport()->width() - others - hours;
    header->resizeSection(0, std::clamp(room, 150, 230));
}

void TimeZoneConverterUI::Event_Opening()
{
    SetPrimaryInput(mTimeField);
    mIds = TimeZones::Identifiers();
    // "local" comes first, so menu position 0 is this computer's zone. It also keeps mIds from
    // being empty, which the clamp of the stored source below relies on.
    mIds.insert(0, QStringLiteral("local"));

    QStringList names;
    names.reserve(mIds.size());
    for (const QString& id : mIds)
        names.append(TimeZones::DisplayName(id));
    // Both menus get one name per entry of mIds in the same order, so a menu's index can be used
    // directly as an index into mIds.
    for (QComboBox* menu : {mSourceMenu, mAddMenu}) {
        const QSignalBlocker block(menu);
        menu->clear();
        menu->addItems(names);
    }
    const qint64 stored = Settings::GetInteger(kSourceKey, 0);
    // A stored position may lie outside the present list. With 400 identifiers, 999 becomes 399
    // and -5 becomes 0.
    const int source = int(std::clamp<qint64>(stored, 0, mIds.size() - 1));
    {
        const QSignalBlocker block(mSourceMenu);
        mSourceMenu->setCurrentIndex(source);
    }
    mAddMenu->setCurrentIndex(0);

    mZoneList->setHeaderLabels({QStringLiteral("Zone"), QStringLiteral("Time"), QStringLiteral("Date"),
                                QStringLiteral("Offset"), QStringLiteral("Difference"), QStringLiteral("Hours")});
    mZones = TimeZones::ReadList(Settings::GetString(kListKey, DefaultList()));

    QFont mono = mTimeField->font();
    mono.setFamily(MonospaceFontName());
    mTimeField->setFont(mono);
    // Needs the source menu already set, since the current time is written in the source zone. The
    // text change does not convert yet, because mReady is still false; the call below does it
    // once.
    SetNow();
    mReady = true;
    Convert();
}

// Returns an empty string when no row is selected, because value() gives a default for an index
// out of range.
QString TimeZoneConverterUI::SourceId() const
{
    return mIds.value(mSourceMenu->currentIndex());
}

// Rebuilds the rows only when the conversion succeeds. While a time is half typed, the last good
// rows stay and just the status line changes.
void TimeZoneConverterUI::Convert()
{
    if (!mReady)
        return;
    const TimeZoneConversion::Result r =
        TimeZoneConversion::Convert(SourceId(), mTimeField->text(), mHour24Check->isChecked(), mZones);
    if (r.ok) {
        // Painting is held back between clearing and refilling, so the empty list is not shown in
        // between.
        mZoneList->setUpdatesEnabled(false);
        mZoneList->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(r.rows.size());
        for (const TimeZoneConversion::Row& row : r.rows) {
            auto* item = new QTreeWidgetItem(row.cells);
            // The row carries its identifier, because RemoveButton_Pressed has to find the zone in
            // mZones from the selected row.
            item->setData(0, Qt::UserRole, row.id);
            items.append(item);
        }
        mZoneList->addTopLevelItems(items);
        mZoneList->setUpdatesEnabled(true);
    }
    SetStatus(r.status, r.statusIsError);
}

void TimeZoneConverterUI::TextReceived(const QString& text)
{
    mTimeField->setText(text.trimmed());
}

// The typed time stays as it is and is read in the new source zone: 09:00 remains 09:00, and the
// rows change.
void TimeZoneConverterUI::SourceMenu_SelectionChanged()
{
    if (!mReady)
        return;
    Settings::SetInteger(kSourceKey, mSourceMenu->currentIndex());
    Settings::Save();
    Convert();
}

void TimeZoneConverterUI::SetNow()
{
    // value_or evaluates its argument even when the source zone is found, so ZoneFor("local") must
    // hold a zone on every call.
    const QTimeZone zone = TimeZones::ZoneFor(SourceId()).value_or(*TimeZones::ZoneFor(QStringLiteral("local")));
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(DateTimeUtil::MillisFromSeconds(DateTimeUtil::NowSeconds()), zone);
    if (now.isValid())
        mTimeField->setText(DateTimeUtil::FormatPattern(now, QStringLiteral("yyyy-MM-dd HH:mm")));
}

void TimeZoneConverterUI::NowButton_Pressed()
{
    SetNow();
    mTimeField->setFocus();
    // A second press within the same minute leaves the text unchanged and sends no textChanged, so
    // the conversion is asked for here as well.
    Convert();
}

void TimeZoneConverterUI::AddButton_Pressed()
{
    const QString id = mIds.value(mAddMenu->currentIndex());
    if (id.isEmpty())
        return;
    // One zone may appear only once, and letter case does not count: with "europe/paris" in the
    // list, "Europe/Paris" is refused.
    if (mZones.contains(id, Qt::CaseInsensitive)) {
        SetStatus(TimeZones::CityName(id) + QStringLiteral(" is already in the list."), false);
        return;
    }
    mZones.append(id);
    SaveList();
    Convert();
}

void TimeZoneConverterUI::RemoveButton_Pressed()
{
    const QList<QTreeWidgetItem*> selected = mZoneList->selectedItems();
    if (selected.isEmpty()) {
        SetStatus(QStringLiteral("Select a zone in the list first."), false);
        return;
    }
    const QString id = selected.first()->data(0, Qt::UserRole).toString();
    // Runs from the end so that a removal moves only entries already checked. All spellings that
    // differ just in letter case go.
    for (qsizetype i = mZones.size() - 1; i >= 0; --i)
        if (mZones.at(i).compare(id, Qt::CaseInsensitive) == 0)
            mZones.removeAt(i);
    SaveList();
    Convert();
}

void TimeZoneConverterUI::ResetButton_Pressed()
{
    // The default goes through ReadList like a saved list, so both are taken apart in the same
    // way.
    mZones = TimeZones::ReadList(DefaultList());
    SaveList();
    Convert();
}

void TimeZoneConverterUI::SaveList()
{
    Settings::SetString(kListKey, TimeZones::WriteList(mZones));
    Settings::Save();
}
