#pragma once
// When and how the application asks the release feed for a newer version:
// once a day at launch when allowed, and on request from the Help menu.
#include "about/ReleaseFeed.h"
#include <QString>
#include <functional>
#include <memory>

namespace ReleaseFeed {
class Checker;
}

namespace UpdateManager {

inline constexpr const char* BuiltInFeedURL = "https://gearloft.example.org/gearloft/latest.json";
inline constexpr const char* ProductCode = "QZV";
inline constexpr qint64 CheckInterval = 86400;

bool AutoCheckEnabled();
void SetAutoCheckEnabled(bool enabled);
void CheckAtLaunch();
void CheckNow();
QString CurrentVersion();
QString FeedURL();
void SkipVersion(const QString& version);
void Start(bool userInitiated);
void Finished(ReleaseFeed::Checker& checker);
void ShowInfo(const QString& message, const QString& explanation);
// A failed check's explanation: the failure's own message (a system's
// "Host x not found" has no full stop: it gets one) and the hint to retry.
QString RetryExplanation(const QString& failure);

// Whether the launch check is due: enabled, and at least a day since `last`.
bool LaunchCheckDue(bool enabled, qint64 last, qint64 now);
bool IsChecking();

// Presents a newer release (the update window); installed by the subsystem.
using OfferFunction = std::function<void(std::shared_ptr<const ReleaseFeed::Release> release, const QString& currentVersion)>;
void SetOfferFunction(OfferFunction offer);

// Tests: the clock in whole seconds since 1970 (empty restores the real
// one), a hook run on each new checker, and dropping a running check.
void SetClockForTesting(std::function<qint64()> clock);
void SetCheckerSetupForTesting(std::function<void(ReleaseFeed::Checker&)> setup);
void ResetForTesting();

} // namespace UpdateManager
