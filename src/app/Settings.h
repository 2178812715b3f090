#pragma once
// The process-wide settings store, backed by settings.json.
#include <QString>
#include <QtGlobal>

namespace Settings {

qint64 GetInteger(const QString& key, qint64 defaultValue);
QString GetString(const QString& key, const QString& defaultValue);
void SetInteger(const QString& key, qint64 value);
void SetString(const QString& key, const QString& value);
// Writes every setting (mode 0600). A small file is written at once; a big
// one on a background writer, so the window never waits for it. Failures are
// silent and keep the previous file.
void Save();
// Waits until every save asked for has reached the disk (the last save when
// the program quits).
void WaitForSaves();
void EnsureLoaded();
// Location of settings.json (its folder is created); empty when unavailable.
QString SettingsFile();

// When the settings file could not be read, it was moved aside (never
// overwritten) and the store started empty: says where the old file is, once;
// empty otherwise.
QString TakeRecoveryNotice();
// Why the last save failed; empty when it succeeded.
QString LastSaveError();

// Tests only: drop the in-memory store so the next call loads again.
void ResetForTesting();

} // namespace Settings
