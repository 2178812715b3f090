#pragma once
// Pieces the JSON tool views share: the rounded option card and plain
// buttons, labels and check boxes with object names.
#include "app/AnchorLayout.h"
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

// Rounded rectangle filled with PanelFill and bordered with PanelBorder.
// Its children are placed in view coordinates through Add.
class JsonCard : public QWidget {
    Q_OBJECT
public:
    JsonCard(QWidget* view, AnchorLayout* viewLayout, const QRect& design);
    void Add(QWidget* child, const QRect& viewDesign,
             AnchorLayout::Edges edges = AnchorLayout::Edges(AnchorLayout::Left | AnchorLayout::Top));

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint mOrigin;
    AnchorLayout* mLayout;
};

namespace JsonWidgets {

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text);
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool checked);
void CopyText(const QString& text);
// The clipboard's text, or nothing when it holds none.
bool ClipboardText(QString& text);

} // namespace JsonWidgets
