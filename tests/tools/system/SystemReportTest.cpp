/*
 * Checks how system facts become the plain text report, using made-up facts so the result is the
 * same on every machine. Sample supplies a complete set; tests change a copy and look at the lines
 * that Report builds from it. Smaller helpers for uptime, zone offset, labels and names are also
 * tested directly. DrivesFrom comes before Report in the flow: it orders mounted volumes so that
 * the boot drive stands first, and Report relies on that position.
 */
#include "tools/system/SystemReport.h"
#include <gtest/gtest.h>
#include <functional>

using namespace SystemReport;

namespace {

// Returns a fresh value on each call, so a test may alter its facts freely. The user name fallback
// is left unset, which the case without any user depends on.
Facts Sample()
{
    Facts f;
    f.version = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    f.build = QStringLiteral("6.1.0-18-amd64");
    f.architecture = QStringLiteral("x86-64");
    f.cores = 8;
    // Uptime is held in ticks of a sixtieth of a second, so the seconds are multiplied by 60.
    f.ticks = (2 * 86400 + 7 * 3600 + 33 * 60) * 60;
    f.user = QStringLiteral("ada");
    f.home = QStringLiteral("/home/ada");
    f.locale = QStringLiteral("en_GB");
    f.zoneAbbreviation = QStringLiteral("CET");
    f.zoneOffset = 3600;
    // Position carries meaning: the first display is reported as the main one, and the first drive
    // below as the boot drive.
    f.displays << Display{1280, 1000, 1.0} << Display{1920, 1080, 1.5};
    f.drives << Drive{QStringLiteral("/"), QStringLiteral("/"), true} << Drive{QStringLiteral("Backup disk"), QStringLiteral("/media/backup"), false};
    f.interfaces << Interface{QStringLiteral("lo"), QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0"), QStringLiteral("00:00:00:00:00:00")};
    return f;
}

} // namespace

// Pins the whole layout at once. Values start at column 22 throughout, because the deeper indent
// of the network details is taken out of their padding. The last line has no line break after it.
TEST(SystemReport, WholeReport)
{
    const QString expected = QStringLiteral(
        "SYSTEM\n"
        "  Operating system:   Debian GNU/Linux 12 (bookworm)\n"
        "  Build:              6.1.0-18-amd64\n"
        "  CPU architecture:   x86-64\n"
        "  CPU cores:          8\n"
        "  Uptime:             2 days, 7 hours, 33 minutes\n"
        "  User:               ada\n"
        "  Home folder:        /home/ada\n"
        "  Locale:             en_GB\n"
        "  Time zone:          CET (UTC+1)\n"
        "\n"
        "DISPLAYS\n"
        "  Display 1:          1280 x 1000 points, scale 1 (main)\n"
        "  Display 2:          1920 x 1080 points, scale 1.5\n"
        "\n"
        "DRIVES\n"
        "  /:                  / (boot drive)\n"
        "  Backup disk:        /media/backup (read-only)\n"
        "\n"
        "NETWORK\n"
        "  lo\n"
        "      IP address:     127.0.0.1\n"
        "      Subnet mask:    255.0.0.0\n"
        "      MAC address:    00:00:00:00:00:00");
    EXPECT_EQ(Report(Sample()), expected);
}

TEST(SystemReport, EntriesThatChangeTheLines)
{
    // Each case edits one part of the sample, then names fragments the report must and must not
    // contain. Fragments spanning a line break also prove which lines are neighbours.
    struct Case {
        const char* what;
        std::function<void(Facts&)> change;
        QStringList present;
        QStringList absent;
    };
    // Missing entries are skipped, but a missing first drive still holds its place, so Backup disk
    // is not promoted to boot drive. An interface without addresses keeps its name line, and that
    // is enough to suppress the "No network" message. The drive name " C: " loses its blanks and
    // its colon before the report adds a colon of its own. A name of 22 characters overruns the 20
    // columns and gets no gap.
    const QList<Case> cases = {
        {"no user falls back to USERNAME", [](Facts& f) { f.user.clear(); f.userName = QStringLiteral("bob"); },
         {QStringLiteral("  User:               bob")}, {}},
        {"no user at all", [](Facts& f) { f.user.clear(); },
         {QStringLiteral("  Uptime:             2 days, 7 hours, 33 minutes\n  Home folder:")}, {QStringLiteral("User:")}},
        {"no interfaces", [](Facts& f) { f.interfaces.clear(); },
         {QStringLiteral("NETWORK\n  No network interfaces found.")}, {}},
        {"only missing interfaces", [](Facts& f) { f.interfaces = {std::nullopt, std::nullopt}; },
         {QStringLiteral("NETWORK\n  No network interfaces found.")}, {}},
        {"interface without addresses", [](Facts& f) { f.interfaces = {Interface{QStringLiteral("tun0"), {}, {}, {}}}; },
         {QStringLiteral("NETWORK\n  tun0")}, {QStringLiteral("IP address"), QStringLiteral("No network")}},
        {"missing first drive carries no boot mark", [](Facts& f) { f.drives[0] = std::nullopt; },
         {QStringLiteral("DRIVES\n  Backup disk:        /media/backup (read-only)\n")}, {QStringLiteral("boot drive")}},
        {"read-only boot drive", [](Facts& f) { f.drives[0]->writable = false; },
         {QStringLiteral("/ (boot drive) (read-only)")}, {}},
        {"drive name with colon and blanks", [](Facts& f) { f.drives[1]->name = QStringLiteral(" C: "); },
         {QStringLiteral("  C:                  /media/backup")}, {}},
        {"long drive name gets no padding", [](Facts& f) { f.drives[1]->name = QStringLiteral("A very long drive name"); },
         {QStringLiteral("  A very long drive name:/media/backup")}, {}},
        {"no displays keeps the heading", [](Facts& f) { f.displays.clear(); },
         {QStringLiteral("DISPLAYS\n\nDRIVES")}, {}},
        {"tenth display", [](Facts& f) { f.displays = QList<Display>(10, Display{800, 600, 2.0}); },
         {QStringLiteral("  Display 10:         800 x 600 points, scale 2\n")}, {}},
        {"platform added when absent", [](Facts& f) { f.version = QStringLiteral("Debian 12"); },
         {QStringLiteral("Operating system:   Linux Debian 12")}, {}},
        {"locale modifier cut", [](Facts& f) { f.locale = QStringLiteral("sr_RS@latin"); },
         {QStringLiteral("Locale:             sr_RS\n")}, {}},
    };
    for (const Case& c : cases) {
        // Starting again from the sample keeps one case's change from leaking into the next.
        Facts f = Sample();
        c.change(f);
        const QString report = Report(f);
        for (const QString& p : c.present)
            EXPECT_TRUE(report.contains(p)) << c.what << "\n" << report.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(report.contains(a)) << c.what;
        // Holds for every variation, including those where the network section shrinks to a single
        // line.
        EXPECT_FALSE(report.endsWith(QLatin1Char('\n'))) << c.what;
    }
}

// Fractions are cut, not rounded: 3599 ticks are just short of a minute and give 0 minutes, 3600
// give 1. Days appear only when there are any, while hours and minutes are shown even at zero. A
// count of one takes the singular.
TEST(SystemReport, Uptime)
{
    const struct {
        qint64 ticks;
        const char* text;
    } cases[] = {
        {0, "0 hours, 0 minutes"},
        {59 * 60, "0 hours, 0 minutes"},
        {3600 * 60, "1 hour, 0 minutes"},
        {86400 * 60, "1 day, 0 hours, 0 minutes"},
        {(86400 + 3600 + 61) * 60, "1 day, 1 hour, 1 minute"},
        {(2 * 86400 + 7 * 3600 + 33 * 60) * 60, "2 days, 7 hours, 33 minutes"},
        {119, "0 hours, 0 minutes"},
        {60 * 60 - 1, "0 hours, 0 minutes"},
        {60 * 60, "0 hours, 1 minute"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Uptime(c.ticks), QString::fromUtf8(c.text)) << c.ticks;
}

// Minutes appear only when they are not zero, and then with two digits, so 3660 seconds is +1:01.
// Leftover seconds are dropped, making 3630 plain +1. The sign is kept when the hours are zero, as
// in -0:30 for -1800.
TEST(SystemReport, OffsetText)
{
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, "+0"}, {3600, "+1"}, {-5 * 3600, "-5"}, {19800, "+5:30"}, {20700, "+5:45"}, {-12600, "-3:30"},
        {3660, "+1:01"}, {3630, "+1"}, {-1800, "-0:30"}, {14 * 3600, "+14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OffsetText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(SystemReport, SmallTexts)
{
    // The label and its colon are padded to 20 columns after an indent of 2, so "CPU cores:" with
    // 10 characters is followed by 10 blanks.
    EXPECT_EQ(LabelledLine(QStringLiteral("CPU cores"), QStringLiteral("4")), QStringLiteral("  CPU cores:          4"));
    // 19 characters and a colon: no space before the value.
    EXPECT_EQ(LabelledLine(QStringLiteral("abcdefghijklmnopqrs"), QStringLiteral("v")), QStringLiteral("  abcdefghijklmnopqrs:v"));
    // Counted in characters: an astral character is one.
    EXPECT_EQ(LabelledLine(QStringLiteral("\U0001F600"), QStringLiteral("v")).size(), 2 + 2 + 1 + 18 + 1);

    // Known names are rewritten for display; an unknown one such as mips passes through unchanged.
    const struct {
        const char* in;
        const char* out;
    } arch[] = {{"x86_64", "x86-64"}, {"i386", "x86"}, {"arm64", "ARM64"}, {"mips", "mips"}};
    for (const auto& a : arch)
        EXPECT_EQ(Architecture(QString::fromUtf8(a.in)), QString::fromUtf8(a.out));

    // The text is cut at the @ sign unless it stands first, since cutting there would leave
    // nothing.
    const struct {
        const char* in;
        const char* out;
    } locales[] = {{"en_US", "en_US"}, {"de_DE@euro", "de_DE"}, {"@x", "@x"}, {"", ""}};
    for (const auto& l : locales)
        EXPECT_EQ(LocaleText(QString::fromUtf8(l.in)), QString::fromUtf8(l.out));

    // The platform name is put in front only if the text lacks it, and the search ignores case, so
    // "(linux)" is enough.
    EXPECT_EQ(OperatingSystem(QStringLiteral("Ubuntu 24.04 LTS (linux)"), QStringLiteral("Linux")), QStringLiteral("Ubuntu 24.04 LTS (linux)"));
    EXPECT_EQ(OperatingSystem(QStringLiteral("Fedora 40"), QStringLiteral("Linux")), QStringLiteral("Linux Fedora 40"));
}

TEST(SystemReport, DrivesFromWhatIsMounted)
{
    // Volumes default to ready and writable, so a case spells out only what departs from that.
    auto V = [](const char* name, const char* root, bool ready = true, bool readOnly = false) {
        return Volume{QString::fromUtf8(name), QString::fromUtf8(root), ready, readOnly};
    };
    struct Case {
        const char* what;
        QList<Volume> volumes;
        QString drivesSection; // the lines between DRIVES and the blank line before NETWORK
    };
    // The root volume moves to the front and the others keep their order. When it is absent or not
    // ready, no other drive inherits the boot mark, even though data is then the first one listed.
    const Case cases[] = {
        {"none (a chroot)", {}, QString()},
        {"the root volume moves first",
         {V("data", "/data"), V("root", "/"), V("backup", "/media/backup", true, true)},
         QStringLiteral("  root:               / (boot drive)\n"
                        "  data:               /data\n"
                        "  backup:             /media/backup (read-only)\n")},
        {"no root volume: nothing is the boot drive",
         {V("data", "/data"), V("scratch", "/scratch")},
         QStringLiteral("  data:               /data\n"
                        "  scratch:            /scratch\n")},
        {"volumes that are not ready are left out",
         {V("root", "/"), V("cd", "/media/cd", false), V("usb", "/media/usb")},
         QStringLiteral("  root:               / (boot drive)\n"
                        "  usb:                /media/usb\n")},
        {"the root volume not ready", {V("root", "/", false), V("data", "/data")}, QStringLiteral("  data:               /data\n")},
    };
    for (const Case& c : cases) {
        Facts f = Sample();
        f.drives = DrivesFrom(c.volumes, QStringLiteral("/"));
        const QString report = Report(f);
        // The heading with its two line breaks is 8 characters long, so this lands just after it.
        // If the heading were missing, -1 + 8 gives 7 and the check below fails.
        const qsizetype start = report.indexOf(QStringLiteral("\nDRIVES\n")) + 8;
        // The match begins at the blank line's own break, so the last drive line keeps its ending
        // and an empty section gives an empty string.
        const qsizetype end = report.indexOf(QStringLiteral("\nNETWORK\n"));
        ASSERT_TRUE(start > 8 && end >= start) << c.what;
        EXPECT_EQ(report.mid(start, end - start), c.drivesSection) << c.what;
    }

    // Many drives: one line each.
    QList<Volume> many;
    // The volumes share one name and differ only in path, so nothing may be merged by name.
    for (int i = 0; i < 300; ++i)
        many << V("disk", qPrintable(QStringLiteral("/mnt/d%1").arg(i)));
    // Added last, so that finding it first proves it was moved past all 300 others.
    many << V("root", "/");
    const QList<std::optional<Drive>> drives = DrivesFrom(many, QStringLiteral("/"));
    ASSERT_EQ(drives.size(), 301);
    // The entries are optional, so the first must be known to hold a drive before it is read.
    ASSERT_TRUE(drives.first());
    EXPECT_EQ(drives.first()->path, QStringLiteral("/"));
    Facts f = Sample();
    f.drives = drives;
    EXPECT_EQ(Report(f).count(QStringLiteral("/mnt/d")), 300);
}
