/*
 * Shows the results of SubnetCalculatorLogic for an address, a split prefix and an address to
 * check. A change in one of the three fields leads to Recalculate, which reads them all and
 * refreshes both lists, the labels, the copy text and the status. Code that sets fields itself
 * raises mUpdating meanwhile, so that half-changed input is not calculated. Column widths come
 * from the logic as text, are remembered for each list, and are applied again when a list's
 * viewport changes size.
 */
#include "tools/network/ui/SubnetCalculatorUI.h"
#include "tools/network/subnet/SubnetCalculatorLogic.h"
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

using namespace ToolWidgets;

namespace {
// Builds a flat, single-selection list owned by its parent. The horizontal scroll bar is off
// because SetWidths divides the available width among the columns, and long cells are cut with an
// ellipsis.
QTreeWidget* MakeList(QWidget* parent, const QString& name, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(headers.size());
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Stretching the last section would override the width that SetWidths gives it.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    list->setTextElideMode(Qt::ElideRight);
    return list;
}

// Replaces a list's content. A tab separates the cells of a row, so "a\tb\tc" fills three columns.
void FillRows(QTreeWidget* list, const QStringList& rows)
{
    // Painting stays off until the new rows are in, which avoids showing the emptied list. It has
    // to be switched on again at the end, or the list would stop repainting.
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QString& row : rows)
        items.append(new QTreeWidgetItem(row.split(QLatin1Char('\t'))));
    // The rows go in as one batch, and the list takes ownership of the items; its next clear
    // deletes them.
    list->addTopLevelItems(items);
    list->setUpdatesEnabled(true);
}
} // namespace

SubnetCalculatorUI::SubnetCalculatorUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 44));
    mClipboardButton = MakeButton(card, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mSampleButton = MakeButton(card, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mClearButton = MakeButton(card, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mAddressLabel = MakeLabel(this, QStringLiteral("AddressLabel"), QStringLiteral("IP address, with a prefix length or netmask"));
    mInputField = MakeField(this, QStringLiteral("InputField"), QString());
    mInputField->setPlaceholderText(QStringLiteral("192.168.1.130/26"));
    mSplitLabel = MakeLabel(this, QStringLiteral("SplitLabel"), QStringLiteral("Split into /"));
    mSplitField = MakeField(this, QStringLiteral("SplitField"), QString());
    mSplitField->setPlaceholderText(QStringLiteral("28"));
    mCheckLabel = MakeLabel(this, QStringLiteral("CheckLabel"), QStringLiteral("Contains"));
    mCheckField = MakeField(this, QStringLiteral("CheckField"), QString());
    mCheckField->setPlaceholderText(QStringLiteral("192.168.1.140"));
    mContainsLabel = MakeStatusLine(this, QStringLiteral("ContainsLabel"));
    mDetailsList = MakeList(this, QStringLiteral("DetailsList"),
                            {QStringLiteral("Property"), QStringLiteral("Value"), QStringLiteral("Binary")});
    mSubnetsLabel = MakeStatusLine(this, QStringLiteral("SubnetsLabel"));
    mSubnetsLabel->setText(QStringLiteral("Subnets"));
    mSubnetsList = MakeList(this, QStringLiteral("SubnetsList"),
                            {QStringLiteral("#"), QStringLiteral("Subnet"), QStringLiteral("Usable range"), QStringLiteral("Broadcast")});
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    Place({
        {mClipboardButton, QRect(12, 12, 90, 20)},
        {mSampleButton, QRect(110, 12, 70, 20)},
        {mClearButton, QRect(188, 12, 70, 20)},
        {mAddressLabel, QRect(12, 56, 720, 20), TopWide},
        {mInputField, QRect(12, 78, 720, 32), TopWide},
        {mSplitLabel, QRect(12, 122, 80, 20)},
        {mSplitField, QRect(96, 119, 56, 22)},
        {mCheckLabel, QRect(176, 122, 64, 20)},
        {mCheckField, QRect(244, 119, 200, 22)},
        {mContainsLabel, QRect(454, 122, 278, 20), TopWide},
        {mDetailsList, QRect(12, 154, 720, 296), TopWide},
        {mSubnetsLabel, QRect(12, 458, 720, 20), TopWide},
        {mSubnetsList, QRect(12, 478, 720, 218), Fill},
    });
    AddBottomRow({{mCopyButton, 80}});
    SetTabChain({mClipboardButton, mSampleButton, mClearButton, mInputField, mSplitField, mCheckField, mDetailsList,
                 mSubnetsList, mCopyButton});
    // Gives both lists a widths text before a result exists. The event filter reads these stored
    // texts, so they have to be set before it is installed.
    SetWidths(mDetailsList, SubnetCalculatorLogic::DetailsWidths(0));
    SetWidths(mSubnetsList, SubnetCalculatorLogic::SubnetsWidths(4));
    // The filter watches the viewports because SetWidths measures the viewport, which also shrinks
    // when a vertical scroll bar appears. Both lists must exist by now, since eventFilter
    // dereferences both pointers.
    mDetailsList->viewport()->installEventFilter(this);
    mSubnetsList->viewport()->installEventFilter(this);

    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] { LoadSample(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    // The three fields share one handler, as each of them affects the result as a whole.
    for (QLineEdit* field : {mInputField, mSplitField, mCheckField}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (!mUpdating)
                Recalculate();
        });
    }
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyButton_Pressed(); });
}

