#pragma once
// Helpers shared by the JSON view tests.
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

template <typename View>
std::unique_ptr<View> OpenView(ITool& tool)
{
    std::unique_ptr<View> view(dynamic_cast<View*>(tool.CreateView()));
    EXPECT_TRUE(view);
    if (view) {
        view->resize(744, 716);
        view->show();
        view->Open();
        view->ArrangeControls();
    }
    return view;
}

inline QColor TextColor(QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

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

class FakeDialogs : public DialogService {
public:
    QString openFile;
    QString saveFile;
    QString suggested;
    int saveCalls = 0;
    QString GetOpenFileName(QWidget*) override { return openFile; }
    QString GetSaveFileName(QWidget*, const QString& suggestedName) override
    {
        ++saveCalls;
        suggested = suggestedName;
        return saveFile;
    }
};

// Installs a fake dialog service for one test.
class DialogsScope {
public:
    DialogsScope() { Dialogs::SetService(&fake); }
    ~DialogsScope() { Dialogs::SetService(nullptr); }
    FakeDialogs fake;
};

} // namespace JsonUiTest
