/*
 * Shows a busy status and a wait cursor for as long as the object lives, when the text has at
 * least Threshold units and there is a view.
 */
#include "tools/text/ui/BusyScope.h"
#include "app/toolkit/KitView.h"

#include <QApplication>
#include <QLabel>

BusyScope::BusyScope(KitView* view, qsizetype textSize)
{
    if (textSize < Threshold || !view)
        return;
    mActive = true;
    view->SetStatus(QStringLiteral("Working…"), false);
    // Painted now: the caller is about to block the event loop, so a queued repaint would come too
    // late.
    if (QLabel* status = view->StatusLabel())
        status->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyScope::~BusyScope()
{
    // Override cursors stack, so only a scope that pushed one may pop one.
    if (mActive)
        QApplication::restoreOverrideCursor();
}
