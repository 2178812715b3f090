/*
 * Builds a plain-text system report from facts gathered beforehand; nothing here queries the
 * machine. Small formatters turn single values into text, and Report puts their results into four
 * sections with aligned labels. DrivesFrom prepares the drive list that Report expects, and the
 * two share a rule: position 0 belongs to the boot drive, and an empty entry holds a place without
 * being printed.
 */
#include "tools/system/SystemReport.h"
#include "textutil/UnicodeUtil.h"

namespace SystemReport {

namespace {

qint64 CodePoints(const QString& text)
{
    return UnicodeUtil::CodePointCount(text);
}

QString Counted(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

} // namespace

// Pads label and colon to 20 code points, so values start in one column after the two-space
// indent: "Uptime:" has 7 and gets 13 spaces. A field of 20 or more gets no padding, and the value
// follows the colon directly.
QString LabelledLine(const QString& label, const QString& value)
{
    QString field = label + QLatin1Char(':');
    const qint64 length = CodePoints(field);
    if (length < 20)
        field += QString(int(20 - length), QLatin1Char(' '));
    return QStringLiteral("  ") + field + value;
}

// Takes 60 ticks to the second and drops the rest below a minute. 5400000 ticks are 90000 seconds,
// giving "1 day, 1 hour, 0 minutes". Days appear only from 1 up, while hours and minutes are shown
// even when 0.
QString Uptime(qint64 ticks)
{
    const qint64 s = ticks / 60;
    const qint64 days = s / 86400;
    const qint64 hours = (s % 86400) / 3600;
    const qint64 minutes = (s % 3600) / 60;
    QStringList parts;
    if (days >= 1)
        parts << Counted(days, "day", "days");
    parts << Counted(hours, "hour", "hours") << Counted(minutes, "minute", "minutes");
    return parts.join(QStringLiteral(", "));
}

// Hours carry no leading zero and minutes appear only when not 0: 19800 gives "+5:30", 3600 gives
// "+1" and 0 gives "+0".
QString OffsetText(qint64 seconds)
{
    const QString sign = seconds < 0 ? QStringLiteral("-") : QStringLiteral("+");
    // The sign is split off first, because division and remainder of a negative number would give
    // negative minutes: -12600 becomes 12600 and then "-3:30".
    const qint64 a = seconds < 0 ? -seconds : seconds;
    const qint64 hours = a / 3600;
    const qint64 minutes = (a % 3600) / 60;
    QString text = sign + QString::number(hours);
    if (minutes > 0)
        text += QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'));
    return text;
}

// Puts the platform in front only if the version does not name it already, so the name is not
// printed twice.
QString OperatingSystem(const QString& version, const QString& platform)
{
    if (version.contains(platform, Qt::CaseInsensitive))
        return version;
    return platform + QLatin1Char(' ') + version;
}

QString Architecture(const QString& cpu)
{
    static const struct {
        const char* cpu;
        const char* words;
    } names[] = {
        {"x86_64", "x86-64"}, {"i386", "x86"},      {"arm64", "ARM64"},
        {"arm", "ARM"},       {"riscv64", "RISC-V 64"}, {"power64", "PowerPC 64"},
    };
    // Whole names are compared, so "arm64" cannot be taken for "arm". A name not in the table is
    // returned as it came.
    for (const auto& n : names) {
        if (cpu.compare(QLatin1String(n.cpu), Qt::CaseInsensitive) == 0)
            return QLatin1String(n.words);
    }
    return cpu;
}

QString LocaleText(const QString& identifier)
{
    const qsizetype at = identifier.indexOf(QLatin1Char('@'));
    // Cuts a modifier off, so "de_DE@euro" gives "de_DE". An "@" in first place is left alone, as
    // cutting there would leave nothing.
    return at > 0 ? identifier.left(at) : identifier;
}

// Puts the root volume first and keeps the others in their order. The list is taken by value, so
// the reordering does not touch the caller's copy.
QList<std::optional<Drive>> DrivesFrom(QList<Volume> volumes, const QString& rootPath)
{
    QList<std::optional<Drive>> drives;
    if (volumes.isEmpty())
        return drives;
    bool rootFound = false;
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        if (volumes.at(i).rootPath == rootPath) {
            volumes.move(i, 0);
            rootFound = true;
            break;
        }
    }
    // Without a root volume, an empty entry takes position 0. Otherwise Report would mark the
    // first ordinary volume as the boot drive.
    if (!rootFound)
        drives << std::nullopt;
    for (const Volume& v : volumes) {
        // A volume that is not ready keeps its place as an empty entry, so a root that is not
        // ready does not pass its position on to the next drive.
        if (!v.ready)
            drives << std::nullopt;
        else
            drives << Drive{v.name, v.rootPath, !v.readOnly};
    }
    return drives;
}

QString Report(const Facts& facts)
{
    QStringList lines;
    lines << QStringLiteral("SYSTEM");
    lines << LabelledLine(QStringLiteral("Operating system"), OperatingSystem(facts.version, facts.platform));
    lines << LabelledLine(QStringLiteral("Build"), facts.build);
    lines << LabelledLine(QStringLiteral("CPU architecture"), facts.architecture);
    lines << LabelledLine(QStringLiteral("CPU cores"), QString::number(facts.cores));
    lines << LabelledLine(QStringLiteral("Uptime"), Uptime(facts.ticks));
    // The first non-empty of the two names is used, and the line is left out when both are empty.
    const QString user = facts.user.isEmpty() ? facts.userName : facts.user;
    if (!user.isEmpty())
        lines << LabelledLine(QStringLiteral("User"), user);
    lines << LabelledLine(QStringLiteral("Home folder"), facts.home);
    lines << LabelledLine(QStringLiteral("Locale"), LocaleText(facts.locale));
    lines << LabelledLine(QStringLiteral("Time zone"),
                          facts.zoneAbbreviation + QStringLiteral(" (UTC") + OffsetText(facts.zoneOffset) + QLatin1Char(')'));

    lines << QString() << QStringLiteral("DISPLAYS");
    for (qsizetype i = 0; i < facts.displays.size(); ++i) {
        const Display& d = facts.displays.at(i);
        QString s = QString::number(d.width) + QStringLiteral(" x ") + QString::number(d.height) +
                    QStringLiteral(" points, scale ") + QString::number(d.scale);
        // The main display is known only by its position, so the caller must list it first.
        if (i == 0)
            s += QStringLiteral(" (main)");
        lines << LabelledLine(QStringLiteral("Display ") + QString::number(i + 1), s);
    }

    lines << QString() << QStringLiteral("DRIVES");
    for (qsizetype i = 0; i < facts.drives.size(); ++i) {
        // Skipped entries still advance the index, which is why the boot mark below can rely on
        // position 0.
        if (!facts.drives.at(i))
            continue;
        const Drive& f = *facts.drives.at(i);
        QString p = f.path;
        if (i == 0)
            p += QStringLiteral(" (boot drive)");
        if (!f.writable)
            p += QStringLiteral(" (read-only)");
        QString label = f.name;
        // LabelledLine adds its own colon, so those inside a volume name are removed to leave one
        // separator.
        label.remove(QLatin1Char(':'));
        lines << LabelledLine(label.trimmed(), p);
    }

    lines << QString() << QStringLiteral("NETWORK");
    int shown = 0;
    for (const auto& entry : facts.interfaces) {
        if (!entry)
            continue;
        // Counts filled entries only, so the closing message appears for an empty list and also
        // for one with nothing but empty entries.
        ++shown;
        lines << QStringLiteral("  ") + entry->name;
        if (!entry->ip.isEmpty())
            lines << LabelledLine(QStringLiteral("    IP address"), entry->ip);
        if (!entry->mask.isEmpty())
            lines << LabelledLine(QStringLiteral("    Subnet mask"), entry->mask);
        if (!entry->mac.isEmpty())
            lines << LabelledLine(QStringLiteral("    MAC address"), entry->mac);
    }
    if (shown == 0)
        lines << QStringLiteral("  No network interfaces found.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace SystemReport
