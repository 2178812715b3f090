/*
 * Builds the dice roller view and runs its rolls. The Roll button, the quick buttons and the
 * opening of the view lead to RollNow, which hands the text of the notation field to
 * DiceRoll::Roll and shows either a total with its detail line or an error. A successful roll is
 * also put at the front of mHistory, which is then written whole to the history area. Both must
 * therefore change together.
 */
#include "tools/generators/ui/DiceRollerUI.h"
#include "tools/generators/DiceRoll.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;
using E = AnchorLayout::Edge;

DiceRollerUI::DiceRollerUI(QWidget* parent) : KitView(parent)
{
    mCard1 = AddCard(QRect(4, 4, 736, 70));
    mNotationField = MakeField(mCard1, QStringLiteral("NotationField"), QStringLiteral("2d6+3"));
    mCard1->Add(mNotationField, QRect(12, 12, 300, 22));
    mRollButton = MakeButton(mCard1, QStringLiteral("RollButton"), QStringLiteral("Roll"));
    mCard1->Add(mRollButton, QRect(324, 12, 80, 20));
    SetDefaultButton(mRollButton);

    // The captions double as dice notation: the code below puts "1" in front, so "d20" becomes
    // "1d20". The order must match the accessors that index mQuick; QuickD20Button, for example,
    // returns mQuick[5].
    static const struct { const char* name; const char* caption; int left; int width; } quick[7] = {
        {"QuickD4Button", "d4", 12, 56},   {"QuickD6Button", "d6", 76, 56},   {"QuickD8Button", "d8", 140, 56},
        {"QuickD10Button", "d10", 204, 56}, {"QuickD12Button", "d12", 268, 56}, {"QuickD20Button", "d20", 332, 56},
        {"QuickD100Button", "d100", 396, 64},
    };
    QWidget* previous = mRollButton;
    for (int i = 0; i < 7; ++i) {
        mQuick[i] = MakeButton(mCard1, QString::fromLatin1(quick[i].name), QString::fromLatin1(quick[i].caption));
        mCard1->Add(mQuick[i], QRect(quick[i].left, 46, quick[i].width, 20));
        // Captured by value below, because this local is gone by the time the button is clicked.
        const QString notation = QStringLiteral("1") + QString::fromLatin1(quick[i].caption);
        connect(mQuick[i], &QPushButton::clicked, this, [this, notation] {
            mNotationField->setText(notation);
            RollNow();
        });
        // setTabOrder links two widgets at a time, so previous carries the chain from the Roll
        // button through the quick buttons and on to the history area.
        setTabOrder(previous, mQuick[i]);
        previous = mQuick[i];
    }

    mCard2 = AddCard(QRect(4, 82, 736, 84));
    mTotalLabel = MakeLabel(mCard2, QStringLiteral("TotalLabel"), QString());
    QFont totalFont = mTotalLabel->font();
    totalFont.setBold(true);
    totalFont.setPointSize(36);
    mTotalLabel->setFont(totalFont);
    mCard2->Add(mTotalLabel, QRect(12, 90, 720, 44), E::Left | E::Top | E::Right);
    // The detail line is the view's status line.
    mDetailLabel = MakeStatusLine(mCard2, QStringLiteral("DetailLabel"));
    SetStatusLabel(mDetailLabel);
    mCard2->Add(mDetailLabel, QRect(12, 138, 720, 20), E::Left | E::Top | E::Right);

    mHistoryArea = MakeOutputArea(this, QStringLiteral("HistoryArea"));
    Layout()->Add(mHistoryArea, QRect(12, 172, 720, 524), E::Left | E::Top | E::Right | E::Bottom);
    mClearButton = MakeButton(this, QStringLiteral("ClearButton"), QStringLiteral("Clear History"));
    Layout()->Add(mClearButton, QRect(12, 712, 110, 20), E::Left | E::Bottom);
    setTabOrder(previous, mHistoryArea);
    setTabOrder(mHistoryArea, mClearButton);

    connect(mRollButton, &QPushButton::clicked, this, &DiceRollerUI::RollNow);
    // Clearing only the text area would not last, since the next roll would prepend its line to
    // the old mHistory and show it all again.
    connect(mClearButton, &QPushButton::clicked, this, [this] {
        mHistory.clear();
        mHistoryArea->clear();
    });
}

void DiceRollerUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    // Carries over the area's current point size, which the newly made font would not have.
    font.setPointSize(mHistoryArea->font().pointSize());
    mHistoryArea->setFont(font);
    // Rolls whatever the field holds, at first 2d6+3, so the view opens with a result.
    RollNow();
}

void DiceRollerUI::RollNow()
{
    mNotationField->setFocus(Qt::OtherFocusReason);
    qint64 total = 0;
    QString detail;
    const QString message = DiceRoll::Roll(mNotationField->text(), total, detail);
    // An empty message means success. On failure the total is cleared and the message takes the
    // place of the detail line, while the history stays as it was.
    if (!message.isEmpty()) {
        mTotalLabel->clear();
        ShowStatus(mDetailLabel, message, true);
        return;
    }
    mTotalLabel->setText(QString::number(total));
    QPalette pal = mTotalLabel->palette();
    // QLabel draws plain text with the WindowText role, so only that colour is replaced and the
    // rest of the palette is kept.
    pal.setColor(QPalette::WindowText, TotalColor());
    mTotalLabel->setPalette(pal);
    ShowStatus(mDetailLabel, detail, false);
    mHistory = DiceRoll::PrependHistory(DiceRoll::HistoryLine(mNotationField->text(), total, detail), mHistory);
    mHistoryArea->setPlainText(mHistory);
}
