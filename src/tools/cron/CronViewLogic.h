#pragma once
// Everything the Cron Parser view shows, worked out without widgets: the
// explanation, the field and run tables, the status line and the copy text.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

class CronField;

namespace CronViewLogic {

// "Paste and Detect" score: 75 for a valid one-line expression with "@", "*"
// or "/", 25 for another valid one, else 0.
qint64 DetectScore(const QString& text);

// "label|expression" rows of the Examples menu.
QStringList Examples();
QString ExampleLabel(const QString& row);
QString ExampleExpression(const QString& row);
// "Local time", "UTC" and thirteen IANA identifiers.
QStringList ZoneRows();
// The zone for a ZoneMenu row; the system zone for row 0, no row, or an
// identifier the platform does not know.
QTimeZone ZoneFor(int rowIndex, const QString& rowText);

QString FieldMeaning(const CronField& field, int kind);
QString FormatWhen(const QDateTime& moment, bool withSeconds);
QString FromNow(double seconds);
QString Pad2(qint64 value);
int RunCount(int segmentIndex);
// The first line of a received text, trimmed.
QString FirstLine(const QString& text, bool* hasLine = nullptr);

struct Result {
    QString explain;
    bool explainIsError = false;
    bool copyEnabled = false;
    QList<QStringList> fieldRows; // Field, Value, Meaning
    QList<QStringList> runRows;   // #, When, From now
    QString status;
    bool statusIsError = false;
    QString copyText;
};

// One recalculation: expression, dialect segment, count segment, zone row.
Result Recalculate(const QString& expression, int dialect, int countSegment, int zoneRow, const QString& zoneText,
                   double nowSeconds);

} // namespace CronViewLogic
