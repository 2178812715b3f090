#pragma once
// A file in the user's own temporary folder (mode 0700, checked), written
// whole with mode 0600; an existing symlink in its place is replaced, never
// followed.
#include <QByteArray>
#include <QString>

namespace PrivateTempFile {

// The user's private folder under `base` (the system's temporary folder when
// empty), created when missing. Empty, with `error` set, when it cannot be
// made or is not private.
QString Folder(const QString& base, QString* error);
// Writes `data` to `name` in that folder; returns its path, or an empty text
// with `error` set.
QString Write(const QString& base, const QString& name, const QByteArray& data, QString* error);

} // namespace PrivateTempFile
