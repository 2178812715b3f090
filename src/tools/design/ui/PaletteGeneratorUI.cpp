/*
 * Turns one base colour and a scheme into a row of swatches and a block of CSS variables. The base
 * field and the scheme menu both lead to Generate, which stores the palette in mColors and its CSS
 * in mCss before showing them. The copy actions read those stored values, not the widgets.
 * Generate is held off by mReady until Event_Opening has filled the menu.
 */
#include "tools/design/ui/PaletteGeneratorUI.h"
#include "tools/design/ColorMath.h"
#include "tools/design/ui/DesignWidgets.h"
#include "tools/design/PaletteGeneration.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;

PaletteGeneratorUI::PaletteGeneratorUI(QWidget* parent) : KitView(parent)
{
    mCard1 = AddCard(QRect(4, 4, 736, 40));
    QLabel* baseLabel = MakeLabel(mCard1, QStringLiteral("BaseLabel"), QStringLiteral("Base color"));
    mBaseField = MakeField(mCard1, QStringLiteral("BaseField"), QString::fromLatin1(PaletteGeneration::kDefaultBase));
    mChooseButton = MakeButton(mCard1, QStringLiteral("ChooseButton"), QStringLiteral("Choose..."));
    QLabel* schemeLabel = MakeLabel(mCard1, QStringLiteral("SchemeLabel"), QStringLiteral("Scheme"));
    mSchemeMenu = new QComboBox(mCard1);
    mSchemeMenu->setObjectName(QStringLiteral("SchemeMenu"));
    Place({{baseLabel, QRect(12, 13, 76, 20)},
           {mBaseField, QRect(90, 11, 90, 22)},
           {mChooseButton, QRect(186, 12, 80, 20)},
           {schemeLabel, QRect(282, 13, 54, 20)},
           {mSchemeMenu, QRect(338, 11, 190, 22)}});

    mCanvas = new PaletteCanvas(this);
    Place(mCanvas, QRect(4, 52, 736, 170), TopWide);
    QLabel* cssLabel = MakeLabel(this, QStringLiteral("CssLabel"), QStringLiteral("CSS variables"));
    mCssArea = MakeOutputArea(this, QStringLiteral("CssArea"), false);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy CSS"));
    Place({{cssLabel, QRect(12, 234, 200, 20)},
           {mCssArea, QRect(12, 256, 720, 450), Fill},
           {mCopyButton, QRect(12, 714, 90, 20), BottomLeft}});
    AddStatusLine(QRect(112, 714, 620, 20), BottomWide);

    SetTabChain({mBaseField, mChooseButton, mSchemeMenu, mCssArea, mCopyButton});

    connect(mBaseField, &QLineEdit::textChanged, this, &PaletteGeneratorUI::Generate);
    connect(mSchemeMenu, &QComboBox::currentIndexChanged, this, &PaletteGeneratorUI::Generate);
    connect(mChooseButton, &QPushButton::clicked, this, &PaletteGeneratorUI::ChooseBase);
    connect(mCanvas, &PaletteCanvas::SwatchPressed, this, &PaletteGeneratorUI::CopySwatch);
    connect(mCopyButton, &QPushButton::clicked, this, [this] {
        // Copies the CSS of the last valid base, so an unreadable text in the base field does not
        // change what is copied.
        CopyText(mCss);
        SetStatus(QStringLiteral("Copied the CSS variables."), false);
    });
}

void PaletteGeneratorUI::Event_Opening()
{
    SetPrimaryInput(mBaseField);
    QFont baseFont = mBaseField->font();
    baseFont.setFamily(MonospaceFontName());
    mBaseField->setFont(baseFont);
    QFont cssFont(MonospaceFontName());
    cssFont.setPointSizeF(13);
    mCssArea->setFont(cssFont);
    // Emptied first, so that filling it cannot leave a scheme name listed twice.
    mSchemeMenu->clear();
    mSchemeMenu->addItems(PaletteGeneration::SchemeNames());
    mSchemeMenu->setCurrentIndex(PaletteGeneration::kDefaultScheme);
    // Set only after the menu is filled. Adding the first item and choosing the default both
    // change the current index, and on the first opening those signals reach Generate too early
    // and are dropped. The call below makes up for them.
    mReady = true;
    Generate();
}

void PaletteGeneratorUI::TextReceived(const QString& text)
{
    // The change signal runs Generate, which also reports text that is not a hex colour.
    mBaseField->setText(text.trimmed());
}

void PaletteGeneratorUI::Generate()
{
    if (!mReady)
        return;
    QColor base;
    // With an unreadable base, the old swatches, CSS and stored palette stay in place and only the
    // status line changes.
    if (!ColorMath::ParseHex(mBaseField->text(), base)) {
        SetStatus(QString::fromLatin1(PaletteGeneration::kBadBase), true);
        return;
    }
    // The canvas gets this same list below, so an index it reports refers to the same colour in
    // mColors.
    mColors = PaletteGeneration::Palette(base, mSchemeMenu->currentIndex());
    mCss = PaletteGeneration::CssText(mColors);
    mCssArea->setPlainText(mCss);
    mCanvas->SetColors(mColors);
    SetStatus(PaletteGeneration::CountStatus(mColors.size()), false);
}

void PaletteGeneratorUI::ChooseBase()
{
    const QColor chosen = ColorChooser::Service().Choose(this, PaletteGeneration::DialogStart(mBaseField->text()),
                                                         QString::fromLatin1(PaletteGeneration::kDialogTitle));
    // Only the field is written; its change signal rebuilds the palette. A cancelled dialog gives
    // an invalid colour and changes nothing.
    if (chosen.isValid())
        mBaseField->setText(ColorMath::HexOf(chosen));
}

void PaletteGeneratorUI::CopySwatch(qsizetype index)
{
    // Keeps the index within the list: with five colours, 0 to 4 are accepted, and an empty
    // palette accepts none.
    if (index < 0 || index >= mColors.size())
        return;
    CopyText(ColorMath::HexOf(mColors[index]));
    SetStatus(PaletteGeneration::CopiedStatus(mColors[index]), false);
}