void SubnetCalculatorUI::Event_Opening()
{
    SetPrimaryInput(mInputField);
    const QString mono = MonospaceFontName();
    QFont big(mono);
    big.setPointSize(18);
    mInputField->setFont(big);
    // Changes only the font family here, so these widgets keep their own sizes, unlike the larger
    // input field.
    for (QWidget* w : std::initializer_list<QWidget*>{mSplitField, mCheckField, mDetailsList, mSubnetsList}) {
        QFont f = w->font();
        f.setFamily(mono);
        w->setFont(f);
    }
    // Brings the lists, labels and status in line with the fields as they are when the view opens.
    Recalculate();
}

// Computes the whole result first and then copies it into the widgets, so the lists, labels and
// copy text come from the same input.
void SubnetCalculatorUI::Recalculate()
{
    const SubnetCalculatorLogic::Result r =
        SubnetCalculatorLogic::Recalculate(mInputField->text(), mSplitField->text(), mCheckField->text());
    // With family 0 the columns keep the widths of the last result that had a family, so the
    // layout does not jump while an address is being typed.
    if (r.family != 0) {
        SetWidths(mDetailsList, SubnetCalculatorLogic::DetailsWidths(r.family));
        SetWidths(mSubnetsList, SubnetCalculatorLogic::SubnetsWidths(r.family));
    }
    FillRows(mDetailsList, r.details);
    FillRows(mSubnetsList, r.subnets);
    mSubnetsLabel->setText(r.subnetsLabel);
    mContainsLabel->setText(r.contains);
    // Kept so that the Copy button hands out the text belonging to the result on display.
    mCopyText = r.copyText;
    SetStatus(r.status, r.statusIsError);
}

// Applies a comma-separated widths text, one entry per column: a number is a width in pixels, "0"
// hides the column and "*" shares what remains. With "150,250,*" and a viewport of 720, fixed is
// 400 and the last column gets 320.
void SubnetCalculatorUI::SetWidths(QTreeWidget* list, const QString& widths)
{
    (list == mDetailsList ? mDetailsWidths : mSubnetsWidths) = widths;
    const QStringList entries = widths.split(QLatin1Char(','));
    QHeaderView* header = list->header();
    int fixed = 0;
    int stars = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString e = entries.value(c).trimmed();
        list->setColumnHidden(c, e == QLatin1String("0"));
        if (e == QLatin1String("*"))
            ++stars;
        else if (e != QLatin1String("0"))
            fixed += e.toInt();
    }
    // The remainder never falls below 40, so a star column stays visible in a narrow list: with
    // 400 fixed and a viewport of 420 it gets 40, not 20.
    const int rest = qMax(40, list->viewport()->width() - fixed);
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString e = entries.value(c).trimmed();
        if (e == QLatin1String("0"))
            continue;
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        // Several star columns share the remainder equally in whole pixels: 320 left for two of
        // them gives 160 each.
        header->resizeSection(c, e == QLatin1String("*") ? rest / qMax(1, stars) : e.toInt());
    }
}

bool SubnetCalculatorUI::eventFilter(QObject* watched, QEvent* event)
{
    // "*" columns take the width that remains whenever a list is resized.
    if (event->type() == QEvent::Resize) {
        // SetWidths receives the stored text by reference and assigns it to the same member, which
        // QString allows.
        if (watched == mDetailsList->viewport())
            SetWidths(mDetailsList, mDetailsWidths);
        else if (watched == mSubnetsList->viewport())
            SetWidths(mSubnetsList, mSubnetsWidths);
    }
    // The event is passed on, so the viewport still handles its own resize.
    return KitView::eventFilter(watched, event);
}

void SubnetCalculatorUI::TextReceived(const QString& text)
{
    // setText emits textChanged before it returns. The flag holds that back, and the direct call
    // below calculates once, even when the new text equals the old one and no signal comes.
    mUpdating = true;
    mInputField->setText(SubnetCalculatorLogic::FirstLine(text));
    mUpdating = false;
    Recalculate();
}

QString SubnetCalculatorUI::SampleRequested()
{
    mUpdating = true;
    mSplitField->setText(QStringLiteral("28"));
    mCheckField->setText(QStringLiteral("192.168.1.140"));
    mUpdating = false;
    return QStringLiteral("192.168.1.130/26");
}

void SubnetCalculatorUI::ClearRequested()
{
    // Without the flag, each field that held text would start a calculation with the others not
    // yet cleared.
    mUpdating = true;
    mInputField->clear();
    mSplitField->clear();
    mCheckField->clear();
    mUpdating = false;
    Recalculate();
}

void SubnetCalculatorUI::CopyButton_Pressed()
{
    // Copies the text stored by the last Recalculate instead of reading the lists.
    ToolWidgets::CopyText(mCopyText);
    SetStatus(QStringLiteral("Copied."), false);
}
