/*
 * Checks the arithmetic under the calculator, from text to bytes and back. ParseNetwork turns text
 * into address bytes and a prefix, the mask helpers work on those bytes, and Describe and Subnets
 * build tab-separated rows from them. Addresses are byte lists with the most significant byte
 * first, and their size, 4 or 16, tells IPv4 from IPv6. The small helpers are tested on fixed
 * values, including wraparound and out-of-range prefixes. The last test runs parsing, description
 * and splitting together over a table of expected results.
 */
#include "tools/network/subnet/SubnetMath.h"
#include <QMap>
#include <gtest/gtest.h>

using namespace SubnetMath;

namespace {
// The call's parentheses keep the commas of the braced list together; a bare {1, 2} inside
// EXPECT_EQ would be split into separate macro arguments.
Bytes B(std::initializer_list<qint64> values)
{
    return Bytes(values);
}
// For literals that must be valid. The size check reports a mistyped one by its text. It is EXPECT
// and not ASSERT because ASSERT can only be used in functions returning void.
Bytes V6(const char* text)
{
    const Bytes b = ParseV6(QString::fromLatin1(text));
    EXPECT_EQ(b.size(), 16) << text;
    return b;
}
QString S(const char* text)
{
    return QString::fromUtf8(text);
}
// Describe's rows as label -> value, checking the three-cell shape.
QMap<QString, QString> Values(const QStringList& rows)
{
    QMap<QString, QString> map;
    for (const QString& row : rows) {
        const QStringList cells = row.split(QLatin1Char('\t'));
        EXPECT_EQ(cells.size(), 3) << row.toStdString();
        // value() returns an empty string for a missing cell, so a malformed row shows up as a
        // failed check, not as an index out of range. The map loses the row order, so tests that
        // care about order look at the rows themselves.
        map.insert(cells.value(0), cells.value(1));
    }
    return map;
}
} // namespace

