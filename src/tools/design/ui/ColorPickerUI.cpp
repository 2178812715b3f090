/*
 * Shows one colour in seven text fields, three sliders and a swatch, and keeps them in step. An
 * edit in any of them is read into an Rgb and handed to SetColor, which stores it in mColor and
 * rewrites the other controls. Those writes fire the same change signals as typing does, so
 * SetColor holds mUpdating true meanwhile and the handlers return at once. Text that cannot be
 * read never reaches SetColor, so the last good colour stays. The constructor only builds and
 * connects; Event_Opening gives the first colour.
 */
#include "tools/design/ui/ColorPickerUI.h"
#include "tools/design/ColorPickerLogic.h"
#include "tools/design/ui/DesignWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

using namespace ToolWidgets;

namespace {
// The position of each word is the index of its field in mFields. Changed turns an index into a
// word, and SetColor and TextReceived compare words to find a field, so this order and the
// notations table must agree.
const char* const kSources[4] = {"hex", "rgb", "hsl", "hsv"};
}

ColorPickerUI::ColorPickerUI(QWidget* parent) : KitView(parent)
{
    mCard1 = AddCard(QRect(4, 164, 736, 170));
    static const struct { const char* label; const char* caption; const char* field; const char* copy; } notations[4] = {
        {"HexLabel", "Hex", "HexField", "CopyHexButton"},
        {"RgbLabel", "RGB", "RgbField", "CopyRgbButton"},
        {"HslLabel", "HSL", "HslField", "CopyHslButton"},
        {"HsvLabel", "HSV", "HsvField", "CopyHsvButton"},
    };
    for (int i = 0; i < 4; ++i) {
        // Tops are 176, 216, 256 and 296, counted from the same origin as the card's own
        // rectangle; the last field ends at 318, inside the card, which spans 164 to 334.
        const int top = 176 + 40 * i;
        QLabel* label = MakeLabel(mCard1, QString::fromLatin1(notations[i].label), QString::fromLatin1(notations[i].caption));
        mFields[i] = MakeField(mCard1, QString::fromLatin1(notations[i].field), QString());
        mCopyButtons[i] = MakeButton(mCard1, QString::fromLatin1(notations[i].copy), QStringLiteral("Copy"));
        Place({{label, QRect(12, top + 1, 100, 20)},
               {mFields[i], QRect(120, top, 520, 22), TopWide},
               {mCopyButtons[i], QRect(652, top + 1, 80, 20), TopRight}});
    }

    mCard2 = AddCard(QRect(4, 340, 736, 120));
    static const struct { const char* label; const char* caption; const char* slider; const char* value; } channels[3] = {
        {"RedLabel", "R", "RedSlider", "RedValue"},
        {"GreenLabel", "G", "GreenSlider", "GreenValue"},
        {"BlueLabel", "B", "BlueSlider", "BlueValue"},
    };
    for (int i = 0; i < 3; ++i) {
        const int top = 352 + 36 * i;
        QLabel* label = MakeLabel(mCard2, QString::fromLatin1(channels[i].label), QString::fromLatin1(channels[i].caption));
        mSliders[i] = new QSlider(Qt::Horizontal, mCard2);
        mSliders[i]->setObjectName(QString::fromLatin1(channels[i].slider));
        mSliders[i]->setRange(0, 255);
        mSliders[i]->setSingleStep(1);
        mSliders[i]->setPageStep(16);
        // With tracking on, valueChanged fires during a drag and not just on release, so the other
        // forms follow the handle.
        mSliders[i]->setTracking(true);
        mValues[i] = MakeField(mCard2, QString::fromLatin1(channels[i].value), QStringLiteral("0"));
        mValues[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Three characters are enough for 255 but still let 999 be typed, so the range has to be
        // settled when the text is read.
        mValues[i]->setMaxLength(3);
        mValues[i]->setToolTip(QStringLiteral("Type a value from 0 to 255"));
        Place({{label, QRect(12, top + 5, 30, 20)},
               {mSliders[i], QRect(44, top, 600, 30), TopWide},
               {mValues[i], QRect(672, top + 4, 60, 22), TopRight}});
    }

    mSwatch = new ColorPanel(this, QStringLiteral("Swatch"), 6, QColor(0, 0, 0), QColor(46, 125, 210));
    QFont swatchFont = font();
    swatchFont.setBold(true);
    swatchFont.setPointSizeF(28);
    mSwatch->SetTextFont(swatchFont);
    mSwatch->SetClickable(QStringLiteral("Click to choose a color"));
    Place(mSwatch, QRect(12, 12, 720, 110), TopWide);

    mPickButton = MakeButton(this, QStringLiteral("PickButton"), QStringLiteral("Pick\u2026"));
    Place(mPickButton, QRect(12, 134, 90, 20));
    AddStatusLine(QRect(114, 136, 618, 20), TopWide);

    SetTabChain({mPickButton, mFields[0], mCopyButtons[0], mFields[1], mCopyButtons[1], mFields[2], mCopyButtons[2],
                 mFields[3], mCopyButtons[3], mSliders[0], mValues[0], mSliders[1], mValues[1], mSliders[2], mValues[2]});

    // Handlers last, so the design texts and values run none.
    for (int i = 0; i < 4; ++i) {
        connect(mFields[i], &QLineEdit::textChanged, this, [this, i] { Changed(i); });
        connect(mCopyButtons[i], &QPushButton::clicked, this, [this, i] { CopyText(mFields[i]->text()); });
    }
    for (int i = 0; i < 3; ++i) {
        connect(mSliders[i], &QSlider::valueChanged, this, &ColorPickerUI::SliderMoved);
        connect(mValues[i], &QLineEdit::textChanged, this, &ColorPickerUI::ValueTyped);
    }
    connect(mSwatch, &ColorPanel::Pressed, this, &ColorPickerUI::OpenColorDialog);
    connect(mPickButton, &QPushButton::clicked, this, &ColorPickerUI::OpenColorDialog);
}

void ColorPickerUI::Event_Opening()
{
    SetPrimaryInput(mFields[0]);
    for (QLineEdit* field : mFields) {
        QFont f = field->font();
        f.setFamily(MonospaceFontName());
        field->setFont(f);
    }
    // The empty source matches no word in kSources, so all four notation fields are filled.
    SetColor(ColorPickerLogic::kStartColor, QString());
}

void ColorPickerUI::TextReceived(const QString& text)
{
    // Text that starts "rgb(" or "hsl(" goes to its own field; the rest is
    // read as hex.
    const QString t = text.trimmed();
    const QString source = ColorPickerLogic::SourceForReceived(t);
    // Setting the text fires textChanged, and Changed then reads it as if it had been typed,
    // errors included. No colour is set here directly.
    for (int i = 0; i < 4; ++i)
        if (source == QLatin1String(kSources[i]))
            mFields[i]->setText(t);
}

void ColorPickerUI::Changed(int source)
{
    // True while SetColor is writing the fields. Without this return, a rounded HSL text would be
    // read back as a new colour in the middle of the update.
    if (mUpdating)
        return;
    const QString word = QString::fromLatin1(kSources[source]);
    ColorMath::Rgb c;
    // On success the word is passed on so that the field being typed in is left alone. On failure
    // only the status line changes; the swatch, the sliders and mColor keep the last readable
    // colour.
    if (ColorPickerLogic::ReadNotation(word, mFields[source]->text(), c))
        SetColor(c, word);
    else
        SetStatus(ColorPickerLogic::ErrorFor(word), true);
}

void ColorPickerUI::SetColor(const ColorMath::Rgb& color, const QString& source)
{
    mColor = color;
    // Must be set before the first control is written and cleared after the last one, because
    // setText and setValue call the handlers synchronously.
    mUpdating = true;
    const ColorPickerLogic::Forms forms = ColorPickerLogic::FormsOf(color);
    mSwatch->SetFill(ColorMath::ToColor(color));
    mSwatch->SetText(forms.hex, forms.blackLabel ? QColor(0, 0, 0) : QColor(255, 255, 255));
    const QString texts[4] = {forms.hex, forms.rgb, forms.hsl, forms.hsv};
    // Skips the field the edit came from, so the user's own spelling and caret are not disturbed.
    // With source "rgb", the hex, HSL and HSV fields are rewritten and the RGB field is not.
    for (int i = 0; i < 4; ++i)
        if (source != QLatin1String(kSources[i]))
            mFields[i]->setText(texts[i]);
    const qint64 channels[3] = {color.r, color.g, color.b};
    for (int i = 0; i < 3; ++i)
        mSliders[i]->setValue(int(channels[i]));
    for (int i = 0; i < 3; ++i)
        mValues[i]->setText(QString::number(channels[i]));
    mUpdating = false;
    // Also replaces an error left by an earlier unreadable text.
    SetStatus(forms.contrastLine, false);
}

void ColorPickerUI::SliderMoved()
{
    // The sliders are set one after another. Going from 0, 0, 0 to 10, 20, 30, the first setValue
    // would otherwise land here with 10, 0, 0 and start a second SetColor with that mixed colour.
    if (mUpdating)
        return;
    SetColor({mSliders[0]->value(), mSliders[1]->value(), mSliders[2]->value()}, QString());
}

void ColorPickerUI::ValueTyped()
{
    if (mUpdating)
        return;
    ColorMath::Rgb c;
    // All three fields are read together, whichever one changed. If they do not give a colour,
    // nothing is changed and no error is shown.
    if (ColorPickerLogic::ReadChannelValues(mValues[0]->text(), mValues[1]->text(), mValues[2]->text(), c))
        SetColor(c, QString());
}

void ColorPickerUI::OpenColorDialog()
{
    const QColor chosen = ColorChooser::Service().Choose(this, ColorMath::ToColor(mColor),
                                                         QString::fromLatin1(ColorPickerLogic::kDialogTitle));
    // A cancelled dialog gives an invalid colour, which must not reach SetColor; the current
    // colour then stays.
    if (chosen.isValid())
        SetColor(ColorMath::FromColor(chosen), QString());
}
