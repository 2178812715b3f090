/*
 * Shows a cron expression with its explanation, field table and next runs, and works them out
 * again when an input changes. The constructor builds and wires the controls; Event_Opening then
 * fills the menus and headings and makes the first calculation. After that the input handlers lead
 * to Recalculate, which reads the controls afresh, passes their values with the current time to
 * CronViewLogic and replaces what is shown. mUpdatingMenus keeps the menu handlers quiet while
 * code, not the user, changes the menus.
 */
#include "tools/cron/ui/CronParserUI.h"

#include "ui/SegmentedButton.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/cron/CronViewLogic.h"

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Makes a three-column list whose headings stay blank until Event_Opening sets them. Only the
// first two columns get a width; the last one stretches over what is left.
QTreeWidget* MakeList(QWidget* parent, const QString& name, int width0, int width1)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(3);
    list->setHeaderLabels({QString(), QString(), QString()});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows stay in the order Recalculate adds them, which keeps the runs in sequence.
    list->setSortingEnabled(false);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionsMovable(false);
    list->setColumnWidth(0, width0);
    list->setColumnWidth(1, width1);
    return list;
}

} // namespace

CronParserUI::CronParserUI(QWidget* parent)
    : KitView(parent)
{
    using namespace ToolWidgets;
    ToolCard* card = AddCard(QRect(4, 4, 736, 76));
    mClipboardButton = MakeButton(card, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mClearButton = MakeButton(card, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    QLabel* examplesLabel = MakeLabel(card, QStringLiteral("ExamplesLabel"), QStringLiteral("Examples"));
    examplesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mExamplesMenu = new QComboBox(card);
    mExamplesMenu->setObjectName(QStringLiteral("ExamplesMenu"));
    mDialectMenu = new SegmentedButton({QStringLiteral("Auto"), QStringLiteral("Standard"), QStringLiteral("Quartz")}, card);
    mDialectMenu->setObjectName(QStringLiteral("DialectMenu"));
    mDialectMenu->SetSelectedSegmentIndex(0);
    QLabel* zoneLabel = MakeLabel(card, QStringLiteral("ZoneLabel"), QStringLiteral("Time zone"));
    zoneLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mZoneMenu = new QComboBox(card);
    mZoneMenu->setObjectName(QStringLiteral("ZoneMenu"));
    QLabel* countLabel = MakeLabel(card, QStringLiteral("CountLabel"), QStringLiteral("Show"));
    countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mCountMenu = new SegmentedButton({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("25")}, card);
    mCountMenu->setObjectName(QStringLiteral("CountMenu"));
    // Segment 1 is "10", so ten runs are the default.
    mCountMenu->SetSelectedSegmentIndex(1);

    mExprField = MakeField(this, QStringLiteral("ExprField"), QStringLiteral("*/15 9-17 * * 1-5"));
    mExprField->setPlaceholderText(QStringLiteral("*/15 9-17 * * 1-5"));
    // QLineEdit stops at 32767 characters by default and would silently cut a longer text; the cut
    // text would then be explained as if it were whole.
    mExprField->setMaxLength(std::numeric_limits<int>::max());
    QFont big = mExprField->font();
    big.setPointSize(18);
    mExprField->setFont(big);
    mExplainLabel = MakeLabel(this, QStringLiteral("ExplainLabel"), QString());
    mExplainLabel->setWordWrap(true);
    mExplainLabel->setTextFormat(Qt::PlainText);
    mExplainLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Sized in pixels so two wrapped lines fit the 48-pixel box.
    QFont explainFont = mExplainLabel->font();
    explainFont.setPixelSize(17);
    mExplainLabel->setFont(explainFont);
    QLabel* fieldsLabel = MakeLabel(this, QStringLiteral("FieldsLabel"), QStringLiteral("Fields"));
    mFieldsList = MakeList(this, QStringLiteral("FieldsList"), 130, 150);
    QLabel* runsLabel = MakeLabel(this, QStringLiteral("RunsLabel"), QStringLiteral("Next runs"));
    mRunsList = MakeList(this, QStringLiteral("RunsList"), 46, 300);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));

    Place({{mClipboardButton, QRect(120, 12, 90, 20)},
           {mClearButton, QRect(218, 12, 70, 20)},
           {examplesLabel, QRect(300, 14, 62, 20)},
           {mExamplesMenu, QRect(368, 11, 356, 22), TopRight, QRect(428, 11, 300, 22)},
           {mDialectMenu, QRect(12, 46, 240, 24)},
           {zoneLabel, QRect(268, 48, 64, 20)},
           {mZoneMenu, QRect(338, 45, 200, 22), TopLeft, QRect(336, 45, 148, 22)},
           {countLabel, QRect(552, 48, 36, 20), TopRight, QRect(550, 48, 36, 20)},
           {mCountMenu, QRect(594, 46, 130, 24), TopRight},
           {mExprField, QRect(12, 92, 720, 32), TopWide},
           {mExplainLabel, QRect(12, 132, 720, 48), TopWide},
           {fieldsLabel, QRect(12, 190, 300, 20)},
           {mFieldsList, QRect(12, 210, 720, 150), TopWide},
           {runsLabel, QRect(12, 370, 300, 20)},
           {mRunsList, QRect(12, 390, 720, 306), Fill}});
    AddBottomRow({{mCopyButton, 80}});
    SetTabChain({mClipboardButton, mClearButton, mExamplesMenu, mZoneMenu, mExprField, mFieldsList, mRunsList, mCopyButton});

    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    connect(mExamplesMenu, &QComboBox::currentIndexChanged, this, [this] { ExamplesMenu_SelectionChanged(); });
    connect(mDialectMenu, &SegmentedButton::Pressed, this, [this] { Recalculate(); });
    connect(mCountMenu, &SegmentedButton::Pressed, this, [this] { Recalculate(); });
    // Filling the menu in Event_Opening changes its index too; without the flag each such change
    // would start a calculation before the view is ready. The examples handler makes the same test
    // itself.
    connect(mZoneMenu, &QComboBox::currentIndexChanged, this, [this] {
        if (!mUpdatingMenus)
            Recalculate();
    });
    // textChanged also fires when code calls setText, so examples, received text and clearing come
    // through here as well as typing, but only if the text really differs.
    connect(mExprField, &QLineEdit::textChanged, this, [this] { Recalculate(); });
    connect(mCopyButton, &QPushButton::clicked, this, [this] {
        ToolWidgets::CopyText(mCopyText);
        SetStatus(QStringLiteral("Copied."), false);
    });
}

