/*
 * Declares the Color Picker view, with read access to its controls and the current colour. The
 * arrays hold related controls at matching indices, and the private handlers all end in the public
 * SetColor.
 */
#pragma once
// The Color Picker: one colour shown as a swatch, in hex, RGB, HSL and HSV,
// and as three channel sliders with value fields. Every edit goes through
// SetColor, which rewrites every other form.
#include "toolkit/KitView.h"
#include "tools/design/ColorMath.h"

class ColorPanel;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class ColorPickerUI : public KitView {
    Q_OBJECT
public:
    explicit ColorPickerUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    // The notation order is hex, RGB, HSL, HSV at indices 0 to 3, for the fields and their copy
    // buttons alike.
    QLineEdit* HexField() const { return mFields[0]; }
    QLineEdit* RgbField() const { return mFields[1]; }
    QLineEdit* HslField() const { return mFields[2]; }
    QLineEdit* HsvField() const { return mFields[3]; }
    QPushButton* CopyHexButton() const { return mCopyButtons[0]; }
    QPushButton* CopyRgbButton() const { return mCopyButtons[1]; }
    QPushButton* CopyHslButton() const { return mCopyButtons[2]; }
    QPushButton* CopyHsvButton() const { return mCopyButtons[3]; }
    ToolCard* Card2() const { return mCard2; }
    QSlider* RedSlider() const { return mSliders[0]; }
    QSlider* GreenSlider() const { return mSliders[1]; }
    QSlider* BlueSlider() const { return mSliders[2]; }
    QLineEdit* RedValue() const { return mValues[0]; }
    QLineEdit* GreenValue() const { return mValues[1]; }
    QLineEdit* BlueValue() const { return mValues[2]; }
    ColorPanel* Swatch() const { return mSwatch; }
    QPushButton* PickButton() const { return mPickButton; }

    ColorMath::Rgb Current() const { return mColor; }
    // The source is "hex", "rgb", "hsl" or "hsv" for the field to leave untouched; an empty string
    // rewrites all four.
    void SetColor(const ColorMath::Rgb& color, const QString& source);
    void OpenColorDialog();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;

private:
    void Changed(int source);
    void SliderMoved();
    void ValueTyped();

    ToolCard* mCard1;
    ToolCard* mCard2;
    QLineEdit* mFields[4];
    QPushButton* mCopyButtons[4];
    // Red, green and blue at indices 0 to 2, matching mValues.
    QSlider* mSliders[3];
    QLineEdit* mValues[3];
    ColorPanel* mSwatch;
    QPushButton* mPickButton;
    // The last colour given to SetColor. It can differ from a field's text while that text is
    // unreadable.
    ColorMath::Rgb mColor;
    // Guards against re-entry: true only while SetColor writes to the controls.
    bool mUpdating = false;
};