TEST(SubnetMath, ParseAddress)
{
    // An empty list is what the parser returns for text it refuses.
    const Bytes none;
    // Parentheses mean count and value, so this is ten zero bytes; the next line appends the other
    // six to make 16.
    Bytes mapped(10, 0);
    mapped << 255 << 255 << 192 << 0 << 2 << 1;
    Bytes compat(12, 0);
    compat << 192 << 0 << 2 << 1;
    Bytes loop(15, 0);
    loop << 1;
    // Braces list the bytes themselves: 32, 1, 13, 184 is 20 01 0d b8 in hex. Eleven zeros and a 1
    // complete 2001:db8::1.
    Bytes doc{32, 1, 13, 184};
    doc += Bytes(11, 0);
    doc << 1;
    // Spaces and tabs are trimmed at the ends but refused inside. An octet may have leading zeros
    // up to three digits, is read as decimal, and takes ASCII digits only. "::" must stand for at
    // least one group, so it is accepted after seven groups but not when eight are already
    // written. A dotted IPv4 tail takes the place of two groups: six groups before it fit, seven
    // don't.
    const struct { const char* text; Bytes bytes; } cases[] = {
        {"192.168.1.130", B({192, 168, 1, 130})}, {" \t10.0.0.1\t ", B({10, 0, 0, 1})}, {"", none}, {"   ", none},
        {"1.2.3", none}, {"1.2.3.4.5", none}, {"1..2.3", none}, {"256.1.1.1", none}, {"1.2.3.-4", none},
        {"1. 2.3.4", none}, {"01.02.03.004", B({1, 2, 3, 4})}, {"0001.2.3.4", none}, {"1.2.3.4:80", none},
        {"\u0661.2.3.4", none}, {"0x1.2.3.4", none},
        {"::", Bytes(16, 0)}, {"::1", loop}, {"2001:DB8::1", doc}, {"2001:db8::1", doc},
        {"1:2:3:4:5:6:7:8", B({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8})},
        {"1:2:3:4:5:6:7::", B({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0})},
        {"1:2:3:4:5:6:7::8", none}, {"1::2::3", none}, {"1:2:3:4:5:6:7", none}, {"1:2:3:4:5:6:7:8:9", none},
        {":1:2:3:4:5:6:7", none}, {"1:::2", none}, {"12345::1", none}, {"fe80::1%eth0", none},
        {"[2001:db8::1]", none}, {"::ffff:192.0.2.1", mapped}, {"::192.0.2.1", compat},
        {"1:2:3:4:5:6:192.0.2.1", B({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 192, 0, 2, 1})},
        {"1:2:3:4:5:6:7:192.0.2.1", none}, {"::ffff:192.0.2", none}, {"1.2.3.4::", none}, {"g::1", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAddress(S(c.text)), c.bytes) << c.text;
}

TEST(SubnetMath, ParseNetwork)
{
    const QString notAddress = S("That is not a valid IPv4 or IPv6 address.");
    const QString notMask = S("That is not a valid netmask.");
    const QString notRun = S("That netmask is not a continuous run of 1 bits.");
    const QString number32 = S("The prefix length must be a number from 0 to 32.");
    const QString range32 = S("The prefix length must be from 0 to 32.");
    const struct { const char* text; bool ok; qint64 prefix; QString message; } cases[] = {
        {"192.168.1.130/26", true, 26, {}}, {"10.0.0.0 255.0.0.0", true, 8, {}}, {"10.0.0.0/255.0.0.0", true, 8, {}},
        {"10.0.0.0 24", true, 24, {}}, {"10.0.0.0\t24", true, 24, {}}, {"10.0.0.0 / 8", true, 8, {}},
        {"10.0.0.0 0.0.0.255", true, 24, {}}, {"10.0.0.0 0.255.255.255", true, 8, {}}, {"10.0.0.0/0.0.0.0", true, 0, {}},
        {"10.0.0.0/255.255.255.255", true, 32, {}}, {"10.0.0.1", true, 32, {}}, {"10.0.0.1/", true, 32, {}},
        {"2001:db8::1", true, 128, {}}, {"2001:db8::/32", true, 32, {}}, {"2001:db8:: 32", true, 32, {}},
        {"10.0.0.0/0", true, 0, {}}, {"10.0.0.0/32", true, 32, {}}, {"10.0.0.0/008", true, 8, {}},
        {"10.0.0.0/33", false, 0, range32}, {"2001:db8::/129", false, 0, S("The prefix length must be from 0 to 128.")},
        {"10.0.0.0/-1", false, 0, number32}, {"10.0.0.0/2x", false, 0, number32}, {"10.0.0.0/8 extra", false, 0, number32},
        {"2001:db8::1 ffff::", false, 0, S("The prefix length must be a number from 0 to 128.")},
        {"2001:db8::/255.255.0.0", false, 0, notMask}, {"10.0.0.0/255.0.0", false, 0, notMask},
        {"10.0.0.0 255.255.255.0 extra", false, 0, notMask}, {"10.0.0.0/255.0.255.0", false, 0, notRun},
        {"/24", false, 0, notAddress}, {"", false, 0, notAddress}, {"300.1.1.1/8", false, 0, notAddress},
        // Too many digits for 64 bits: saturates, no overflow, range message.
        {"10.0.0.0/99999999999999999999999999", false, 0, range32}, {"10.0.0.0/9223372036854775808", false, 0, range32},
    };
    for (const auto& c : cases) {
        // The outputs start with values that no case expects, so a result that was never written
        // can't pass by chance. After a failure only the message is checked; bytes and prefix are
        // left open.
        Bytes bytes{9, 9};
        qint64 prefix = -7;
        QString message = S("untouched");
        EXPECT_EQ(ParseNetwork(S(c.text), bytes, prefix, message), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(prefix, c.prefix) << c.text;
            // Success must leave the caller's message alone, so a caller has to go by the return
            // value and not by the message.
            EXPECT_EQ(message, S("untouched"));
        } else {
            EXPECT_EQ(message, c.message) << c.text;
        }
    }
    Bytes bytes;
    qint64 prefix = 0;
    QString message;
    // The values filled in here are checked next, so a failed parse has to stop the test.
    ASSERT_TRUE(ParseNetwork(S("192.168.1.130/26"), bytes, prefix, message));
    EXPECT_EQ(bytes, B({192, 168, 1, 130})); // host bits stay
}

TEST(SubnetMath, PrefixFromMask)
{
    // Three full bytes give 24 bits and 192 is 11000000, two more: 26.
    EXPECT_EQ(PrefixFromMask(B({255, 255, 255, 192})), 26);
    EXPECT_EQ(PrefixFromMask(B({0, 0, 0, 0})), 0);
    EXPECT_EQ(PrefixFromMask(B({255, 255, 255, 255})), 32);
    // -1 means the 1 bits don't form one run from the top. It can't be confused with 0, which is
    // the valid result for an all-zero mask.
    EXPECT_EQ(PrefixFromMask(B({255, 0, 255, 0})), -1);
    EXPECT_EQ(PrefixFromMask(B({0, 0, 0, 255})), -1);
    // A wildcard mask has to be inverted by the caller first; passed directly, as in the line
    // above, it is refused.
    EXPECT_EQ(PrefixFromMask(InvertBytes(B({0, 0, 0, 255}))), 24);
    // No bytes means no 1 bits, so the result is 0 and not the error value.
    EXPECT_EQ(PrefixFromMask({}), 0);
}

TEST(SubnetMath, MaskArithmetic)
{
    Bytes v6mask64(8, 255);
    v6mask64 += Bytes(8, 0);
    // 127 bits are 15 full bytes plus 7 bits, and 254 is 11111110.
    Bytes v6mask127(15, 255);
    v6mask127 << 254;
    EXPECT_EQ(MaskBytes(4, 26), B({255, 255, 255, 192}));
    EXPECT_EQ(MaskBytes(4, 0), B({0, 0, 0, 0}));
    EXPECT_EQ(MaskBytes(4, 32), B({255, 255, 255, 255}));
    // A prefix outside the address is clamped: 40 acts as 32 and -3 as 0.
    EXPECT_EQ(MaskBytes(4, 40), B({255, 255, 255, 255}));
    EXPECT_EQ(MaskBytes(4, -3), B({0, 0, 0, 0}));
    EXPECT_EQ(MaskBytes(16, 64), v6mask64);
    EXPECT_EQ(MaskBytes(16, 127), v6mask127);
    EXPECT_TRUE(MaskBytes(0, 8).isEmpty());
    EXPECT_EQ(InvertBytes(B({255, 255, 255, 192})), B({0, 0, 0, 63}));
    // 130 is 10000010 and 192 is 11000000, so only the top bit remains: 128, the network address
    // of the /26.
    EXPECT_EQ(AndBytes(B({192, 168, 1, 130}), B({255, 255, 255, 192})), B({192, 168, 1, 128}));
    // OR with the wildcard sets all host bits: 128 + 63 = 191, the last address of the block.
    EXPECT_EQ(OrBytes(B({192, 168, 1, 128}), B({0, 0, 0, 63})), B({192, 168, 1, 191}));
    // 255 overflows to 0 and carries into the next byte. MinusOne borrows the same way.
    EXPECT_EQ(PlusOne(B({10, 0, 0, 255})), B({10, 0, 1, 0}));
    // Past the highest address it wraps to zero without an error, and MinusOne wraps the other
    // way.
    EXPECT_EQ(PlusOne(B({255, 255, 255, 255})), B({0, 0, 0, 0}));
    EXPECT_EQ(MinusOne(B({10, 0, 1, 0})), B({10, 0, 0, 255}));
    EXPECT_EQ(MinusOne(B({0, 0, 0, 0})), B({255, 255, 255, 255}));
    EXPECT_TRUE(PlusOne({}).isEmpty());
    EXPECT_TRUE(MinusOne({}).isEmpty());
    // In the last byte a /26 compares only the top two bits: 130 and 140 both start with 10, while
    // 200 starts with 11.
    EXPECT_TRUE(Matches(B({192, 168, 1, 130}), B({192, 168, 1, 140}), 26));
    EXPECT_FALSE(Matches(B({192, 168, 1, 130}), B({192, 168, 1, 200}), 26));
    // Prefix 0 compares no bits at all, so unrelated addresses match.
    EXPECT_TRUE(Matches(B({1, 2, 3, 4}), B({200, 9, 9, 9}), 0));
    // Even a /0, which matches every address of its own kind, must not contain one of the other
    // family.
    EXPECT_FALSE(NetworkContains(B({10, 0, 0, 0}), 0, V6("::1")));
    // The network may be given with host bits set; .130/26 still covers .129, which lies below it.
    EXPECT_TRUE(NetworkContains(B({192, 168, 1, 130}), 26, B({192, 168, 1, 129})));
}

TEST(SubnetMath, TextForms)
{
    // The longest run of zero groups becomes "::", and the first one wins a tie: a:0:b:0:0:c:0:0
    // has two runs of two and shortens the first. A single zero group stays as 0. An IPv4 tail is
    // accepted on input but written in hex: 2.128 becomes 280.
    const struct { const char* in; const char* out; } v6[] = {
        {"::", "::"}, {"::1", "::1"}, {"1:0:0:0:0:0:0:0", "1::"}, {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
        {"2001:db8:0:1:0:0:0:1", "2001:db8:0:1::1"}, {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"}, {"a:0:b:0:0:c:0:0", "a:0:b::c:0:0"},
        {"fe80:0:0:0:1:0:0:0", "fe80::1:0:0:0"}, {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"}, {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"::ffff:192.0.2.128", "::ffff:c000:280"}, {"ABCD::EF", "abcd::ef"},
    };
    for (const auto& c : v6)
        EXPECT_EQ(FormatV6(V6(c.in)), S(c.out)) << c.in;
    EXPECT_EQ(FormatAddress(B({192, 168, 1, 130})), S("192.168.1.130"));
    EXPECT_EQ(FormatAddress(B({0, 0, 0, 0})), S("0.0.0.0"));
    EXPECT_EQ(FormatAddress(Bytes(16, 0)), S("::"));
    EXPECT_EQ(ExpandV6(Bytes(16, 0)), S("0000:0000:0000:0000:0000:0000:0000:0000"));
    EXPECT_EQ(ExpandV6(V6("2001:db8::1")), S("2001:0db8:0000:0000:0000:0000:0000:0001"));
    EXPECT_EQ(BinaryText(B({192, 168, 1, 130})), S("11000000.10101000.00000001.10000010"));
    EXPECT_EQ(BinaryText(B({255, 255, 255, 0})), S("11111111.11111111.11111111.00000000"));
    EXPECT_EQ(ReverseDns(B({192, 168, 1, 130})), S("130.1.168.192.in-addr.arpa"));
    EXPECT_EQ(ReverseDns(B({10, 0, 0, 0})), S("0.0.0.10.in-addr.arpa"));
    // IPv6 is reversed by hex digit, not by byte or group, and zeros are written out, so there are
    // 32 single digits before the suffix.
    EXPECT_EQ(ReverseDns(V6("2001:db8::1")), S("1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"));
}

TEST(SubnetMath, PowerOfTwo)
{
    // The result is text because the larger values don't fit in 64 bits; 2^128 has 39 digits.
    // Exponents of 0 or less give "1".
    const struct { qint64 n; const char* text; } cases[] = {
        {0, "1"}, {-5, "1"}, {1, "2"}, {9, "512"}, {10, "1,024"}, {32, "4,294,967,296"},
        {64, "18,446,744,073,709,551,616"}, {128, "340,282,366,920,938,463,463,374,607,431,768,211,456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PowerOfTwo(c.n), S(c.text)) << c.n;
}

TEST(SubnetMath, AddressType)
{
    const struct { const char* address; const char* label; } cases[] = {
        {"255.255.255.255", "Limited broadcast"}, {"255.255.255.254", "Reserved"}, {"0.0.0.0", "This network (0.0.0.0/8)"},
        {"0.255.255.255", "This network (0.0.0.0/8)"}, {"1.0.0.0", "Public"}, {"11.0.0.0", "Public"},
        {"223.255.255.255", "Public"}, {"10.0.0.0", "Private (RFC 1918)"}, {"10.255.255.255", "Private (RFC 1918)"},
        {"100.63.255.255", "Public"}, {"100.64.0.0", "Shared address space / carrier-grade NAT (RFC 6598)"},
        {"100.127.255.255", "Shared address space / carrier-grade NAT (RFC 6598)"}, {"100.128.0.0", "Public"},
        {"127.0.0.1", "Loopback"}, {"169.254.1.1", "Link-local (APIPA)"}, {"169.255.0.0", "Public"},
        {"172.15.255.255", "Public"}, {"172.16.0.0", "Private (RFC 1918)"}, {"172.31.255.255", "Private (RFC 1918)"},
        {"172.32.0.0", "Public"}, {"192.0.0.8", "IETF protocol assignments"}, {"192.0.1.1", "Public"},
        {"192.0.2.1", "Documentation (TEST-NET-1)"}, {"192.168.1.130", "Private (RFC 1918)"}, {"198.17.255.255", "Public"},
        {"198.18.0.0", "Benchmarking (RFC 2544)"}, {"198.19.255.255", "Benchmarking (RFC 2544)"}, {"198.20.0.0", "Public"},
        {"198.51.100.7", "Documentation (TEST-NET-2)"}, {"203.0.113.9", "Documentation (TEST-NET-3)"},
        {"224.0.0.1", "Multicast"}, {"239.255.255.255", "Multicast"}, {"240.0.0.1", "Reserved"},
        {"::", "Unspecified"}, {"::1", "Loopback"}, {"::2", "Reserved"}, {"::ffff:0:1", "IPv4-mapped"},
        {"::ffff:c000:201", "IPv4-mapped"}, {"64:ff9b::c000:201", "IPv4/IPv6 translation (NAT64)"},
        {"2001:db8::1", "Documentation"}, {"2001:db9::1", "Global unicast"}, {"fe80::1", "Link-local"},
        {"febf:ffff::1", "Link-local"}, {"fec0::1", "Reserved"}, {"fc00::1", "Unique local (private)"},
        {"fd12:3456::1", "Unique local (private)"}, {"fbff::1", "Reserved"}, {"ff02::1", "Multicast"},
        {"3fff:ffff::1", "Global unicast"}, {"1fff::1", "Reserved"}, {"4000::1", "Reserved"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressType(ParseAddress(S(c.address))), S(c.label)) << c.address;
    // Prefix 0 would match anything, so false here shows that the family and the validity of the
    // block text are checked before the bits.
    EXPECT_FALSE(InBlock(B({10, 0, 0, 1}), S("::"), 0));
    EXPECT_FALSE(InBlock(B({10, 0, 0, 1}), S("not an address"), 0));
}

TEST(SubnetMath, DescribeIPv4)
{
    // A /26 has 6 host bits, so 64 addresses: .128 to .191. Network and broadcast take one each,
    // which leaves .129 to .190, 62 hosts. Rows without a binary form still end with a tab, to
    // keep three cells.
    const QStringList rows = Describe(B({192, 168, 1, 130}), 26);
    const QStringList expected = {
        S("Address\t192.168.1.130\t11000000.10101000.00000001.10000010"),
        S("Network (CIDR)\t192.168.1.128/26\t"),
        S("Netmask\t255.255.255.192\t11111111.11111111.11111111.11000000"),
        S("Wildcard mask\t0.0.0.63\t00000000.00000000.00000000.00111111"),
        S("Network address\t192.168.1.128\t11000000.10101000.00000001.10000000"),
        S("Broadcast address\t192.168.1.191\t11000000.10101000.00000001.10111111"),
        S("First usable host\t192.168.1.129\t11000000.10101000.00000001.10000001"),
        S("Last usable host\t192.168.1.190\t11000000.10101000.00000001.10111110"),
        S("Usable hosts\t62\t"), S("Total addresses\t64\t"), S("Type\tPrivate (RFC 1918)\t"),
        S("Reverse DNS\t130.1.168.192.in-addr.arpa\t"),
    };
    EXPECT_EQ(rows, expected);

    // A /31 and a /32 have no broadcast address, so the sixth row changes its label to "Last
    // address" and every address counts as usable. From /30 down to /0 the first and last are
    // taken off: 2^32 - 2 = 4,294,967,294.
    const struct { Bytes address; qint64 prefix; const char* row6; const char* first; const char* last; const char* hosts; const char* total; } cases[] = {
        {B({10, 0, 0, 0}), 30, "Broadcast address", "10.0.0.1", "10.0.0.2", "2", "4"},
        {B({10, 0, 0, 0}), 31, "Last address", "10.0.0.0", "10.0.0.1", "2 (point-to-point link, RFC 3021)", "2"},
        {B({10, 0, 0, 5}), 32, "Last address", "10.0.0.5", "10.0.0.5", "1", "1"},
        {B({1, 2, 3, 4}), 0, "Broadcast address", "0.0.0.1", "255.255.255.254", "4,294,967,294", "4,294,967,296"},
    };
    for (const auto& c : cases) {
        const QStringList r = Describe(c.address, c.prefix);
        // The row is read by index next, so a wrong count must end the test here.
        ASSERT_EQ(r.size(), 12);
        EXPECT_TRUE(r[5].startsWith(S(c.row6) + QLatin1Char('\t'))) << r[5].toStdString();
        const auto v = Values(r);
        // The map is const, so [] returns an empty string for a missing label and the comparison
        // fails, without adding an entry.
        EXPECT_EQ(v[S("First usable host")], S(c.first));
        EXPECT_EQ(v[S("Last usable host")], S(c.last));
        EXPECT_EQ(v[S("Usable hosts")], S(c.hosts));
        EXPECT_EQ(v[S("Total addresses")], S(c.total));
    }
}

TEST(SubnetMath, DescribeIPv6)
{
    const QStringList rows = Describe(V6("2001:db8::"), 32);
    // IPv6 has nine rows: no masks, broadcast or usable hosts, and the third cell stays empty.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0], S("Address\t2001:db8::\t"));
    EXPECT_EQ(rows[1], S("Expanded\t2001:0db8:0000:0000:0000:0000:0000:0000\t"));
    EXPECT_EQ(rows[2], S("Network (CIDR)\t2001:db8::/32\t"));
    // 128 - 32 = 96 host bits, which gives the 2^96 addresses in the total below.
    EXPECT_EQ(rows[3], S("Prefix length\t/32 (96 host bits)\t"));
    EXPECT_EQ(rows[4], S("First address\t2001:db8::\t"));
    EXPECT_EQ(rows[5], S("Last address\t2001:db8:ffff:ffff:ffff:ffff:ffff:ffff\t"));
    EXPECT_EQ(rows[6], S("Total addresses\t79,228,162,514,264,337,593,543,950,336\t"));
    EXPECT_EQ(rows[7], S("Type\tDocumentation\t"));
    EXPECT_EQ(Values(Describe(V6("::1"), 127))[S("Prefix length")], S("/127 (1 host bits)"));
    EXPECT_EQ(Values(Describe(V6("::1"), 128))[S("Total addresses")], S("1"));
    EXPECT_EQ(Values(Describe(V6("::"), 0))[S("Prefix length")], S("/0 (128 host bits)"));
    // The address row keeps the host bits as given, while the CIDR and first address rows are
    // masked to the prefix.
    const auto v = Values(Describe(V6("2001:db8::1"), 64));
    EXPECT_EQ(v[S("Address")], S("2001:db8::1"));
    EXPECT_EQ(v[S("Network (CIDR)")], S("2001:db8::/64"));
    EXPECT_EQ(v[S("First address")], S("2001:db8::"));
}

TEST(SubnetMath, Subnets)
{
    // The old text must be replaced by the new total, not appended to.
    QString total = S("old");
    // The list starts at the network address .128, not at the given .130, and each /28 is 16
    // addresses further on.
    QStringList rows = Subnets(B({192, 168, 1, 130}), 26, 28, 256, total);
    EXPECT_EQ(total, S("4"));
    EXPECT_EQ(rows, QStringList({
        S("1\t192.168.1.128/28\t192.168.1.129 - 192.168.1.142\t192.168.1.143"),
        S("2\t192.168.1.144/28\t192.168.1.145 - 192.168.1.158\t192.168.1.159"),
        S("3\t192.168.1.160/28\t192.168.1.161 - 192.168.1.174\t192.168.1.175"),
        S("4\t192.168.1.176/28\t192.168.1.177 - 192.168.1.190\t192.168.1.191"),
    }));

    const struct { const char* net; qint64 p; qint64 q; qint64 cap; const char* total; qsizetype count; const char* first; const char* last; } cases[] = {
        {"192.168.1.0", 24, 31, 256, "128", 128, "1\t192.168.1.0/31\t192.168.1.0 - 192.168.1.1\t", "128\t192.168.1.254/31\t192.168.1.254 - 192.168.1.255\t"},
        {"192.168.1.0", 24, 32, 256, "256", 256, "1\t192.168.1.0/32\t192.168.1.0\t", "256\t192.168.1.255/32\t192.168.1.255\t"},
        {"10.0.0.0", 8, 32, 256, "16,777,216", 256, "1\t10.0.0.0/32\t10.0.0.0\t", "256\t10.0.0.255/32\t10.0.0.255\t"},
        {"10.0.0.0", 8, 28, 256, "1,048,576", 256, "1\t10.0.0.0/28\t10.0.0.1 - 10.0.0.14\t10.0.0.15", "256\t10.0.15.240/28\t10.0.15.241 - 10.0.15.254\t10.0.15.255"},
        {"2001:db8::", 32, 48, 256, "65,536", 256, "1\t2001:db8::/48\t2001:db8:: - 2001:db8:0:ffff:ffff:ffff:ffff:ffff\t", "256\t2001:db8:ff::/48\t2001:db8:ff:: - 2001:db8:ff:ffff:ffff:ffff:ffff:ffff\t"},
        {"2001:db8::", 64, 128, 256, "18,446,744,073,709,551,616", 256, "1\t2001:db8::/128\t2001:db8::\t", "256\t2001:db8::ff/128\t2001:db8::ff\t"},
        {"::", 0, 128, 256, "340,282,366,920,938,463,463,374,607,431,768,211,456", 256, "1\t::/128\t::\t", "256\t::ff/128\t::ff\t"},
        {"10.0.0.0", 8, 16, 1, "256", 1, "1\t10.0.0.0/16\t10.0.0.1 - 10.0.255.254\t10.0.255.255", "1\t10.0.0.0/16\t10.0.0.1 - 10.0.255.254\t10.0.255.255"},
    };
    for (const auto& c : cases) {
        rows = Subnets(ParseAddress(S(c.net)), c.p, c.q, c.cap, total);
        EXPECT_EQ(total, S(c.total)) << c.net << "/" << c.q;
        // first() and last() below need a list that isn't empty, so a wrong count stops the test.
        ASSERT_EQ(rows.size(), c.count) << c.net << "/" << c.q;
        EXPECT_EQ(rows.first(), S(c.first));
        EXPECT_EQ(rows.last(), S(c.last));
    }
}

// Against Python's ipaddress over a broad, seeded set of networks.
TEST(SubnetMath, AgreesWithPythonIpaddress)
{
    // All fields are strings of the same type and are filled by position, so changing their order
    // without changing the table would compile and compare the wrong values.
    struct Vector {
        const char* input; const char* address; const char* exploded; const char* network; const char* last;
        const char* firstHost; const char* lastHost; const char* netmask; const char* wildcard; const char* total;
        const char* reverse; const char* split; const char* subnetTotal; const char* firstSubnet; const char* lastSubnet;
        const char* lastRange;
    };
    static const Vector vectors[] = {
#include "SubnetVectors.inc"
    };
    for (const Vector& v : vectors) {
        // Adds the input text to each failure message in this round; the checks below don't name
        // it themselves.
        SCOPED_TRACE(v.input);
        Bytes bytes;
        qint64 prefix = 0;
        QString message;
        ASSERT_TRUE(ParseNetwork(S(v.input), bytes, prefix, message));
        const QStringList rows = Describe(bytes, prefix);
        const auto values = Values(rows);
        EXPECT_EQ(values[S("Address")], S(v.address));
        EXPECT_EQ(values[S("Total addresses")], S(v.total));
        EXPECT_EQ(values[S("Reverse DNS")], S(v.reverse));
        // Works out the network from the mask helpers directly, for both families, so a failure
        // here and not below points to the arithmetic and not to Describe.
        EXPECT_EQ(FormatAddress(AndBytes(bytes, MaskBytes(bytes.size(), prefix))), S(v.network));
        if (bytes.size() == 4) {
            EXPECT_EQ(values[S("Network address")], S(v.network));
            // Read by position, because the label of this row is "Broadcast address" or "Last
            // address" depending on the prefix.
            EXPECT_EQ(rows[5].section(QLatin1Char('\t'), 1, 1), S(v.last));
            EXPECT_EQ(values[S("First usable host")], S(v.firstHost));
            EXPECT_EQ(values[S("Last usable host")], S(v.lastHost));
            EXPECT_EQ(values[S("Netmask")], S(v.netmask));
            EXPECT_EQ(values[S("Wildcard mask")], S(v.wildcard));
        } else {
            EXPECT_EQ(values[S("Expanded")], S(v.exploded));
            EXPECT_EQ(values[S("First address")], S(v.network));
            EXPECT_EQ(values[S("Last address")], S(v.last));
        }
        // toLongLong returns 0 for text that isn't a number, so such an entry skips the subnet
        // checks just as "0" does.
        const qint64 split = QByteArray(v.split).toLongLong();
        if (split == 0)
            continue;
        QString total;
        // With the cap at 256, lastSubnet and lastRange describe the last row listed, which in a
        // larger split is not the last subnet of the network.
        const QStringList subnets = Subnets(bytes, prefix, split, 256, total);
        EXPECT_EQ(total, S(v.subnetTotal));
        ASSERT_FALSE(subnets.isEmpty());
        EXPECT_EQ(subnets.first().section(QLatin1Char('\t'), 1, 1), S(v.firstSubnet));
        EXPECT_EQ(subnets.last().section(QLatin1Char('\t'), 1, 1), S(v.lastSubnet));
        EXPECT_EQ(subnets.last().section(QLatin1Char('\t'), 2, 2), S(v.lastRange));
    }
}
