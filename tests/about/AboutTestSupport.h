/*
 * Wraps a test in a clean start and a clean end: SetUp and TearDown both delete the settings
 * folder and reset the static state of Settings and UpdateManager. Dialogs and offered releases
 * land in the two recorder members, which a test reads after running the code. A derived fixture
 * that overrides SetUp has to call this one first and add its own settings afterwards.
 */
#pragma once
// Shared fixture: a fresh settings folder, a recording dialog service, and a
// recorder for the releases the update manager offers.
#include "EventWait.h"
#include "FakeDialogs.h"
#include "about/UpdateManager.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using RecordingDialogs = FakeDialogs;

struct Offer {
    std::shared_ptr<const ReleaseFeed::Release> release;
    QString currentVersion;
};

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder goes first, so nothing read after the reset can come from a file of an
        // earlier run.
        QDir(SettingsFolder()).removeRecursively();
        Settings::ResetForTesting();
        Dialogs::SetService(&dialogs);
        UpdateManager::ResetForTesting();
        UpdateManager::SetOfferFunction([this](std::shared_ptr<const ReleaseFeed::Release> r, const QString& v) {
            offers.push_back({std::move(r), v});
        });
    }
    void TearDown() override
    {
        UpdateManager::ResetForTesting();
        // The function captures this fixture, so it must be removed before the fixture and its
        // vector are destroyed.
        UpdateManager::SetOfferFunction(nullptr);
        UpdateManager::SetClockForTesting(nullptr);
        Dialogs::SetService(nullptr);
        Settings::ResetForTesting();
        QDir(SettingsFolder()).removeRecursively();
    }
    static QString SettingsFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Gearloft");
    }
    static bool SettingsFileExists() { return QFile::exists(SettingsFolder() + QStringLiteral("/settings.json")); }
    // What the settings file holds on disk (empty object when absent).
    static QJsonObject SavedSettings()
    {
        QFile f(SettingsFolder() + QStringLiteral("/settings.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Text that does not parse gives a null document, whose object is empty, so a broken file
        // looks like an absent one.
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    static bool WaitFor(const std::function<bool()>& condition) { return WaitUntilTrue(condition); }

    RecordingDialogs dialogs;
    std::vector<Offer> offers;
};
