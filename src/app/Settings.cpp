#include "app/Settings.h"
#include <QDir>
#include <QHash>
#include <QStringList>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>
#include <memory>

namespace Settings {
namespace {
// Insertion order is kept so the file keeps its members' order.
struct Store {
    QStringList keys;
    QHash<QString, QJsonValue> values;
    void Set(const QString& key, const QJsonValue& v)
    {
        if (!values.contains(key))
            keys << key;
        values.insert(key, v);
    }
};
std::unique_ptr<Store>& Values()
{
    static std::unique_ptr<Store> store;
    return store;
}
} // namespace

QString SettingsFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/Gearloft");
    if (!QDir().mkpath(folder))
        return {};
    return folder + QStringLiteral("/settings.json");
}

void EnsureLoaded()
{
    auto& store = Values();
    if (store)
        return;
    store = std::make_unique<Store>();
    const QString path = SettingsFile();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        store->Set(it.key(), it.value());
}

qint64 GetInteger(const QString& key, qint64 defaultValue)
{
    EnsureLoaded();
    const auto& values = Values()->values;
    auto it = values.constFind(key);
    if (it == values.constEnd())
        return defaultValue;
    const QJsonValue& v = *it;
    if (v.isDouble())
        return v.toInteger(qint64(v.toDouble()));
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : defaultValue;
    }
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return defaultValue;
}

QString GetString(const QString& key, const QString& defaultValue)
{
    EnsureLoaded();
    const auto& values = Values()->values;
    auto it = values.constFind(key);
    if (it == values.constEnd())
        return defaultValue;
    const QJsonValue& v = *it;
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger(qint64(v.toDouble())));
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return defaultValue;
}

void SetInteger(const QString& key, qint64 value)
{
    EnsureLoaded();
    Values()->Set(key, QJsonValue(value));
}

void SetString(const QString& key, const QString& value)
{
    EnsureLoaded();
    Values()->Set(key, QJsonValue(value));
}

void Save()
{
    EnsureLoaded();
    const QString path = SettingsFile();
    if (path.isEmpty())
        return;
    QJsonObject obj;
    const Store& store = *Values();
    for (const QString& key : store.keys)
        obj.insert(key, store.values.value(key));
    const QByteArray json = QJsonDocument(obj).toJson(QJsonDocument::Indented);

    // QSaveFile writes a uniquely named temporary, flushes it to disk and
    // renames it over the real file: two running copies never share the
    // temporary, and a crash leaves either the old file or the new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(json) != json.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

void ResetForTesting()
{
    Values().reset();
}

} // namespace Settings
