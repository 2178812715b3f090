#pragma once
// Everything the subnet calculator view shows, from its three fields. QtCore
// only; the view copies the result into its controls.
#include <QString>
#include <QStringList>

namespace SubnetCalculatorLogic {

constexpr qint64 RowCap = 256;

struct Result {
    QString status;
    bool statusIsError = false;
    QStringList details;     // "label TAB value TAB binary"
    QString subnetsLabel;
    QStringList subnets;     // "number TAB subnet TAB range TAB broadcast"
    QString contains;
    QString copyText;
    int family = 0;          // 4 or 16 after a successful read, else 0 (widths stay)
};

Result Recalculate(const QString& input, const QString& split, const QString& check);

// Column widths for a family: "150,250,*" and so on.
QString DetailsWidths(int family);
QString SubnetsWidths(int family);

// The first line of received text, trimmed (line endings of any kind).
QString FirstLine(const QString& text);

} // namespace SubnetCalculatorLogic
