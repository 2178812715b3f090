/*
 * Lays out an input row and nine read-only result rows, and refills the results when the text or
 * the unit choice changes. Typing, the buttons and received text all end in Convert, which has
 * UnixTimeLogic read the input, then shows either a message with blank rows or the full set of
 * results. The handlers that set the text themselves also call Convert directly, because
 * textChanged stays silent when the new text equals the old.
 */
#include "tools/converters/ui/UnixTimeUI.h"

#include "ui/SegmentedButton.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/converters/UnixTimeLogic.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

UnixTimeUI::UnixTimeUI(QWidget* parent)
    : KitView(parent)
{
    using namespace ToolWidgets;
    ToolCard* input = AddCard(QRect(4, 4, 736, 96));
    mClipboardButton = MakeButton(input, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mSampleButton = MakeButton(input, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mClearButton = MakeButton(input, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mNowButton = MakeButton(input, QStringLiteral("NowButton"), QStringLiteral("Now"));
    mInputField = MakeField(input, QStringLiteral("InputField"), QString());
    // Lifts QLineEdit's default limit of 32767 characters, so a long paste reaches the reader
    // uncut.
    mInputField->setMaxLength(std::numeric_limits<int>::max());
    mUnitMenu = new SegmentedButton({QStringLiteral("Auto"), QStringLiteral("Seconds"), QStringLiteral("Millis")}, input);
    mUnitMenu->setObjectName(QStringLiteral("UnitMenu"));
    // Convert hands this index to UnixTimeLogic::Read as the unit: 0 for Auto, 1 for Seconds, 2
    // for Millis. The segments must stay in the order Read expects.
    mUnitMenu->SetSelectedSegmentIndex(0);
    QLabel* hint = MakeLabel(input, QStringLiteral("HintLabel"),
                             QStringLiteral("Enter a Unix timestamp (seconds or milliseconds) or a date such as 2026-10-15 14:30:00"));
    Place({{mClipboardButton, QRect(12, 12, 90, 20)},
           {mSampleButton, QRect(110, 12, 80, 20)},
           {mClearButton, QRect(198, 12, 70, 20)},
           {mNowButton, QRect(276, 12, 70, 20)},
           {mInputField, QRect(12, 46, 520, 22), TopWide},
           {mUnitMenu, QRect(544, 45, 188, 24), TopRight},
           {hint, QRect(12, 74, 720, 20), TopWide}});

    ToolCard* output = AddCard(QRect(4, 108, 736, 342));
    // The row order must match the list that ShowMillis returns, because Convert pairs texts with
    // fields by position. The first string of a pair names the widgets and the second is the
    // caption.
    const char* rows[9][2] = {{"Local", "Local time"},          {"Utc", "UTC (ISO 8601)"},
                              {"Relative", "Relative"},         {"Seconds", "Unix seconds"},
                              {"Millis", "Unix milliseconds"},  {"DayOfYear", "Day of year"},
                              {"Week", "Week of year"},         {"Weekday", "Day of week"},
                              {"Leap", "Leap year?"}};
    QList<QWidget*> tabs{mClipboardButton, mSampleButton, mClearButton, mNowButton, mInputField};
    for (int k = 0; k < 9; ++k) {
        const QString name = QString::fromLatin1(rows[k][0]);
        QLabel* label = MakeLabel(output, name + QStringLiteral("Label"), QString::fromLatin1(rows[k][1]));
        QLineEdit* field = MakeField(output, name + QStringLiteral("Field"), QString());
        field->setReadOnly(true);
        QPushButton* copy = MakeButton(output, QStringLiteral("Copy") + name + QStringLiteral("Button"), QStringLiteral("Copy"));
        // Rows are 36 apart, so the fields start at 120, 156 and so on, down to 408 for the ninth.
        Place({{label, QRect(12, 121 + 36 * k, 150, 20)},
               {field, QRect(170, 120 + 36 * k, 470, 22), TopWide},
               {copy, QRect(652, 121 + 36 * k, 80, 20), TopRight}});
        mOutputs.append(field);
        mCopyButtons.append(copy);
        tabs << field << copy;
        connect(copy, &QPushButton::clicked, this, [field] { ToolWidgets::CopyText(field->text()); });
    }
    AddStatusLine(QRect(12, 462, 720, 20), TopWide);
    // Links each widget to the one before it: the buttons, the input, then field and copy button
    // row by row.
    for (int i = 1; i < tabs.size(); ++i)
        setTabOrder(tabs[i - 1], tabs[i]);

    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] {
        LoadSample();
        mInputField->setFocus();
    });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    connect(mNowButton, &QPushButton::clicked, this, [this] { NowButton_Pressed(); });
    connect(mInputField, &QLineEdit::textChanged, this, [this] { Convert(); });
    connect(mUnitMenu, &SegmentedButton::Pressed, this, [this] { Convert(); });
}

void UnixTimeUI::Event_Opening()
{
    SetPrimaryInput(mInputField);
    const QFont mono(MonospaceFontName());
    for (QLineEdit* f : mOutputs)
        f->setFont(mono);
    mInputField->setFont(mono);
    mInputField->setText(UnixTimeLogic::NowText(DateTimeUtil::NowSeconds()));
    // Needed when the view opens with the same text as before: no textChanged comes then, yet
    // results that depend on the current time must be worked out again.
    Convert();
}

void UnixTimeUI::EmptyOutputs()
{
    for (QLineEdit* f : mOutputs)
        f->setText(QString());
}

// Reads the input and fills the rows. The zone is fetched on each call, and the same one serves
// both the reading and the display, so the two can't disagree within one conversion.
void UnixTimeUI::Convert()
{
    const QTimeZone local = QTimeZone::systemTimeZone();
    const UnixTimeLogic::Reading r = UnixTimeLogic::Read(mInputField->text(), mUnitMenu->SelectedSegmentIndex(), local);
    switch (r.state) {
    // Empty input gets a plain hint, while unreadable input is flagged as an error; both blank the
    // rows so no old result stays beside the message.
    case UnixTimeLogic::State::Empty:
        EmptyOutputs();
        SetStatus(UnixTimeLogic::EmptyMessage(), false);
        return;
    case UnixTimeLogic::State::Unreadable:
        EmptyOutputs();
        SetStatus(UnixTimeLogic::UnreadableMessage(), true);
        return;
    case UnixTimeLogic::State::Shown:
        break;
    }
    const QStringList texts = UnixTimeLogic::ShowMillis(r.millis, DateTimeUtil::NowSeconds(), local).List();
    for (int i = 0; i < mOutputs.size(); ++i) {
        // The list must hold at least as many texts as there are output rows, since it is indexed
        // without a check.
        mOutputs[i]->setText(texts[i]);
        // Setting text leaves the cursor at the end, which would scroll a long result; moving it
        // to 0 shows the start.
        mOutputs[i]->setCursorPosition(0);
    }
    SetStatus(QString(), false);
}

// Received text is trimmed before it is shown, and the explicit Convert covers text equal to what
// the field already holds.
void UnixTimeUI::TextReceived(const QString& text)
{
    mInputField->setText(text.trimmed());
    mInputField->setFocus();
    Convert();
}

QString UnixTimeUI::SampleRequested()
{
    // Only supplies the sample; the field isn't touched here.
    return UnixTimeLogic::SampleText();
}

void UnixTimeUI::ClearRequested()
{
    // Emptying the input leads Convert to its Empty case, which blanks the rows and shows the
    // hint.
    mInputField->setText(QString());
    mInputField->setFocus();
    Convert();
}

void UnixTimeUI::NowButton_Pressed()
{
    // Pressing the button twice within a second can give the same text, so Convert is called
    // rather than left to textChanged.
    mInputField->setText(UnixTimeLogic::NowText(DateTimeUtil::NowSeconds()));
    mInputField->setFocus();
    Convert();
}
