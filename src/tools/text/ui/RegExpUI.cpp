#include "tools/text/ui/RegExpUI.h"
#include "tools/text/RegExpRun.h"
#include "tools/text/ui/TextArea.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>

using namespace ToolWidgets;

RegExpUI::RegExpUI(QWidget* parent) : KitView(parent)
{
    mCard1 = AddCard(QRect(4, 4, 736, 138));
    mClipboardButton = MakeButton(mCard1, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mSampleButton = MakeButton(mCard1, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mClearButton = MakeButton(mCard1, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mPatternLabel = MakeLabel(mCard1, QStringLiteral("PatternLabel"), QStringLiteral("Pattern"));
    mPatternField = MakeField(mCard1, QStringLiteral("PatternField"), QString());
    mReplaceLabel = MakeLabel(mCard1, QStringLiteral("ReplaceLabel"), QStringLiteral("Replace"));
    mReplaceField = MakeField(mCard1, QStringLiteral("ReplaceField"), QString());
    mIgnoreCaseCheck = MakeCheck(mCard1, QStringLiteral("IgnoreCaseCheck"), QStringLiteral("Ignore case"), false);
    mMultilineCheck = MakeCheck(mCard1, QStringLiteral("MultilineCheck"), QStringLiteral("Multiline (^ and $)"), false);
    mDotAllCheck = MakeCheck(mCard1, QStringLiteral("DotAllCheck"), QStringLiteral("Dot matches newline"), false);
    mTestLabel = MakeLabel(this, QStringLiteral("TestLabel"), QStringLiteral("Test text"));
    mTestArea = new TextArea(this, QStringLiteral("TestArea"), true, false, true);
    mMatchesLabel = MakeLabel(this, QStringLiteral("MatchesLabel"), QStringLiteral("Matches"));
    mMatchesArea = new TextArea(this, QStringLiteral("MatchesArea"), false, false, true);
    mResultLabel = MakeLabel(this, QStringLiteral("ResultLabel"), QStringLiteral("Replacement result"));
    mResultArea = new TextArea(this, QStringLiteral("ResultArea"), false, false, true);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy Result"));
    Place({
        {mClipboardButton, QRect(12, 12, 90, 20)},
        {mSampleButton, QRect(110, 12, 80, 20)},
        {mClearButton, QRect(198, 12, 70, 20)},
        {mPatternLabel, QRect(12, 47, 56, 20)},
        {mPatternField, QRect(72, 46, 660, 22), TopWide},
        {mReplaceLabel, QRect(12, 79, 56, 20)},
        {mReplaceField, QRect(72, 78, 660, 22), TopWide},
        {mIgnoreCaseCheck, QRect(12, 110, 110, 20)},
        {mMultilineCheck, QRect(130, 110, 150, 20)},
        {mDotAllCheck, QRect(290, 110, 190, 20)},
        {mTestLabel, QRect(12, 150, 300, 20)},
        {mTestArea, QRect(12, 170, 720, 100), TopWide},
        {mMatchesLabel, QRect(12, 280, 300, 20)},
        {mMatchesArea, QRect(12, 300, 720, 110), TopWide},
        {mResultLabel, QRect(12, 420, 300, 20)},
        {mResultArea, QRect(12, 440, 720, 256), Fill},
    });
    AddBottomRow({{mCopyButton, 110}});
    SetTabChain({mClipboardButton, mSampleButton, mClearButton, mPatternField, mReplaceField, mIgnoreCaseCheck,
                 mMultilineCheck, mDotAllCheck, mTestArea, mMatchesArea, mResultArea, mCopyButton});

    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] { LoadSample(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    connect(mPatternField, &QLineEdit::textChanged, this, [this] { Run(); });
    connect(mReplaceField, &QLineEdit::textChanged, this, [this] { Run(); });
    for (QCheckBox* check : {mIgnoreCaseCheck, mMultilineCheck, mDotAllCheck})
        connect(check, &QCheckBox::toggled, this, [this] { Run(); });
    connect(mTestArea, &QPlainTextEdit::textChanged, this, [this] { Run(); });
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyText(mResultArea->Text()); });
}

void RegExpUI::Event_Opening()
{
    SetPrimaryInput(mPatternField);
    QFont mono(MonospaceFontName());
    mPatternField->setFont(mono);
    mReplaceField->setFont(mono);
    mono.setPointSize(13);
    mTestArea->setFont(mono);
    mResultArea->setFont(mono);
    mono.setPointSize(12);
    mMatchesArea->setFont(mono);
    Run();
}

void RegExpUI::Run()
{
    if (mBusy)
        return;
    mBusy = true;
    ++mRuns;
    const QString text = mTestArea->Text();
    mTestArea->setExtraSelections({});
    mMatchesArea->SetText(QString());
    mResultArea->SetText(QString());

    RegExpRun::Options o;
    o.ignoreCase = mIgnoreCaseCheck->isChecked();
    o.multiline = mMultilineCheck->isChecked();
    o.dotAll = mDotAllCheck->isChecked();
    const RegExpRun::Result r = RegExpRun::Run(mPatternField->text(), mReplaceField->text(), text, o);
    mMatchesArea->SetText(r.matches);
    mResultArea->SetText(r.replaced);

    // The highlights are extra selections: they leave the document (and its
    // undo history) alone. The area shows CR LF as one break, so positions
    // past each pair move back by one.
    std::vector<qsizetype> pairs;
    for (qsizetype k = text.indexOf(QLatin1String("\r\n")); k >= 0; k = text.indexOf(QLatin1String("\r\n"), k + 2))
        pairs.push_back(k);
    auto docPos = [&](qsizetype raw) {
        return raw - qsizetype(std::upper_bound(pairs.begin(), pairs.end(), raw - 2) - pairs.begin());
    };
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(qsizetype(r.highlights.size()));
    for (const RegExpRun::Highlight& h : r.highlights) {
        QTextEdit::ExtraSelection sel;
        sel.cursor = QTextCursor(mTestArea->document());
        sel.cursor.setPosition(int(docPos(h.start)));
        sel.cursor.setPosition(int(docPos(h.start + h.length)), QTextCursor::KeepAnchor);
        if (h.group) {
            sel.format.setForeground(QColor(214, 110, 20));
            sel.format.setFontWeight(QFont::Bold);
        } else {
            sel.format.setForeground(QColor(45, 125, 210));
            sel.format.setFontWeight(QFont::Bold);
        }
        selections.append(sel);
    }
    mTestArea->setExtraSelections(selections);
    SetStatus(r.status, r.isError);
    mBusy = false;
}

void RegExpUI::TextReceived(const QString& text)
{
    mTestArea->SetText(text);
}

QString RegExpUI::SampleRequested()
{
    mPatternField->setText(RegExpRun::SamplePattern());
    mReplaceField->setText(RegExpRun::SampleReplacement());
    return RegExpRun::SampleText();
}

void RegExpUI::ClearRequested()
{
    mTestArea->SetText(QString());
}
