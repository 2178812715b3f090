#pragma once
// Widgets the design tools share: the colour dialog seam, the clickable
// colour swatch, the preview panel and the palette's swatch canvas.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// The system colour dialog (no alpha channel), replaceable so tests never
// block. Returns an invalid colour when the user cancels.
class ColorChooser {
public:
    virtual ~ColorChooser() = default;
    virtual QColor Choose(QWidget* parent, const QColor& initial, const QString& title);

    static ColorChooser& Service();
    // Replaces the chooser (tests); nullptr restores the real one. Not owned.
    static void SetService(ColorChooser* chooser);
};

// A rounded rectangle with a one-pixel border and a fill colour. With a
// text it draws it centred (the Color Picker's swatch); when clickable it
// shows the pointing hand and reports presses.
class ColorPanel : public QWidget {
    Q_OBJECT
public:
    ColorPanel(QWidget* parent, const QString& name, int cornerSize, const QColor& border, const QColor& fill);

    QColor Fill() const { return mFill; }
    void SetFill(const QColor& fill);
    QString Text() const { return mText; }
    QColor TextColor() const { return mTextColor; }
    void SetText(const QString& text, const QColor& color);
    void SetTextFont(const QFont& font);
    void SetClickable(const QString& toolTip);

signals:
    void Pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int mCornerSize;
    QColor mBorder;
    QColor mFill;
    QString mText;
    QColor mTextColor;
    QFont mTextFont;
    bool mClickable = false;
};

// The palette's swatches side by side, each labelled with its hex value; a
// click reports the swatch under the pointer.
class PaletteCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PaletteCanvas(QWidget* parent);
    void SetColors(const QList<QColor>& colors);
    const QList<QColor>& Colors() const { return mColors; }

signals:
    void SwatchPressed(qsizetype index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<QColor> mColors;
};
