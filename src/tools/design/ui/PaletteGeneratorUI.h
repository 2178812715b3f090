#pragma once
// The Color Palette Generator: a base colour and a scheme give a row of
// clickable swatches and the same colours as CSS custom properties.
#include "toolkit/KitView.h"
#include <QColor>
#include <QList>

class PaletteCanvas;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class PaletteGeneratorUI : public KitView {
    Q_OBJECT
public:
    explicit PaletteGeneratorUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    QLineEdit* BaseField() const { return mBaseField; }
    QPushButton* ChooseButton() const { return mChooseButton; }
    QComboBox* SchemeMenu() const { return mSchemeMenu; }
    PaletteCanvas* Canvas() const { return mCanvas; }
    QPlainTextEdit* CssArea() const { return mCssArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    const QList<QColor>& Colors() const { return mColors; }
    QString CssText() const { return mCss; }

    void Generate();
    void ChooseBase();
    void CopySwatch(qsizetype index);

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;

private:
    ToolCard* mCard1;
    QLineEdit* mBaseField;
    QPushButton* mChooseButton;
    QComboBox* mSchemeMenu;
    PaletteCanvas* mCanvas;
    QPlainTextEdit* mCssArea;
    QPushButton* mCopyButton;
    QList<QColor> mColors;
    QString mCss; // exactly what CssArea shows
    bool mReady = false;
};
