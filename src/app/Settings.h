#pragma once
// The process-wide settings store, backed by settings.json.
#include <QString>
#include <QtGlobal>

namespace Settings {

qint64 GetInteger(const QString& key, qint64 defaultValue);
QString GetString(const QString& key, const QString& defaultValue);
void SetInteger(const QString& key, qint64 value);
void SetString(const QString& key, const QString& value);
// Writes every setting; failures are silent and keep the previous file.
void Save();
void EnsureLoaded();
// Location of settings.json (its folder is created); empty when unavailable.
QString SettingsFile();

// Tests only: drop the in-memory store so the next call loads again.
void ResetForTesting();

} // namespace Settings