void CronParserUI::Event_Opening()
{
    SetPrimaryInput(mExprField);
    mFieldsList->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value"), QStringLiteral("Meaning")});
    mRunsList->setHeaderLabels({QStringLiteral("#"), QStringLiteral("When"), QStringLiteral("From now")});
    const QString mono = MonospaceFontName();
    // The casts give the list one element type; three different pointer types in braces would not
    // compile. Only the family is replaced, so the expression field keeps its 18-point size.
    for (QWidget* w : {static_cast<QWidget*>(mFieldsList), static_cast<QWidget*>(mRunsList), static_cast<QWidget*>(mExprField)}) {
        QFont f = w->font();
        f.setFamily(mono);
        w->setFont(f);
    }
    mUpdatingMenus = true;
    for (const QString& row : CronViewLogic::Examples())
        mExamplesMenu->addItem(CronViewLogic::ExampleLabel(row));
    // Adding to an empty combo box selects its first row. With that left in place, picking the
    // first example would change no index and so do nothing.
    mExamplesMenu->setCurrentIndex(-1);
    mZoneMenu->addItems(CronViewLogic::ZoneRows());
    // Row 0 stands for the system zone.
    mZoneMenu->setCurrentIndex(0);
    mUpdatingMenus = false;
    Recalculate();
}

// Copies the chosen example into the expression field, then clears the choice so that the menu
// works as a list of commands and the same example can be picked twice in a row.
void CronParserUI::ExamplesMenu_SelectionChanged()
{
    const int n = mExamplesMenu->currentIndex();
    if (mUpdatingMenus || n < 0)
        return;
    // Menu rows were added in the order of Examples(), so the menu index is also the index into
    // that list.
    mExprField->setText(CronViewLogic::ExampleExpression(CronViewLogic::Examples().value(n)));
    // setText sends no signal when the field already holds this expression; the direct call
    // refreshes the run times even then. For a different text the calculation simply runs twice.
    Recalculate();
    mUpdatingMenus = true;
    mExamplesMenu->setCurrentIndex(-1);
    mUpdatingMenus = false;
}

// Takes over the first line of the text. Without one the field keeps its expression, and the
// results are still refreshed for the current time.
void CronParserUI::TextReceived(const QString& text)
{
    bool hasLine = false;
    const QString line = CronViewLogic::FirstLine(text, &hasLine);
    if (hasLine)
        mExprField->setText(line);
    Recalculate();
}

void CronParserUI::ClearRequested()
{
    mExprField->setText(QString());
    // Needed when the field was already empty, since textChanged stays silent then.
    Recalculate();
}

// Replaces all results in one pass. The clock is read once per call, so every row is worked out
// from the same moment.
void CronParserUI::Recalculate()
{
    ++mRecalculations;
    const CronViewLogic::Result r =
        CronViewLogic::Recalculate(mExprField->text(), mDialectMenu->SelectedSegmentIndex(), mCountMenu->SelectedSegmentIndex(),
                                   mZoneMenu->currentIndex(), mZoneMenu->currentText(), DateTimeUtil::NowSeconds());
    // clear() deletes the old items, so rows from the previous expression cannot remain when the
    // new one yields fewer or none.
    mFieldsList->clear();
    mRunsList->clear();
    ShowStatus(mExplainLabel, r.explain, r.explainIsError);
    mCopyButton->setEnabled(r.copyEnabled);
    // Each string of a row fills one column, and the list takes ownership of the item.
    for (const QStringList& row : r.fieldRows)
        mFieldsList->addTopLevelItem(new QTreeWidgetItem(row));
    for (const QStringList& row : r.runRows)
        mRunsList->addTopLevelItem(new QTreeWidgetItem(row));
    // Kept for the Copy button, which thus copies the results on screen rather than working out
    // new ones for a later time.
    mCopyText = r.copyText;
    // Also replaces a "Copied." left by the Copy button.
    SetStatus(r.status, r.statusIsError);
}
