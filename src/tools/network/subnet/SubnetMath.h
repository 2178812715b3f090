#pragma once
// Address logic of the IP / Subnet Calculator: parsing, mask arithmetic,
// text forms, special-purpose blocks, the network description and subnet
// division. Stateless; QtCore only. Addresses are byte lists, most
// significant first: 4 values for IPv4, 16 for IPv6, empty for "no address".
#include <QList>
#include <QString>
#include <QStringList>

namespace SubnetMath {

using Bytes = QList<qint64>;

Bytes ParseAddress(const QString& text);
Bytes ParseV4(const QString& text);
Bytes ParseV6(const QString& text);
// True with bytes (as typed, host bits kept) and prefix filled; false with
// one sentence for the user in message.
bool ParseNetwork(const QString& text, Bytes& bytes, qint64& prefix, QString& message);
// Leading one bits, or -1 when the ones are not one run at the front.
qint64 PrefixFromMask(const Bytes& mask);

Bytes MaskBytes(qint64 size, qint64 prefix);
Bytes CopyBytes(const Bytes& bytes);
Bytes InvertBytes(const Bytes& bytes);
Bytes AndBytes(const Bytes& a, const Bytes& b);
Bytes OrBytes(const Bytes& a, const Bytes& b);
Bytes PlusOne(const Bytes& bytes);
Bytes MinusOne(const Bytes& bytes);
bool Matches(const Bytes& a, const Bytes& b, qint64 prefix);
bool NetworkContains(const Bytes& network, qint64 prefix, const Bytes& address);

QString FormatAddress(const Bytes& bytes);
QString FormatV6(const Bytes& bytes);
QString ExpandV6(const Bytes& bytes);
QString BinaryText(const Bytes& bytes);
// Exact decimal 2^n with "," every three digits; "1" for n <= 0.
QString PowerOfTwo(qint64 n);
QString ReverseDns(const Bytes& bytes);

bool InBlock(const Bytes& address, const QString& block, qint64 prefix);
QString AddressType(const Bytes& address);

// Rows "label TAB value TAB binary": 12 for IPv4, 9 for IPv6.
QStringList Describe(const Bytes& address, qint64 prefix);
// Rows "number TAB subnet TAB range TAB broadcast", at most cap of them;
// total receives the exact number of subnets. Needs prefix < newPrefix <= width.
QStringList Subnets(const Bytes& address, qint64 prefix, qint64 newPrefix, qint64 cap, QString& total);

} // namespace SubnetMath
