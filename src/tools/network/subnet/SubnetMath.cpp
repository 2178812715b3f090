/*
 * Parses addresses and networks into lists of byte values, computes on them, and formats the
 * results as text and tab-separated rows. ParseNetwork splits off the prefix or netmask and hands
 * the address to ParseAddress, which picks ParseV4 or ParseV6. Describe and Subnets take that
 * address and prefix, build masks with MaskBytes and combine them byte by byte into the first and
 * last address of a block. Nothing is kept between calls, and the list size alone tells the two
 * families apart. The arithmetic expects values from 0 to 255 and, where two lists meet, equal
 * sizes.
 */
#include "tools/network/subnet/SubnetMath.h"

#include <QLocale>
#include <algorithm>
#include <limits>

namespace SubnetMath {

namespace {

// QChar::isDigit would also accept digits of other scripts, which the parsers' subtraction of '0'
// cannot convert.
bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads the 16-bit group i, high byte first: 0x20 and 0x01 give 32 * 256 + 1 = 8193, which is
// 0x2001. Needs 16 bytes when i runs to 7.
int Group(const Bytes& bytes, int i)
{
    return static_cast<int>(bytes[2 * i] * 256 + bytes[2 * i + 1]);
}

QString Join(const Bytes& bytes, const QString& separator)
{
    QStringList parts;
    for (qint64 b : bytes)
        parts.append(QString::number(b));
    return parts.join(separator);
}

// "#,##0" with "," whatever the locale.
QString Grouped(qint64 value)
{
    QString digits = QString::number(value);
    // Works from the right so that an insert does not shift the positions still to come: 16777214
    // gets a comma at 5, then at 2, giving 16,777,214. Stopping above 0 avoids a leading comma on
    // three-digit numbers.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

QString Row(const QString& a, const QString& b, const QString& c)
{
    return a + QLatin1Char('\t') + b + QLatin1Char('\t') + c;
}

} // namespace

Bytes ParseAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A colon decides the family before any dot is considered, so an IPv6 address with a dotted
    // IPv4 tail reaches ParseV6.
    return t.contains(QLatin1Char(':')) ? ParseV6(t) : ParseV4(t);
}

Bytes ParseV4(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('.'));
    if (pieces.size() != 4)
        return {};
    Bytes out;
    for (const QString& piece : pieces) {
        // At most three characters keeps value at 999 or less, so it cannot overflow before the
        // range test. Leading zeros are read as decimal: "010" is 10, not octal 8.
        if (piece.isEmpty() || piece.size() > 3)
            return {};
        qint64 value = 0;
        for (QChar c : piece) {
            if (!IsAsciiDigit(c))
                return {};
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return {};
        out.append(value);
    }
    return out;
}

// Reduces each accepted spelling to exactly eight hex groups, then writes each group as two bytes.
// Failure at any step returns an empty list.
Bytes ParseV6(const QString& input)
{
    QString text = input.toLower();
    // An address with a zone suffix, such as fe80::1%eth0, is refused.
    if (text.contains(QLatin1Char('%')))
        return {};
    if (text.contains(QLatin1Char('.'))) {
        QStringList pieces = text.split(QLatin1Char(':'));
        const Bytes v4 = ParseV4(pieces.last());
        if (v4.isEmpty())
            return {};
        pieces.removeLast();
        pieces.append(QString::number(v4[0] * 256 + v4[1], 16));
        pieces.append(QString::number(v4[2] * 256 + v4[3], 16));
        text = pieces.join(QLatin1Char(':'));
    }
    const QStringList halves = text.split(QStringLiteral("::"));
    // A second "::" would make it ambiguous how many zero groups each one stands for.
    if (halves.size() > 2)
        return {};
    QStringList groups;
    if (halves.size() == 2) {
        const QStringList head = halves[0].isEmpty() ? QStringList() : halves[0].split(QLatin1Char(':'));
        const QStringList tail = halves[1].isEmpty() ? QStringList() : halves[1].split(QLatin1Char(':'));
        // At most 7 written groups leaves "::" at least one group to stand for. In 2001:db8::1 the
        // head has 2 and the tail 1, so five zeros are filled in. The loop bound uses head and
        // tail, which do not grow while groups does.
        if (head.size() + tail.size() > 7)
            return {};
        groups = head;
        for (qsizetype i = 0; i < 8 - head.size() - tail.size(); ++i)
            groups.append(QStringLiteral("0"));
        groups += tail;
    } else {
        groups = text.split(QLatin1Char(':'));
    }
    if (groups.size() != 8)
        return {};
    Bytes out;
    for (const QString& g : groups) {
        // An empty group comes from a stray colon: 1:::2 splits into "1" and ":2", whose tail
        // starts with an empty piece.
        if (g.isEmpty() || g.size() > 4)
            return {};
        int value = 0;
        for (QChar c : g) {
            const int h = HexValue(c);
            if (h < 0)
                return {};
            value = value * 16 + h;
        }
        out.append(value / 256);
        out.append(value % 256);
    }
    return out;
}

// Accepts an address alone, or followed by a slash or a space and then a prefix length or netmask.
// On false, bytes and prefix may already hold values from the part that did parse, so callers
// should use only message.
bool ParseNetwork(const QString& input, Bytes& bytes, qint64& prefix, QString& message)
{
    bytes.clear();
    QString text = input.trimmed();
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    QString addressPart;
    QString prefixPart;
    if (slash >= 0) {
        addressPart = text.left(slash).trimmed();
        prefixPart = text.mid(slash + 1).trimmed();
    } else if (space >= 0) {
        addressPart = text.left(space).trimmed();
        prefixPart = text.mid(space + 1).trimmed();
    } else {
        addressPart = text;
    }
    const Bytes address = ParseAddress(addressPart);
    if (address.isEmpty()) {
        message = QStringLiteral("That is not a valid IPv4 or IPv6 address.");
        return false;
    }
    bytes += address;
    const qint64 width = 8 * bytes.size();
    // No prefix, or nothing after the slash, means a single address: /32 or /128.
    if (prefixPart.isEmpty()) {
        prefix = width;
        return true;
    }
    if (prefixPart.contains(QLatin1Char('.'))) {
        const Bytes mask = ParseV4(prefixPart);
        if (bytes.size() != 4 || mask.isEmpty()) {
            message = QStringLiteral("That is not a valid netmask.");
            return false;
        }
        qint64 p = PrefixFromMask(mask);
        if (p < 0)
            p = PrefixFromMask(InvertBytes(mask));
        if (p < 0) {
            message = QStringLiteral("That netmask is not a continuous run of 1 bits.");
            return false;
        }
        prefix = p;
        return true;
    }
    // Digits only; a value too large for 64 bits saturates and fails the range test.
    qint64 value = 0;
    for (QChar c : prefixPart) {
        if (!IsAsciiDigit(c)) {
            message = QStringLiteral("The prefix length must be a number from 0 to %1.").arg(width);
            return false;
        }
        const int d = c.unicode() - '0';
        // Compared before multiplying, because signed overflow is undefined. Once value is at the
        // maximum, each further digit keeps it there.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            value = std::numeric_limits<qint64>::max();
        else
            value = value * 10 + d;
    }
    prefix = value;
    if (value > width) {
        message = QStringLiteral("The prefix length must be from 0 to %1.").arg(width);
        return false;
    }
    return true;
}

qint64 PrefixFromMask(const Bytes& mask)
{
    qint64 count = 0;
    bool zeroSeen = false;
    for (qint64 b : mask) {
        for (int bit = 7; bit >= 0; --bit) {
            if ((b >> bit) & 1) {
                if (zeroSeen)
                    return -1;
                ++count;
            } else {
                zeroSeen = true;
            }
        }
    }
    return count;
}

Bytes MaskBytes(qint64 size, qint64 prefix)
{
    Bytes out;
    out.reserve(qMax<qint64>(0, size));
    for (qint64 i = 0; i < size; ++i) {
        // k is how many prefix bits fall into byte i. For /26 the four bytes get 8, 8, 8 and 2,
        // and the last becomes (255 << 6) & 255 = 192.
        const qint64 k = std::clamp<qint64>(prefix - 8 * i, 0, 8);
        out.append((255 << (8 - k)) & 255);
    }
    return out;
}

Bytes CopyBytes(const Bytes& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

Bytes InvertBytes(const Bytes& bytes)
{
    Bytes out;
    out.reserve(bytes.size());
    for (qint64 b : bytes)
        out.append(255 - b);
    return out;
}

Bytes AndBytes(const Bytes& a, const Bytes& b)
{
    Bytes out;
    out.reserve(a.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        out.append(a[i] & b[i]);
    return out;
}

Bytes OrBytes(const Bytes& a, const Bytes& b)
{
    Bytes out;
    out.reserve(a.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        out.append(a[i] | b[i]);
    return out;
}

Bytes PlusOne(const Bytes& bytes)
{
    Bytes out = CopyBytes(bytes);
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] >= 255) {
            out[i] = 0;
        } else {
            out[i] += 1;
            return out;
        }
    }
    return out;
}

Bytes MinusOne(const Bytes& bytes)
{
    Bytes out = CopyBytes(bytes);
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] <= 0) {
            out[i] = 255;
        } else {
            out[i] -= 1;
            return out;
        }
    }
    return out;
}

