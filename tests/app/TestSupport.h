#pragma once
// Shared fixtures of the shell tests: a recording dialog service and a
// fresh, empty settings folder per test.
#include "FakeDialogs.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include "app/MainMenuBar.h"
#include <QAction>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>

using RecordingDialogs = FakeDialogs;

inline QString SettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Gearloft");
}

// Every test starts with no settings file and an unloaded store.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(SettingsFolder()).removeRecursively();
        Settings::ResetForTesting();
        Dialogs::SetService(&dialogs);
        ResetToolsMenu();
    }
    // The menu tree lives for the process; give each test a fresh Tools menu.
    static void ResetToolsMenu()
    {
        QMenu* tools = MainMenuBar::Instance().ToolsMenu();
        for (QAction* a : tools->actions()) {
            if (a->objectName() != QLatin1String("ToolsAll"))
                tools->removeAction(a);
        }
        MainMenuBar::Instance().ToolsAllMenu()->clear();
    }
    void TearDown() override
    {
        Dialogs::SetService(nullptr);
        Settings::ResetForTesting();
        QDir(SettingsFolder()).removeRecursively();
    }
    static void WriteSettingsFile(const QByteArray& bytes)
    {
        QDir().mkpath(SettingsFolder());
        QFile f(SettingsFolder() + QStringLiteral("/settings.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray ReadSettingsFile()
    {
        QFile f(SettingsFolder() + QStringLiteral("/settings.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    RecordingDialogs dialogs;
};
