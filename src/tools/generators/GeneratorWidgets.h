#pragma once
// Pieces the generator views share: the rounded option card, plain labels,
// white fields and output areas, and a view base with a default button.
#include "app/AnchorLayout.h"
#include "app/ToolView.h"
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;

// Rounded rectangle filled with PanelFill and bordered with PanelBorder.
// Its children are placed in view coordinates through Add.
class GeneratorCard : public QWidget {
    Q_OBJECT
public:
    GeneratorCard(QWidget* view, AnchorLayout* viewLayout, const QRect& design);
    // Places a child given its rectangle in the view's coordinates.
    void Add(QWidget* child, const QRect& viewDesign, AnchorLayout::Edges edges = AnchorLayout::Edges(AnchorLayout::Left | AnchorLayout::Top));

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint mOrigin;
    AnchorLayout* mLayout;
};

namespace GeneratorWidgets {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text);
QLineEdit* MakeField(QWidget* parent, const QString& name, const QString& text);
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool checked);
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
// Read-only plain text on white, with vertical scrolling only (lines wrap),
// or both scroll bars when wrap is false. The selection hides without focus.
QPlainTextEdit* MakeOutputArea(QWidget* parent, const QString& name, bool wrap = true);
void CopyText(const QString& text);

} // namespace GeneratorWidgets

// Base of the generator views: the design-size anchor layout and the
// default button that Return presses.
class GeneratorView : public ToolView {
    Q_OBJECT
public:
    explicit GeneratorView(QWidget* parent = nullptr);
    QPushButton* DefaultButton() const { return mDefaultButton; }

protected:
    void SetDefaultButton(QPushButton* button);
    void keyPressEvent(QKeyEvent* event) override;
    AnchorLayout* Layout() const { return mLayout; }

private:
    AnchorLayout* mLayout;
    QPointer<QPushButton> mDefaultButton;
};
