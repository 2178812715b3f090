/*
 * Decides when to ask the feed for a newer version and what becomes of the answer. CheckAtLaunch
 * and CheckNow both go through Start, which creates a checker that calls Finished when it is done;
 * from there the result goes to the offer function, to ShowInfo or nowhere. Launch checks stay
 * silent unless there is a release to offer, while a requested check also reports failure and
 * being up to date. mChecker and mUserInitiated describe the single check in progress.
 */
#include "about/UpdateManager.h"
#include "about/FeedChecker.h"
#include "app/App.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include <QDateTime>
#include <QPointer>

namespace UpdateManager {
namespace {

const QString kEnabledKey = QStringLiteral("updateCheckEnabled");
const QString kLastCheckKey = QStringLiteral("updateLastCheck");
const QString kSkipKey = QStringLiteral("updateSkipVersion");
const QString kFeedKey = QStringLiteral("updateFeedURL");

QPointer<ReleaseFeed::Checker> mChecker;
bool mUserInitiated = false;
OfferFunction gOffer;
std::function<qint64()> gClock;
std::function<void(ReleaseFeed::Checker&)> gCheckerSetup;

qint64 Now()
{
    return gClock ? gClock() : QDateTime::currentSecsSinceEpoch();
}

} // namespace

bool AutoCheckEnabled()
{
    return Settings::GetInteger(kEnabledKey, 1) == 1;
}

void SetAutoCheckEnabled(bool enabled)
{
    Settings::SetInteger(kEnabledKey, enabled ? 1 : 0);
    Settings::Save();
}

// With last at 1000000, a launch at 1086399 is 86399 seconds later and not yet due; at 1086400 it
// is.
bool LaunchCheckDue(bool enabled, qint64 last, qint64 now)
{
    if (!enabled)
        return false;
    // A clock before the stored time waits until a day after it.
    return now - last >= CheckInterval;
}

void CheckAtLaunch()
{
    if (LaunchCheckDue(AutoCheckEnabled(), Settings::GetInteger(kLastCheckKey, 0), Now()))
        Start(false);
}

void CheckNow()
{
    Start(true);
}

QString CurrentVersion()
{
    return QString::number(App::MajorVersion) + QLatin1Char('.') + QString::number(App::MinorVersion) + QLatin1Char('.')
           + QString::number(App::BugVersion);
}

QString FeedURL()
{
    // A stored address is used as it is, even when empty.
    return Settings::GetString(kFeedKey, QString::fromLatin1(BuiltInFeedURL));
}

// Only one version is remembered, and a new one replaces it. Finished compares it as exact text,
// so skipping "1.2" does not cover "1.2.0".
void SkipVersion(const QString& version)
{
    Settings::SetString(kSkipKey, version);
    Settings::Save();
}

bool IsChecking()
{
    return mChecker != nullptr;
}

void Start(bool userInitiated)
{
    if (mChecker)
        return;
    mUserInitiated = userInitiated;
    auto* checker = new ReleaseFeed::Checker(FeedURL(), CurrentVersion(), QString::fromLatin1(ProductCode));
    if (gCheckerSetup)
        gCheckerSetup(*checker);
    // Set before the request starts: Finished clears mChecker, so assigning it after a callback
    // that came at once would leave a finished checker marked as running.
    mChecker = checker;
    checker->Start([](ReleaseFeed::Checker& done) { Finished(done); });
}

QString RetryExplanation(const QString& failure)
{
    QString text = failure.trimmed();
    static const QString kEnds = QStringLiteral(".!?\u2026");
    if (!text.isEmpty() && !kEnds.contains(text.back()))
        text += QLatin1Char('.');
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    return text + QStringLiteral("Please check your internet connection and try again.");
}

void Finished(ReleaseFeed::Checker& checker)
{
    // Copied because a new Start becomes possible once mChecker is cleared, and it would overwrite
    // the flag.
    const bool userInitiated = mUserInitiated;
    if (mChecker == &checker)
        mChecker = nullptr;
    // The checker is still inside its request's event; free it afterwards.
    checker.deleteLater();

    if (checker.Result == ReleaseFeed::Checker::Failed) {
        // A connection hint does not help with an address that is refused.
        const bool refused = checker.ErrorMessage == ReleaseFeed::Messages::InsecureFeed();
        if (userInitiated)
            ShowInfo(QStringLiteral("Gearloft could not check for updates."),
                     refused ? checker.ErrorMessage
                             : RetryExplanation(checker.ErrorMessage));
        return;
    }

    // A failed check has returned by now, so it leaves the stored time alone and does not delay
    // the next launch check. A requested check that succeeds does delay it, by a day.
    Settings::SetInteger(kLastCheckKey, Now());
    Settings::Save();

    if (checker.Result == ReleaseFeed::Checker::UpToDate) {
        if (userInitiated)
            ShowInfo(QStringLiteral("Gearloft is up to date."),
                     QStringLiteral("You have version ") + CurrentVersion() + QStringLiteral(", which is the latest version."));
        return;
    }

    // This copy shares ownership, so the release can outlive the checker, which is already due for
    // deletion.
    const std::shared_ptr<const ReleaseFeed::Release> release = checker.Release;
    if (!release)
        return;
    // A skipped version is held back only at launch; a requested check offers it again.
    if (!userInitiated && Settings::GetString(kSkipKey, QString()) == release->Version)
        return;
    if (gOffer)
        gOffer(release, CurrentVersion());
}

void ShowInfo(const QString& message, const QString& explanation)
{
    Dialogs::Service().ShowMessage(message, explanation);
}

void SetOfferFunction(OfferFunction offer)
{
    gOffer = std::move(offer);
}

void SetClockForTesting(std::function<qint64()> clock)
{
    gClock = std::move(clock);
}

void SetCheckerSetupForTesting(std::function<void(ReleaseFeed::Checker&)> setup)
{
    gCheckerSetup = std::move(setup);
}

void ResetForTesting()
{
    if (ReleaseFeed::Checker* checker = mChecker) {
        // Cleared first, so nothing reached from Cancel finds a check in progress. The installed
        // offer, clock and setup functions stay in place.
        mChecker = nullptr;
        checker->Cancel();
        checker->deleteLater();
    }
    mUserInitiated = false;
}

} // namespace UpdateManager
