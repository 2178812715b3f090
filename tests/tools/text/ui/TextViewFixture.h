#pragma once
// What every text view test starts from: fresh settings and the fake dialogs.
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include "toolkit/KitView.h"

#include <QFile>
#include <QLabel>
#include <QStandardPaths>

#include <gtest/gtest.h>

class TextViewFixture : public ::testing::Test {
protected:
    static inline const QColor kError{220, 60, 50};

    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(Settings::SettingsFile());
        Settings::ResetForTesting();
        Dialogs::SetService(&dialogs);
    }
    void TearDown() override { Dialogs::SetService(nullptr); }

    static QString Status(KitView* view) { return view->StatusLabel()->text(); }
    static bool IsError(KitView* view) { return TextColor(view->StatusLabel()) == kError; }

    FakeDialogs dialogs;
};
