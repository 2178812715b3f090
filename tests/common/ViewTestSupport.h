#pragma once
// Opening a tool's view the way the main window does, for view tests.
#include "app/ITool.h"
#include "app/ToolView.h"
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>
#include <memory>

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
