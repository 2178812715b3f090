#pragma once
// Helpers shared by the JSON view tests.
#include "ViewTestSupport.h"
#include "FakeDialogs.h"
#include "app/Dialogs.h"
#include "app/ITool.h"
#include "app/ToolView.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace JsonUiTest {

using ::OpenView;

using ::TextColor;

inline const QColor kError(220, 60, 50);

inline void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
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

} // namespace JsonUiTest
