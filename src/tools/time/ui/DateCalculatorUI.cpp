/*
 * Builds the date calculator's inputs and shows what DateCalculatorLogic makes of them. Changes of
 * the inputs lead to Calculate, which collects the raw texts and menu positions, hands them over
 * with today's date, and writes back the text and status it gets. A change of mode goes through
 * ShowMode first, because two sets of controls share the second row. Nothing is calculated until
 * Event_Opening has filled the menus and fields and set mReady.
 */
#include "tools/time/ui/DateCalculatorUI.h"
#include "tools/time/DateCalculatorLogic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;

namespace {
// A single-line field lays out its whole text: megabytes of pasted text
// would hold the window for seconds. No date or amount comes near this.
constexpr int kFieldLimit = 4096;

QComboBox* MakeMenu(QWidget* parent, const QString& name)
{
    auto* menu = new QComboBox(parent);
    menu->setObjectName(name);
    return menu;
}

// Adding rows to an emptied menu moves its index from -1 to 0, so currentIndexChanged fires in
// here; during the first opening the slots ignore it because mReady is still false.
void FillMenu(QComboBox* menu, const QStringList& rows)
{
    menu->clear();
    menu->addItems(rows);
    menu->setCurrentIndex(0);
}
} // namespace

DateCalculatorUI::DateCalculatorUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 76));
    mModeLabel = MakeLabel(card, QStringLiteral("ModeLabel"), QStringLiteral("Calculate"));
    mModeMenu = MakeMenu(card, QStringLiteral("ModeMenu"));
    mLabel1 = MakeLabel(card, QStringLiteral("Label1"), QStringLiteral("Start date"));
    mField1 = MakeField(card, QStringLiteral("Field1"), QString());
    mField1->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    mToday1Button = MakeButton(card, QStringLiteral("Today1Button"), QStringLiteral("Today"));
    mLabel2 = MakeLabel(card, QStringLiteral("Label2"), QStringLiteral("End date"));
    mField2 = MakeField(card, QStringLiteral("Field2"), QString());
    mField2->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    mToday2Button = MakeButton(card, QStringLiteral("Today2Button"), QStringLiteral("Today"));
    mIncludeCheck = MakeCheck(card, QStringLiteral("IncludeCheck"), QStringLiteral("Include end date"), false);
    mAmountLabel = MakeLabel(card, QStringLiteral("AmountLabel"), QStringLiteral("Amount"));
    mAmountField = MakeField(card, QStringLiteral("AmountField"), QStringLiteral("30"));
    mUnitMenu = MakeMenu(card, QStringLiteral("UnitMenu"));
    mDirMenu = MakeMenu(card, QStringLiteral("DirMenu"));
    for (QLineEdit* field : {mField1, mField2, mAmountField})
        field->setMaxLength(kFieldLimit);
    mResultArea = MakeOutputArea(this, QStringLiteral("ResultArea"), false);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));

    // The amount controls lie over the end-date controls: mField2 and mAmountField both start at
    // (76, 45). ShowMode has to keep at least one of the two sets hidden.
    Place({
        {mModeLabel, QRect(12, 13, 60, 20)},
        {mModeMenu, QRect(76, 11, 220, 22)},
        {mLabel1, QRect(308, 13, 70, 20)},
        {mField1, QRect(380, 11, 100, 22)},
        {mToday1Button, QRect(486, 12, 56, 20)},
        {mLabel2, QRect(12, 47, 60, 20)},
        {mField2, QRect(76, 45, 100, 22)},
        {mToday2Button, QRect(182, 46, 56, 20)},
        {mIncludeCheck, QRect(250, 46, 190, 20)},
        {mAmountLabel, QRect(12, 47, 60, 20)},
        {mAmountField, QRect(76, 45, 70, 22)},
        {mUnitMenu, QRect(152, 45, 130, 22)},
        {mDirMenu, QRect(288, 45, 110, 22)},
        {mResultArea, QRect(12, 92, 720, 570), Fill},
    });
    AddBottomRow({{mCopyButton, 70}}, StatusTop, StatusTop, 92);
    SetTabChain({mModeMenu, mField1, mToday1Button, mField2, mToday2Button, mIncludeCheck, mAmountField, mUnitMenu,
                 mDirMenu, mResultArea, mCopyButton});

    connect(mModeMenu, &QComboBox::currentIndexChanged, this, [this] { ModeMenu_SelectionChanged(); });
    for (QLineEdit* field : {mField1, mField2, mAmountField})
        connect(field, &QLineEdit::textChanged, this, [this] { Calculate(); });
    connect(mToday1Button, &QPushButton::clicked, this, [this] { TodayButton_Pressed(mField1); });
    connect(mToday2Button, &QPushButton::clicked, this, [this] { TodayButton_Pressed(mField2); });
    connect(mIncludeCheck, &QCheckBox::toggled, this, [this] { Calculate(); });
    for (QComboBox* menu : {mUnitMenu, mDirMenu})
        connect(menu, &QComboBox::currentIndexChanged, this, [this] { Calculate(); });
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyButton_Pressed(); });
}

