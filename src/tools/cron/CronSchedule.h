#pragma once
// A parsed cron expression (standard five fields or Quartz six/seven), its
// parser and its next-run search. QtCore only.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <vector>

class CronField {
public:
    CronField(QString label, qint64 minimum, qint64 maximum);

    QString Label;
    qint64 Minimum = 0;
    qint64 Maximum = 0;
    std::vector<bool> Values; // indexed by value, Maximum + 1 entries
    QString Text;
    bool Star = false;
    bool Any = false;
    bool LastDay = false;
    bool LastWeekday = false;
    qint64 LastOffset = -1;
    QList<qint64> NearestWeekdays;
    QList<qint64> LastDays;
    QList<qint64> NthDays; // weekday x 10 + k

    qint64 Count() const;
    bool HasSpecials() const;
    bool IsAll() const;
    QList<qint64> List() const;
    // True when the values run from start in equal steps of 2 or more to the
    // end of the range.
    bool Steps(qint64& start, qint64& step) const;
};

class CronSchedule {
public:
    enum Dialect { Auto = 0, Standard = 1, QuartzDialect = 2 };

    static CronSchedule Parse(const QString& text, int dialect);

    std::optional<CronField> Second, Minute, Hour, Dom, Mon, Dow, Year;
    QString ErrorMessage;
    bool IsReboot = false;
    bool Quartz = false;
    QString Shortcut;
    bool Valid = false;

    QString Describe() const;
    // The next runs after the present moment (DateTimeUtil's clock) in the zone.
    QList<QDateTime> NextRuns(qint64 count, const QTimeZone& zone) const;
    // The same, counted from a given moment (seconds since 1970).
    QList<QDateTime> NextRunsFrom(double nowSeconds, qint64 count, const QTimeZone& zone) const;

    static constexpr qint64 kIterationCap = 200000;
    static constexpr qint64 kMaxLength = 10000;
    static constexpr qint64 kHorizonYears = 12;

    static int DaysInMonth(qint64 year, qint64 month);
    static int WeekdayOf(qint64 year, qint64 month, qint64 day);
    static int LastWeekdayOfMonth(qint64 year, qint64 month);
    static int NearestWeekday(qint64 year, qint64 month, qint64 day);
    static bool ToNumber(const QString& text, qint64& value);

private:
    struct DayRules;

    bool ParseField(CronField& field, const QString& fieldText, int kind);
    bool ParseItem(CronField& field, const QString& item, int kind);
    bool FieldValue(CronField& field, int kind, const QString& text, qint64& value);
    static bool DayOfWeekValue(const QString& text, qint64& value);
    void SetValue(CronField& field, int kind, qint64 value) const;

    bool FindNext(const DayRules& rules, qint64& year, qint64& month, qint64& day, qint64& hour, qint64& minute,
                  qint64& second, qint64 lastYear) const;
    static void Normalize(qint64& year, qint64& month, qint64& day, qint64& hour, qint64& minute, qint64& second);
    bool YearMatches(qint64 year) const;
    bool DayMatches(const DayRules& rules, qint64 year, qint64 month, qint64 day) const;
    bool QuartzDomMatches(const DayRules& rules, qint64 year, qint64 month, qint64 day) const;
    bool QuartzDowMatches(const DayRules& rules, qint64 year, qint64 month, qint64 day, int weekday) const;
};
