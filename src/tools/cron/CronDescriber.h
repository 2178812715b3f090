#pragma once
// One plain-English sentence for a parsed cron schedule. Pure functions.
#include <QList>
#include <QString>
#include <QStringList>

class CronField;
class CronSchedule;

namespace CronDescriber {

QString AndList(const QStringList& items);
bool Contiguous(const QList<qint64>& values);
QString EveryN(qint64 n, const QString& unit);
QString OrdinalWord(qint64 n);
QString Pad2(qint64 n);

QString TimePhrase(const CronSchedule& schedule, bool& dailyImplied);
QString SecondsPhrase(const CronSchedule& schedule);
QString MinuteListPhrase(const CronField& field, const QString& unit);
QString HourSpan(const CronField& hours);

QStringList DayNames();
QString DomPhrase(const CronField& dom);
QString DowPhrase(const CronField& dow);
QString DayPhrase(const CronSchedule& schedule);

QStringList MonthNames();
QString MonthPhrase(const CronSchedule& schedule);
QString YearPhrase(const CronSchedule& schedule);

QString Describe(const CronSchedule& schedule);

// Repeated Quartz specials are worded this many times, then counted.
constexpr int kMaxSpecialClauses = 16;

} // namespace CronDescriber
