/*
 * Turns the three text fields of the calculator into one Result holding the strings to show.
 * Recalculate parses the network first through SubnetMath and returns early on empty or bad input,
 * so the split and check fields are looked at only once an address and prefix exist. The details,
 * the subnet list and the containment answer then follow independently, and a bad split or check
 * value is reported in its own label without touching status. No state is kept between calls.
 */
#include "tools/network/subnet/SubnetCalculatorLogic.h"
#include "tools/network/subnet/SubnetMath.h"

namespace SubnetCalculatorLogic {

Result Recalculate(const QString& inputText, const QString& splitText, const QString& checkText)
{
    Result r;
    r.subnetsLabel = QStringLiteral("Subnets (enter a prefix length in Split into to list them)");
    const QString input = inputText.trimmed();
    if (input.isEmpty()) {
        r.status = QStringLiteral("Enter an IPv4 or IPv6 address with a prefix, such as 192.168.1.130/26 or 2001:db8::/32.");
        return r;
    }
    SubnetMath::Bytes address;
    qint64 p = 0;
    QString message;
    if (!SubnetMath::ParseNetwork(input, address, p, message)) {
        r.status = message;
        r.statusIsError = true;
        return r;
    }
    // IPv6 is stored as 16, its byte count, not 6; DetailsWidths and SubnetsWidths compare against
    // the same values.
    r.family = address.size() == 4 ? 4 : 16;
    const qint64 max = 8 * address.size();
    const QChar eol = QLatin1Char('\n');
    QString copy;
    for (const QString& row : SubnetMath::Describe(address, p)) {
        r.details.append(row);
        const QStringList cells = row.split(QLatin1Char('\t'));
        copy += cells.value(0) + QStringLiteral(": ") + cells.value(1) + eol;
    }

    QString split = splitText.trimmed();
    split.remove(QLatin1Char('/'));
    if (!split.isEmpty()) {
        bool ok = false;
        const qint64 n = split.toLongLong(&ok);
        // The round trip through QString::number rejects spellings that toLongLong accepts, such
        // as "+28" or "028". For a /26 in IPv4, n may be 27 to 32.
        const bool valid = ok && QString::number(n) == split && n > p && n <= max;
        if (!valid) {
            r.subnetsLabel = p >= max ? QStringLiteral("Subnets: a single address cannot be split.")
                                      : QStringLiteral("Subnets: Split into needs a prefix length from /%1 to /%2.").arg(p + 1).arg(max);
        } else {
            QString total;
            r.subnets = SubnetMath::Subnets(address, p, n, RowCap, total);
            r.subnetsLabel = QStringLiteral("Subnets: ") + total + QStringLiteral(" x /") + QString::number(n);
            // More than 8 extra bits means more than 2^8 = 256 subnets, which is RowCap, so the
            // two numbers must change together.
            if (n - p > 8)
                r.subnetsLabel += QStringLiteral(" (showing the first %1)").arg(RowCap);
            copy += eol + QStringLiteral("Subnets of /") + QString::number(n) + QStringLiteral(" (") + total + QLatin1Char(')') + eol;
            for (const QString& row : r.subnets) {
                const QStringList cells = row.split(QLatin1Char('\t'));
                copy += cells.value(1) + QStringLiteral("  ") + cells.value(2);
                if (!cells.value(3).isEmpty())
                    copy += QStringLiteral("  ") + cells.value(3);
                copy += eol;
            }
        }
    }

    const QString checkTrimmed = checkText.trimmed();
    if (!checkTrimmed.isEmpty()) {
        const SubnetMath::Bytes probe = SubnetMath::ParseAddress(checkTrimmed);
        if (probe.isEmpty())
            r.contains = QStringLiteral("That is not a valid address.");
        else if (probe.size() != address.size())
            r.contains = QStringLiteral("That is a different kind of address (IPv4 or IPv6).");
        else if (SubnetMath::NetworkContains(address, p, probe))
            r.contains = QStringLiteral("Yes, ") + SubnetMath::FormatAddress(probe) + QStringLiteral(" is inside this network.");
        else
            r.contains = QStringLiteral("No, ") + SubnetMath::FormatAddress(probe) + QStringLiteral(" is outside this network.");
    }
    r.copyText = copy;
    return r;
}

QString DetailsWidths(int family)
{
    if (family == 0)
        return QStringLiteral("150,240,*");
    return family == 4 ? QStringLiteral("150,250,*") : QStringLiteral("150,*,0");
}

QString SubnetsWidths(int family)
{
    // Subnets leaves the broadcast cell empty for IPv6, so the fourth column gets width 0.
    return family == 16 ? QStringLiteral("50,230,*,0") : QStringLiteral("50,200,300,*");
}

QString FirstLine(const QString& text)
{
    // Trimming first drops leading blank lines, so the first line with text is the one returned.
    // "\r\n" is replaced before a lone "\r", or one line ending would turn into two.
    QString t = text.trimmed();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace SubnetCalculatorLogic
