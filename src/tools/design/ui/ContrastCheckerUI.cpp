/*
 * Rates two text and background pairs, one for light and one for dark mode, and previews each on a
 * panel. The colour fields are the only source of truth: typing, the dialog, Swap and the fix
 * button all change a field's text, and its textChanged signal runs Update for that pair. Update
 * asks ContrastEvaluation for the result and paints it into the panel, samples and labels. It does
 * nothing until Event_Opening has filled mResults, after which Event_Opening runs it once for each
 * pair.
 */
#include "tools/design/ui/ContrastCheckerUI.h"
#include "tools/design/ColorMath.h"
#include "tools/design/ContrastEvaluation.h"
#include "tools/design/ui/DesignWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace ToolWidgets;

namespace {

// Texts that may not fit the design widths in the installed font end in
// "..." (with a tooltip) rather than being cut.
QLabel* SizedLabel(QWidget* parent, const QString& name, const QString& text, qreal pointSize, bool bold,
                   bool elide = false)
{
    QLabel* label = elide ? MakeStatusLine(parent, name) : MakeLabel(parent, name, text);
    // The eliding label is created without its text, so the text is set here for both kinds.
    label->setText(text);
    QFont f = label->font();
    // A size of 0 keeps the font size the label was made with, as the mode names do.
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

void SetTextColor(QLabel* label, const QColor& color)
{
    // Works on a copy of the palette and sets it back. WindowText is the role a QLabel normally
    // draws its text in, so each label can have its own colour.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace

// Builds everything twice, with d as 0 for light and 1 for dark, which is also the index into
// mPairs. The object names take the prefix "Light" or "Dark", so they stay distinct between the
// pairs.
ContrastCheckerUI::ContrastCheckerUI(QWidget* parent) : KitView(parent)
{
    mCard1 = AddCard(QRect(4, 4, 736, 76));
    for (int d = 0; d < 2; ++d) {
        PairControls& p = mPairs[d];
        const QString side = d ? QStringLiteral("Dark") : QStringLiteral("Light");
        // The light row starts at 11 and the dark row at 45. A second rectangle in the list below
        // is the one for the smallest panel: there the last button ends at 670 rather than 718.
        const int top = 11 + 34 * d;
        QLabel* name = SizedLabel(mCard1, side + QStringLiteral("Name"), d ? QStringLiteral("Dark mode") : QStringLiteral("Light mode"), 0, true, true);
        QLabel* textLabel = MakeLabel(mCard1, side + QStringLiteral("TextLabel"), QStringLiteral("Text"));
        p.fore = MakeField(mCard1, side + QStringLiteral("Fore"), d ? QStringLiteral("#9F9F9F") : QStringLiteral("#595959"));
        p.foreButton = MakeButton(mCard1, side + QStringLiteral("ForeButton"), QStringLiteral("Choose..."));
        QLabel* backLabel = MakeLabel(mCard1, side + QStringLiteral("BackLabel"), QStringLiteral("Background"));
        p.back = MakeField(mCard1, side + QStringLiteral("Back"), d ? QStringLiteral("#121212") : QStringLiteral("#FFFFFF"));
        p.backButton = MakeButton(mCard1, side + QStringLiteral("BackButton"), QStringLiteral("Choose..."));
        p.swapButton = MakeButton(mCard1, side + QStringLiteral("SwapButton"), QStringLiteral("Swap"));
        p.fixButton = MakeButton(mCard1, side + QStringLiteral("FixButton"), QStringLiteral("Fix Text Color"));
        // At the smallest panel the row closes up and the buttons narrow.
        Place({{name, QRect(14, top + 2, 74, 20)},
               {textLabel, QRect(92, top + 2, 32, 20)},
               {p.fore, QRect(126, top, 82, 22)},
               {p.foreButton, QRect(212, top + 1, 76, 20), TopLeft, QRect(212, top + 1, 66, 20)},
               {backLabel, QRect(298, top + 2, 78, 20), TopLeft, QRect(284, top + 2, 74, 20)},
               {p.back, QRect(378, top, 82, 22), TopLeft, QRect(360, top, 82, 22)},
               {p.backButton, QRect(464, top + 1, 76, 20), TopLeft, QRect(446, top + 1, 66, 20)},
               {p.swapButton, QRect(546, top + 1, 52, 20), TopLeft, QRect(516, top + 1, 50, 20)},
               {p.fixButton, QRect(604, top + 1, 114, 20), TopLeft, QRect(570, top + 1, 100, 20)}});
    }

    const QStringList criteria = ContrastEvaluation::CriteriaNames();
    for (int d = 0; d < 2; ++d) {
        PairControls& p = mPairs[d];
        const QString side = d ? QStringLiteral("Dark") : QStringLiteral("Light");
        // The light column runs from 12 to 366 and the dark one from 378 to 732, a gap of 12. The
        // narrow layout keeps that gap: 12 to 336 and 348 to 672.
        const int left = 12 + 366 * d;
        // The two columns are 354 wide, 324 at the smallest panel.
        const int narrowLeft = 12 + 336 * d;
        // Returns the normal and the narrow rectangle of one control. Only the column's left edge
        // and the width differ between them. For the dark column, column(16, 98, 322, 36, 292)
        // gives x 394 with width 322, and x 364 with width 292.
        const auto column = [left, narrowLeft](int x, int top, int width, int height, int narrowWidth) {
            return std::pair(QRect(left + x, top, width, height), QRect(narrowLeft + x, top, narrowWidth, height));
        };
        // The first fill equals the default background text of the same pair: 18, 18, 18 is
        // #121212.
        p.rect = new ColorPanel(this, side + QStringLiteral("Rect"), 8, QColor(0, 0, 0),
                                d ? QColor(18, 18, 18) : QColor(255, 255, 255));
        const auto panel = column(0, 92, 354, 140, 324);
        Place(p.rect, panel.first, TopLeft, panel.second);
        // The samples lie on the panel: created after it, so they are above.
        // They keep their sizes (that is what they show) and wrap instead.
        p.samples[0] = SizedLabel(this, side + QStringLiteral("Large"), QStringLiteral("Large text sample"), 22, true);
        p.samples[1] = SizedLabel(this, side + QStringLiteral("Small"),
                                  QStringLiteral("The quick brown fox jumps over the lazy dog."), 13, false);
        p.samples[2] = SizedLabel(this, side + QStringLiteral("Tiny"),
                                  QStringLiteral("Small print: Pack my box with five dozen liquor jugs."), 11, false);
        for (QLabel* sample : p.samples) {
            SetTextColor(sample, QColor(0, 0, 0));
            sample->setWordWrap(true);
            sample->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        // Ratio, rating and results hold placeholders or nothing until the first Update.
        p.ratio = SizedLabel(this, side + QStringLiteral("Ratio"), QStringLiteral("0.00 : 1"), 30, true);
        p.rating = SizedLabel(this, side + QStringLiteral("Rating"), QString(), 13, false);
        const auto large = column(16, 98, 322, 36, 292);
        const auto small = column(16, 136, 322, 44, 292);
        const auto tiny = column(16, 184, 322, 40, 292);
        const auto ratio = column(0, 240, 354, 46, 324);
        const auto rating = column(0, 286, 354, 22, 324);
        Place({{p.samples[0], large.first, TopLeft, large.second},
               {p.samples[1], small.first, TopLeft, small.second},
               {p.samples[2], tiny.first, TopLeft, tiny.second},
               {p.ratio, ratio.first, TopLeft, ratio.second},
               {p.rating, rating.first, TopLeft, rating.second}});
        // Rows are 26 apart, from 316 to 420, so the last one ends at 440, above the note at 456.
        // The criteria list must have at least five names.
        for (int i = 0; i < 5; ++i) {
            p.names[i] = SizedLabel(this, side + QStringLiteral("Name%1").arg(i), criteria[i], 13, false);
            p.results[i] = SizedLabel(this, side + QStringLiteral("Res%1").arg(i), QString(), 13, true);
            const auto name = column(0, 316 + 26 * i, 236, 20, 220);
            // The result starts 4 after the name in both layouts: 236 + 4 = 240, and 220 + 4 =
            // 224. In the narrow one it ends at 324, exactly the column's width.
            const QRect result(left + 240, 316 + 26 * i, 100, 20);
            Place({{p.names[i], name.first, TopLeft, name.second},
                   {p.results[i], result, TopLeft, QRect(narrowLeft + 224, result.top(), 100, 20)}});
        }
    }

    QLabel* note = MakeLabel(this, QStringLiteral("NoteLabel"),
                             QStringLiteral("Large text means 18 point or larger, or 14 point or larger and bold."));
    Place(note, QRect(12, 456, 720, 20), TopWide);
    AddStatusLine(QRect(12, 714, 720, 20), BottomWide);

    SetTabChain({mPairs[0].fore, mPairs[0].foreButton, mPairs[0].back, mPairs[0].backButton, mPairs[0].swapButton,
                 mPairs[0].fixButton, mPairs[1].fore, mPairs[1].foreButton, mPairs[1].back, mPairs[1].backButton,
                 mPairs[1].swapButton, mPairs[1].fixButton});

    for (int d = 0; d < 2; ++d) {
        // Captured by value below, because the handlers run long after this loop has ended.
        const bool dark = d == 1;
        const PairControls& p = mPairs[d];
        connect(p.fore, &QLineEdit::textChanged, this, [this, dark] { Update(dark); });
        connect(p.back, &QLineEdit::textChanged, this, [this, dark] { Update(dark); });
        connect(p.foreButton, &QPushButton::clicked, this, [this, dark] { Choose(dark, false); });
        connect(p.backButton, &QPushButton::clicked, this, [this, dark] { Choose(dark, true); });
        connect(p.swapButton, &QPushButton::clicked, this, [this, dark] { Swap(dark); });
        connect(p.fixButton, &QPushButton::clicked, this, [this, dark] { FixText(dark); });
    }
}

void ContrastCheckerUI::Event_Opening()
{
    SetPrimaryInput(mPairs[0].fore);
    for (const PairControls& p : mPairs)
        for (QLineEdit* field : {p.fore, p.back}) {
            QFont f = field->font();
            f.setFamily(MonospaceFontName());
            field->setFont(f);
        }
    // Must come before the two Update calls, which return early while this list is empty.
    for (int d = 0; d < 2; ++d)
        mResults[d] = QList<QLabel*>(std::begin(mPairs[d].results), std::end(mPairs[d].results));
    // The default texts were set before the handlers were connected, so nothing has been evaluated
    // yet. Both pairs need a first run.
    Update(false);
    Update(true);
}

void ContrastCheckerUI::TextReceived(const QString& text)
{
    // Received text goes to the light pair's text colour only. The change signal evaluates it, so
    // unreadable text ends as Update's error message.
    mPairs[0].fore->setText(text.trimmed());
}

void ContrastCheckerUI::Update(bool dark)
{
    // Checking the light list is enough, since both lists are filled together. Without this, a
    // change before opening would index an empty list below.
    if (mResults[0].isEmpty())
        return;
    const PairControls& p = mPairs[dark ? 1 : 0];
    const ContrastEvaluation::Pair e = ContrastEvaluation::Evaluate(p.fore->text(), p.back->text());
    // Either colour being unreadable stops here. The panel, ratio and results keep showing the
    // last valid pair while the status line tells of the error.
    if (!e.valid) {
        SetStatus(QString::fromLatin1(ContrastEvaluation::kBadInput), true);
        return;
    }
    p.rect->SetFill(e.back);
    for (QLabel* sample : p.samples)
        SetTextColor(sample, e.fore);
    p.ratio->setText(e.ratioText);
    const QList<QLabel*>& results = mResults[dark ? 1 : 0];
    // Each pair has five result labels, so kCriteria must not be greater than five.
    for (int i = 0; i < ContrastEvaluation::kCriteria; ++i) {
        results[i]->setText(ContrastEvaluation::ResultText(e.pass[i]));
        SetTextColor(results[i], e.pass[i] ? ContrastEvaluation::kPassColor : ContrastEvaluation::kFailColor);
    }
    p.rating->setText(e.rating);
    // The status is built from all four texts, not just the pair that changed, so an edit on
    // either side renews the whole line.
    SetStatus(ContrastEvaluation::StatusText(mPairs[0].fore->text(), mPairs[0].back->text(), mPairs[1].fore->text(),
                                             mPairs[1].back->text()),
              false);
}

void ContrastCheckerUI::Choose(bool dark, bool background)
{
    const PairControls& p = mPairs[dark ? 1 : 0];
    // Chosen before the dialog opens, so the result goes back to the field whose button was
    // pressed. Target() still returns that field afterwards.
    mTarget = background ? p.back : p.fore;
    const QColor chosen = ColorChooser::Service().Choose(this, ContrastEvaluation::DialogStart(mTarget->text()),
                                                         ContrastEvaluation::DialogPrompt(background));
    // Cancelling leaves the field as it was. Otherwise the new hex text triggers Update through
    // textChanged.
    if (chosen.isValid() && mTarget)
        mTarget->setText(ColorMath::HexOf(chosen));
}

void ContrastCheckerUI::Swap(bool dark)
{
    const PairControls& p = mPairs[dark ? 1 : 0];
    // Saved first, because the next line overwrites it. From #595959 on #FFFFFF, both fields
    // briefly hold #FFFFFF and Update runs for that state; setting the background then runs it
    // again with the final pair. The texts are exchanged as typed, without being parsed.
    const QString t = p.fore->text();
    p.fore->setText(p.back->text());
    p.back->setText(t);
}

void ContrastCheckerUI::FixText(bool dark)
{
    const PairControls& p = mPairs[dark ? 1 : 0];
    // Only the text colour is ever changed; the background is just an input. For a changed colour,
    // setText brings the ratio, results and status up to date through Update. Any other outcome
    // leaves the fields alone.
    const ContrastEvaluation::Fix fix = ContrastEvaluation::FixText(p.fore->text(), p.back->text());
    if (fix.kind == ContrastEvaluation::Fix::AlreadyPasses)
        SetStatus(QString::fromLatin1(ContrastEvaluation::kAlreadyPasses), false);
    else if (fix.kind == ContrastEvaluation::Fix::Changed)
        p.fore->setText(fix.text);
}