// Compares only the first prefix bits, so host bits in either address make no difference, and
// prefix 0 matches everything. Both lists must have the same size; NetworkContains and InBlock
// check that before calling.
bool Matches(const Bytes& a, const Bytes& b, qint64 prefix)
{
    const Bytes mask = MaskBytes(a.size(), prefix);
    for (qsizetype i = 0; i < a.size(); ++i) {
        if ((a[i] & mask[i]) != (b[i] & mask[i]))
            return false;
    }
    return true;
}

bool NetworkContains(const Bytes& network, qint64 prefix, const Bytes& address)
{
    if (network.size() != address.size())
        return false;
    return Matches(network, address, prefix);
}

QString FormatAddress(const Bytes& bytes)
{
    if (bytes.size() == 4)
        return Join(bytes, QStringLiteral("."));
    return FormatV6(bytes);
}

QString FormatV6(const Bytes& bytes)
{
    int groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = Group(bytes, i);
    int bestLength = 0;
    int bestStart = -1;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int end = i;
        while (end < 8 && groups[end] == 0)
            ++end;
        // The strict comparison keeps the first of equally long runs: 2001:db8:0:0:1:0:0:1 is
        // written 2001:db8::1:0:0:1.
        if (end - i > bestLength) {
            bestLength = end - i;
            bestStart = i;
        }
        i = end;
    }
    // A single zero group is written as "0"; only two or more are shortened.
    if (bestLength < 2)
        bestStart = -1;
    QString out;
    for (int i = 0; i < 8;) {
        if (i == bestStart) {
            out += QStringLiteral("::");
            i += bestLength;
            continue;
        }
        out += QString::number(groups[i], 16);
        ++i;
        // No colon goes in front of the shortened run, because "::" brings its own on both sides.
        if (i < 8 && i != bestStart)
            out += QLatin1Char(':');
    }
    return out;
}

