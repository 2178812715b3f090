#pragma once
// Pieces tool views share: the rounded option card and plain controls with
// object names.
#include "ui/AnchorLayout.h"
#include <QLabel>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;

// Rounded rectangle filled with PanelFill and bordered with PanelBorder.
// Its children are placed in view coordinates through Add.
class ToolCard : public QWidget {
    Q_OBJECT
public:
    ToolCard(QWidget* view, AnchorLayout* viewLayout, const QRect& design);
    // Places a child given its rectangle in the view's coordinates.
    void Add(QWidget* child, const QRect& viewDesign,
             AnchorLayout::Edges edges = AnchorLayout::Edges(AnchorLayout::Left | AnchorLayout::Top),
             const QRect& viewNarrow = QRect());

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint mOrigin;
    AnchorLayout* mLayout;
};

// A one-line label for texts that may not fit (status lines): too long a
// text ends in "..." and shows whole in its tooltip.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);
    bool IsElided() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString Shown() const;
};

namespace ToolWidgets {

StatusLine* MakeStatusLine(QWidget* parent, const QString& name);

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text);
QLineEdit* MakeField(QWidget* parent, const QString& name, const QString& text);
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool checked);
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
// A horizontal slider that reports while it is dragged, moving by 1 and `page`.
QSlider* MakeSlider(QWidget* parent, const QString& name, int min, int max, int value, int page);
// Read-only plain text in the palette's colours, with vertical scrolling only (lines wrap),
// or both scroll bars when wrap is false. The selection hides without focus.
QPlainTextEdit* MakeOutputArea(QWidget* parent, const QString& name, bool wrap = true);
void CopyText(const QString& text);
// The clipboard's text, or false when it holds none.
bool ClipboardText(QString& text);

} // namespace ToolWidgets
