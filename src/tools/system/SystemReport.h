#pragma once
// The system information report as plain text, built from facts gathered by
// the view, so the text can be tested without the machine it runs on.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace SystemReport {

struct Display {
    qint64 width = 0;
    qint64 height = 0;
    double scale = 1.0;
};

struct Drive {
    QString name;
    QString path;
    bool writable = true;
};

struct Interface {
    QString name;
    QString ip;
    QString mask;
    QString mac;
};

struct Facts {
    QString platform = QStringLiteral("Linux");
    QString version;      // the product's own text, e.g. "Debian GNU/Linux 12 (bookworm)"
    QString build;        // the kernel version
    QString architecture; // already in the report's words (see Architecture)
    qint64 cores = 0;
    qint64 ticks = 0; // 1/60 s since the computer started
    QString user;     // $USER
    QString userName; // $USERNAME
    QString home;
    QString locale;
    QString zoneAbbreviation;
    qint64 zoneOffset = 0; // seconds east of UTC
    QList<Display> displays;
    // A missing entry (std::nullopt) writes no line but keeps its index,
    // so a missing first drive means no drive is marked as the boot drive.
    QList<std::optional<Drive>> drives;
    QList<std::optional<Interface>> interfaces;
};

// A mounted volume as the system lists it.
struct Volume {
    QString name;
    QString rootPath;
    bool ready = true; // valid and ready
    bool readOnly = false;
};
// The report's drives from the mounted volumes: the one mounted at rootPath
// first (the system started from it); a volume that is not ready stays a
// missing entry. When no volume is mounted at rootPath (a chroot, a
// container) the first entry is missing, so no drive is called the boot
// drive. No volumes give no drives.
QList<std::optional<Drive>> DrivesFrom(QList<Volume> volumes, const QString& rootPath);

// The whole report, lines joined with LF and no LF after the last.
QString Report(const Facts& facts);

// "  " + label + ":" padded to 20 characters + value.
QString LabelledLine(const QString& label, const QString& value);
QString Uptime(qint64 ticks);
QString OffsetText(qint64 seconds);
// The product text with the platform's name in front unless it holds it.
QString OperatingSystem(const QString& version, const QString& platform);
// QSysInfo's CPU architecture in the report's words ("x86_64" -> "x86-64").
QString Architecture(const QString& cpu);
// The locale identifier cut before an "@" that is not its first character.
QString LocaleText(const QString& identifier);

} // namespace SystemReport
