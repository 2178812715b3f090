#include "tools/network/SubnetCalculatorTool.h"

SubnetCalculatorTool::SubnetCalculatorTool()
    : ToolBase(QStringLiteral("IP / Subnet Calculator"),
               QStringLiteral("Network"),
               QStringLiteral("Work out the network, broadcast, host range and mask for an IPv4 or IPv6 CIDR block, and split it into subnets"),
               QStringLiteral("ip subnet cidr netmask mask wildcard network broadcast host range ipv4 ipv6 vlsm prefix"),
               QStringLiteral("IP"))
{
}

qint64 SubnetCalculatorTool::Detect(const QString&)
{
    // 70 or 40 for a short one-line text that SubnetMath::ParseNetwork
    // accepts, once the subnet engine exists.
    return 0;
}
