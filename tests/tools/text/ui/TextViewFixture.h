#pragma once
// What every text view test starts from: fresh settings and the fake dialogs.
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include "toolkit/KitView.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/TextArea.h"
#include "EventWait.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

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
public:
    // Waits for the last slice of a many-line text to go into its area.
    static bool WaitLoaded(TextArea* area)
    {
        if (!area->Loading())
            return true;
        QSignalSpy loaded(area, &TextArea::Loaded);
        return WaitForNext(loaded);
    }
    // Waits for a typing pause in progress to end.
    static bool WaitPause(InputPause* pause)
    {
        if (!pause->Timer()->isActive())
            return true;
        QSignalSpy paused(pause->Timer(), &QTimer::timeout);
        return WaitForNext(paused);
    }

protected:
    static bool IsError(KitView* view) { return TextColor(view->StatusLabel()) == kError; }

    FakeDialogs dialogs;
};