QString ExpandV6(const Bytes& bytes)
{
    QStringList parts;
    for (int i = 0; i < 8; ++i)
        parts.append(QString::number(Group(bytes, i), 16).rightJustified(4, QLatin1Char('0')));
    return parts.join(QLatin1Char(':'));
}

QString BinaryText(const Bytes& bytes)
{
    QStringList parts;
    for (qint64 b : bytes)
        parts.append(QString::number(b, 2).rightJustified(8, QLatin1Char('0')));
    return parts.join(QLatin1Char('.'));
}

QString PowerOfTwo(qint64 n)
{
    // Doubles a list of decimal digits n times, since values up to 2^128 do not fit in 64 bits.
    // From 16, stored as 6, 1, the 6 gives 12, so 2 stays and 1 carries; then 1 * 2 + 1 = 3, which
    // reads 32.
    QList<int> digits{1}; // least significant first
    for (qint64 step = 0; step < n; ++step) {
        int carry = 0;
        for (int& d : digits) {
            const int v = d * 2 + carry;
            d = v % 10;
            carry = v / 10;
        }
        if (carry > 0)
            digits.append(carry);
    }
    QString out;
    out.reserve(digits.size() * 4 / 3 + 1);
    for (qsizetype k = digits.size() - 1; k >= 0; --k) {
        out += QLatin1Char(static_cast<char>('0' + digits[k]));
        // k digits are still to be written, so a comma goes wherever that number is a multiple of
        // three.
        if (k > 0 && k % 3 == 0)
            out += QLatin1Char(',');
    }
    return out;
}

