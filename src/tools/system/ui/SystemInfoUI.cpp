/*
 * Gathers facts about this computer, mostly through Qt, and shows them as a plain-text report.
 * GatherFacts fills a SystemReport::Facts, SystemReport::Report turns it into text, and Refresh
 * puts that into the info area with the time in the status line. This happens on opening and on
 * the Refresh button; copying takes the text already shown.
 */
#include "tools/system/ui/SystemInfoUI.h"
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>
#include <ctime>

using namespace ToolWidgets;

SystemInfoUI::SystemInfoUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 40));
    mRefreshButton = MakeButton(card, QStringLiteral("RefreshButton"), QStringLiteral("Refresh"));
    mCopyButton = MakeButton(card, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    mInfoArea = MakeOutputArea(this, QStringLiteral("InfoArea"), false);
    mInfoArea->setTabChangesFocus(false);
    Place({
        {mRefreshButton, QRect(12, 12, 80, 20)},
        {mCopyButton, QRect(100, 12, 70, 20)},
        {mInfoArea, QRect(12, 56, 720, 650), Fill},
    });
    AddStatusLine(QRect(12, 714, 720, 20));
    SetTabChain({mRefreshButton, mCopyButton, mInfoArea});

    connect(mRefreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyButton_Pressed(); });
}

void SystemInfoUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    font.setPointSize(13);
    mInfoArea->setFont(font);
    Refresh();
}

void SystemInfoUI::Refresh()
{
    const QString report = SystemReport::Report(GatherFacts());
    mInfoArea->setPlainText(report);
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    SetStatus(QStringLiteral("Updated ") + locale.toString(now.date(), QLocale::LongFormat) + QLatin1Char(' ') +
                  locale.toString(now.time(), QLocale::ShortFormat) + QLatin1Char('.'),
              false);
}

void SystemInfoUI::CopyButton_Pressed()
{
    CopyText(mInfoArea->toPlainText());
    SetStatus(QStringLiteral("Copied to the clipboard."), false);
}

namespace {

// Time since boot in sixtieths of a second, with time spent suspended included, as CLOCK_BOOTTIME
// counts it. For 2 s and 500000000 ns it gives 120 + 30 = 150. The nanoseconds are multiplied
// before dividing, as the division alone would give 0. A failed clock call gives 0.
qint64 BootTicks()
{
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return 0;
    return qint64(ts.tv_sec) * 60 + qint64(ts.tv_nsec) * 60 / 1000000000;
}

// Picks one address for the interface: the first IPv4 entry, else the first entry, else none,
// which leaves ip and mask empty.
SystemReport::Interface InterfaceFacts(const QNetworkInterface& n)
{
    SystemReport::Interface facts;
    facts.name = n.humanReadableName();
    const QList<QNetworkAddressEntry> entries = n.addressEntries();
    // An IPv4 address reads best; an interface with only IPv6 shows that.
    const QNetworkAddressEntry* chosen = nullptr;
    for (const QNetworkAddressEntry& e : entries) {
        if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            chosen = &e;
            break;
        }
    }
    if (!chosen && !entries.isEmpty())
        chosen = &entries.first();
    if (chosen) {
        facts.ip = chosen->ip().toString();
        if (!chosen->netmask().isNull())
            facts.mask = chosen->netmask().toString();
    }
    facts.mac = n.hardwareAddress();
    return facts;
}

} // namespace

SystemReport::Facts SystemInfoUI::GatherFacts()
{
    SystemReport::Facts facts;
    facts.version = QSysInfo::prettyProductName();
    facts.build = QSysInfo::kernelVersion();
    facts.architecture = SystemReport::Architecture(QSysInfo::currentCpuArchitecture());
    facts.cores = QThread::idealThreadCount();
    facts.ticks = BootTicks();
    facts.user = qEnvironmentVariable("USER");
    facts.userName = qEnvironmentVariable("USERNAME");
    facts.home = QDir::toNativeSeparators(QDir::homePath());
    facts.locale = QLocale::system().name();
    // One moment serves both zone calls, so the abbreviation and the offset agree even when
    // daylight saving time is just changing.
    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    facts.zoneAbbreviation = zone.abbreviation(now);
    facts.zoneOffset = zone.offsetFromUtc(now);

    QList<QScreen*> screens = QGuiApplication::screens();
    // Moves the primary screen to the front of the list, so it becomes the first display. Without
    // a primary screen the order stays as Qt gives it.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (QScreen* s : screens)
        facts.displays << SystemReport::Display{s->geometry().width(), s->geometry().height(), s->devicePixelRatio()};

    QList<SystemReport::Volume> volumes;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        volumes << SystemReport::Volume{v.displayName(), QDir::toNativeSeparators(v.rootPath()), v.isValid() && v.isReady(),
                                        v.isReadOnly()};
    // The root path gets the same separator conversion as the volumes' paths, since DrivesFrom
    // looks for the volume mounted there.
    facts.drives = SystemReport::DrivesFrom(volumes, QDir::toNativeSeparators(QStorageInfo::root().rootPath()));

    for (const QNetworkInterface& n : QNetworkInterface::allInterfaces())
        facts.interfaces << InterfaceFacts(n);
    return facts;
}
