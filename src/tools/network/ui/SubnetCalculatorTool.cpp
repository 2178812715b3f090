/*
 * Registers the subnet calculator's name, category, description and search words, scores how well
 * a text fits it, and creates its view. Detect accepts a text only if SubnetMath can parse it as a
 * network.
 */
#include "tools/network/ui/SubnetCalculatorTool.h"
#include "tools/network/subnet/SubnetMath.h"
#include "tools/network/ui/SubnetCalculatorUI.h"

SubnetCalculatorTool::SubnetCalculatorTool()
    : ToolBase(QStringLiteral("IP / Subnet Calculator"),
               QStringLiteral("Network"),
               QStringLiteral("Work out the network, broadcast, host range and mask for an IPv4 or IPv6 CIDR block, and split it into subnets"),
               QStringLiteral("ip subnet cidr netmask mask wildcard network broadcast host range ipv4 ipv6 vlsm prefix"),
               QStringLiteral("IP"))
{
}

qint64 SubnetCalculatorTool::Detect(const QString& text)
{
    // The view trims without copying; a string is made only for a text that passes the cheap
    // checks.
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty() || t.size() > 60 || t.contains(u'\n') || t.contains(u'\r'))
        return 0;
    SubnetMath::Bytes bytes;
    qint64 prefix = 0;
    QString message;
    if (!SubnetMath::ParseNetwork(t.toString(), bytes, prefix, message))
        return 0;
    return t.contains(u'/') ? 70 : 40;
}

ToolView* SubnetCalculatorTool::CreateView()
{
    return new SubnetCalculatorUI();
}