QString ReverseDns(const Bytes& bytes)
{
    if (bytes.size() == 4) {
        return QString::number(bytes[3]) + QLatin1Char('.') + QString::number(bytes[2]) + QLatin1Char('.')
            + QString::number(bytes[1]) + QLatin1Char('.') + QString::number(bytes[0]) + QStringLiteral(".in-addr.arpa");
    }
    QStringList labels;
    // IPv6 uses one label per hex digit, lowest first, so each byte gives its low half before its
    // high half: a last byte of 0x1a starts the name with "a.1".
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        labels.append(QString::number(bytes[i] & 15, 16));
        labels.append(QString::number((bytes[i] >> 4) & 15, 16));
    }
    return labels.join(QLatin1Char('.')) + QStringLiteral(".ip6.arpa");
}

bool InBlock(const Bytes& address, const QString& block, qint64 prefix)
{
    const Bytes b = ParseAddress(block);
    // Also covers a block of the other family, whose list has a different size.
    if (b.size() != address.size())
        return false;
    return Matches(address, b, prefix);
}

QString AddressType(const Bytes& address)
{
    struct Block { const char* text; qint64 prefix; const char* label; };
    static const Block v4[] = {
        {"255.255.255.255", 32, "Limited broadcast"},
        {"0.0.0.0", 8, "This network (0.0.0.0/8)"},
        {"10.0.0.0", 8, "Private (RFC 1918)"},
        {"100.64.0.0", 10, "Shared address space / carrier-grade NAT (RFC 6598)"},
        {"127.0.0.0", 8, "Loopback"},
        {"169.254.0.0", 16, "Link-local (APIPA)"},
        {"172.16.0.0", 12, "Private (RFC 1918)"},
        {"192.0.0.0", 24, "IETF protocol assignments"},
        {"192.0.2.0", 24, "Documentation (TEST-NET-1)"},
        {"192.168.0.0", 16, "Private (RFC 1918)"},
        {"198.18.0.0", 15, "Benchmarking (RFC 2544)"},
        {"198.51.100.0", 24, "Documentation (TEST-NET-2)"},
        {"203.0.113.0", 24, "Documentation (TEST-NET-3)"},
        {"224.0.0.0", 4, "Multicast"},
        {"240.0.0.0", 4, "Reserved"},
    };
    // Order matters here too: 2001:db8::/32 lies inside 2000::/3 and must come first.
    static const Block v6[] = {
        {"::", 128, "Unspecified"},
        {"::1", 128, "Loopback"},
        {"::ffff:0:0", 96, "IPv4-mapped"},
        {"64:ff9b::", 96, "IPv4/IPv6 translation (NAT64)"},
        {"2001:db8::", 32, "Documentation"},
        {"fe80::", 10, "Link-local"},
        {"fc00::", 7, "Unique local (private)"},
        {"ff00::", 8, "Multicast"},
        {"2000::", 3, "Global unicast"},
    };
    if (address.size() == 4) {
        for (const Block& b : v4) {
            if (InBlock(address, QString::fromLatin1(b.text), b.prefix))
                return QString::fromLatin1(b.label);
        }
        return QStringLiteral("Public");
    }
    for (const Block& b : v6) {
        if (InBlock(address, QString::fromLatin1(b.text), b.prefix))
            return QString::fromLatin1(b.label);
    }
    return QStringLiteral("Reserved");
}

