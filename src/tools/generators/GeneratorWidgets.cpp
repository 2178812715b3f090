/*
 * Gives generator views a design-size layout and routes Return or Enter to a chosen button; other
 * keys, or a missing or disabled button, fall through to ToolView.
 */
#include "tools/generators/GeneratorWidgets.h"
#include <QKeyEvent>
#include <QPushButton>

GeneratorView::GeneratorView(QWidget* parent)
    : ToolView(parent), mLayout(new AnchorLayout(this, QSize(DesignWidth, DesignHeight)))
{
}

void GeneratorView::SetDefaultButton(QPushButton* button)
{
    // The QPointer turns null if the button is destroyed, which keyPressEvent tests for.
    mDefaultButton = button;
    if (button)
        button->setDefault(true);
}

void GeneratorView::keyPressEvent(QKeyEvent* event)
{
    // Return reaches the view when the focused control does not use it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mDefaultButton && mDefaultButton->isEnabled()) {
        mDefaultButton->click();
        event->accept();
        return;
    }
    ToolView::keyPressEvent(event);
}
