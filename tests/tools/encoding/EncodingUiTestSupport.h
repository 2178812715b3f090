#pragma once
// Helpers shared by the encoding view tests.
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "app/Dialogs.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace EncodingUiTest {

inline const QColor kError(220, 60, 50);

inline void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

inline bool IsError(QLabel* label)
{
    return TextColor(label) == kError;
}

inline QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

inline void SetClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

// Installs a fake dialog service for one test.
class DialogsScope {
public:
    DialogsScope() { Dialogs::SetService(&fake); }
    ~DialogsScope() { Dialogs::SetService(nullptr); }
    FakeDialogs fake;
};

} // namespace EncodingUiTest