void DateCalculatorUI::Event_Opening()
{
    SetPrimaryInput(mField1);
    QFont mono(MonospaceFontName());
    mono.setPointSize(14);
    mResultArea->setFont(mono);
    // The row positions are the numbers that ShowMode and Calculate read: 0 for the days between
    // dates, 1 for adding or subtracting, 2 for the facts. Reordering the rows changes the mode
    // that is passed on.
    FillMenu(mModeMenu, {QStringLiteral("Days between two dates"), QStringLiteral("Add or subtract time"),
                     QStringLiteral("About a date")});
    FillMenu(mUnitMenu, {QStringLiteral("Days"), QStringLiteral("Weeks"), QStringLiteral("Months"), QStringLiteral("Years"),
                     QStringLiteral("Business days")});
    FillMenu(mDirMenu, {QStringLiteral("Add"), QStringLiteral("Subtract")});
    const QDate today = DateCalculatorLogic::Today();
    mField1->setText(DateCalculatorLogic::FieldText(today));
    mField2->setText(DateCalculatorLogic::FieldText(today.addDays(30)));
    // Set after the fills and texts above, so the first opening costs one calculation, the one
    // that ends ShowMode, and not one for each signal they send.
    mReady = true;
    ShowMode();
}

// Mode 0 shows the end-date controls, mode 1 the amount controls, and mode 2 leaves the first date
// alone. Hiding a field keeps its text, so returning to a mode finds its inputs as they were.
void DateCalculatorUI::ShowMode()
{
    const int mode = mModeMenu->currentIndex();
    mLabel1->setText(mode == 0 || mode == 1 ? QStringLiteral("Start date") : QStringLiteral("Date"));
    for (QWidget* w : std::initializer_list<QWidget*>{mLabel2, mField2, mToday2Button, mIncludeCheck})
        w->setVisible(mode == 0);
    for (QWidget* w : std::initializer_list<QWidget*>{mAmountLabel, mAmountField, mUnitMenu, mDirMenu})
        w->setVisible(mode == 1);
    Calculate();
}

// Reads all inputs, hidden ones included, and passes the mode along with them. Today's date is
// fetched on each run, so a view left open past midnight uses the new date from its next change
// on.
void DateCalculatorUI::Calculate()
{
    if (!mReady)
        return;
    ++mCalculations;
    DateCalculatorLogic::Inputs in;
    in.mode = mModeMenu->currentIndex();
    in.first = mField1->text();
    in.second = mField2->text();
    in.includeEnd = mIncludeCheck->isChecked();
    in.amount = mAmountField->text();
    in.unit = mUnitMenu->currentIndex();
    in.direction = mDirMenu->currentIndex();
    const DateCalculatorLogic::Result r = DateCalculatorLogic::Calculate(in, DateCalculatorLogic::Today());
    // Kept beside the widget so that the Copy button hands out exactly this string.
    mResultText = r.text;
    mResultArea->setPlainText(r.text);
    SetStatus(r.status, r.isError);
}

void DateCalculatorUI::ModeMenu_SelectionChanged()
{
    if (mReady)
        ShowMode();
}

// The new text recalculates through textChanged. That signal is sent only for a different text, so
// pressing the button on a field that already holds today just moves the focus.
void DateCalculatorUI::TodayButton_Pressed(QLineEdit* field)
{
    field->setText(DateCalculatorLogic::FieldText(DateCalculatorLogic::Today()));
    field->setFocus();
}

// Received text goes into the first date whatever the mode. It is trimmed before the field applies
// its length limit, so blanks around it don't use that up.
void DateCalculatorUI::TextReceived(const QString& text)
{
    mField1->setText(text.trimmed());
}

// The message replaces the calculation's status until the next Calculate writes its own.
void DateCalculatorUI::CopyButton_Pressed()
{
    CopyText(mResultText);
    SetStatus(QStringLiteral("Copied."), false);
}