QStringList Describe(const Bytes& address, qint64 prefix)
{
    const qint64 n = address.size();
    const Bytes mask = MaskBytes(n, prefix);
    const Bytes wildcard = InvertBytes(mask);
    const Bytes network = AndBytes(address, mask);
    const Bytes last = OrBytes(network, wildcard);
    const qint64 hostBits = 8 * n - prefix;
    const QString cidr = FormatAddress(network) + QLatin1Char('/') + QString::number(prefix);
    QStringList rows;
    if (n == 4) {
        Bytes firstHost = network;
        Bytes lastHost = last;
        QString count;
        // Up to /30 the first and last addresses are the network and broadcast addresses and are
        // not usable: a /26 has 64 - 2 = 62 hosts, from .129 to .190 in the example above. At /31
        // and /32 each address counts as usable, so firstHost and lastHost keep the block's ends.
        if (prefix <= 30) {
            firstHost = PlusOne(network);
            lastHost = MinusOne(last);
            // The shift is done in 64 bits because /0 has 32 host bits, giving 4,294,967,294.
            count = Grouped((qint64(1) << hostBits) - 2);
        } else if (prefix == 31) {
            count = QStringLiteral("2 (point-to-point link, RFC 3021)");
        } else {
            count = QStringLiteral("1");
        }
        auto addressRow = [&](const char* label, const Bytes& b) {
            rows.append(Row(QString::fromLatin1(label), FormatAddress(b), BinaryText(b)));
        };
        addressRow("Address", address);
        rows.append(Row(QStringLiteral("Network (CIDR)"), cidr, {}));
        addressRow("Netmask", mask);
        addressRow("Wildcard mask", wildcard);
        addressRow("Network address", network);
        addressRow(prefix <= 30 ? "Broadcast address" : "Last address", last);
        addressRow("First usable host", firstHost);
        addressRow("Last usable host", lastHost);
        rows.append(Row(QStringLiteral("Usable hosts"), count, {}));
        rows.append(Row(QStringLiteral("Total addresses"), PowerOfTwo(hostBits), {}));
        rows.append(Row(QStringLiteral("Type"), AddressType(address), {}));
        rows.append(Row(QStringLiteral("Reverse DNS"), ReverseDns(address), {}));
        return rows;
    }
    rows.append(Row(QStringLiteral("Address"), FormatAddress(address), {}));
    rows.append(Row(QStringLiteral("Expanded"), ExpandV6(address), {}));
    rows.append(Row(QStringLiteral("Network (CIDR)"), cidr, {}));
    rows.append(Row(QStringLiteral("Prefix length"),
                    QStringLiteral("/%1 (%2 host bits)").arg(prefix).arg(hostBits), {}));
    rows.append(Row(QStringLiteral("First address"), FormatAddress(network), {}));
    rows.append(Row(QStringLiteral("Last address"), FormatAddress(last), {}));
    // Kept as exact decimal text, since hostBits can reach 128 here.
    rows.append(Row(QStringLiteral("Total addresses"), PowerOfTwo(hostBits), {}));
    rows.append(Row(QStringLiteral("Type"), AddressType(address), {}));
    rows.append(Row(QStringLiteral("Reverse DNS"), ReverseDns(address), {}));
    return rows;
}

// Numbers the subnets from 0 and writes each number into the k bits between the old and the new
// prefix, so any row is computed without stepping through the ones before it.
QStringList Subnets(const Bytes& address, qint64 prefix, qint64 newPrefix, qint64 cap, QString& total)
{
    const qint64 k = newPrefix - prefix;
    total = PowerOfTwo(k);
    qint64 rowsToList = cap;
    // Testing k first keeps the shift in range, as k can reach 128. From k = 20 on the list is
    // simply cap rows long, which relies on cap being at most 2^20.
    if (k < 20 && (qint64(1) << k) < cap)
        rowsToList = qint64(1) << k;
    const qint64 n = address.size();
    const bool v4 = n == 4;
    const Bytes network = AndBytes(address, MaskBytes(n, prefix));
    const Bytes wildcard = InvertBytes(MaskBytes(n, newPrefix));
    const QString suffix = QLatin1Char('/') + QString::number(newPrefix);
    QStringList rows;
    rows.reserve(qMax<qint64>(0, rowsToList));
    for (qint64 i = 0; i < rowsToList; ++i) {
        Bytes subnet = CopyBytes(network);
        for (qint64 j = 0; j < k; ++j) {
            const qint64 bitNumber = k - 1 - j;
            // Shifting a 64-bit value by 64 or more is undefined, and a row number under the cap
            // has no bits that high, so those positions stay 0.
            if (bitNumber >= 62 || ((i >> bitNumber) & 1) == 0)
                continue;
            const qint64 position = prefix + j;
            subnet[position / 8] |= qint64(1) << (7 - position % 8);
        }
        const Bytes last = OrBytes(subnet, wildcard);
        // For IPv6, /31 and /32 the range spans the whole subnet and the broadcast cell stays
        // empty, though its tab is still written.
        const bool hostsInside = v4 && newPrefix <= 30;
        const QString first = FormatAddress(hostsInside ? PlusOne(subnet) : subnet);
        const QString lastHost = FormatAddress(hostsInside ? MinusOne(last) : last);
        QString range = first;
        // A subnet of one address, such as a /32, shows it once instead of as a range.
        if (lastHost != first)
            range += QStringLiteral(" - ") + lastHost;
        rows.append(QString::number(i + 1) + QLatin1Char('\t') + FormatAddress(subnet) + suffix + QLatin1Char('\t') + range
                    + QLatin1Char('\t') + (hostsInside ? FormatAddress(last) : QString()));
    }
    return rows;
}

} // namespace SubnetMath
