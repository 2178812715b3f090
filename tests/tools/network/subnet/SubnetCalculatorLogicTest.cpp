/*
 * Checks the text layer between the three input fields and the view. Recalculate takes the
 * network, split and contains texts and returns one Result with the status, rows, labels, answer
 * and copy text. The network is judged first: if it is blank or unreadable, the other two fields
 * have no effect. A bad split or check text shows only in its own label and leaves the status
 * empty. The width and first-line helpers are tested on their own at the end.
 */
#include "tools/network/subnet/SubnetCalculatorLogic.h"
#include <gtest/gtest.h>

using namespace SubnetCalculatorLogic;

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}
// Shown both when the split field is empty and when there is no usable network to split.
const char* const kDefaultLabel = "Subnets (enter a prefix length in Split into to list them)";
} // namespace

TEST(SubnetCalculatorLogic, EmptyAndUnreadableInput)
{
    // Blank input gets the hint without the error flag; the other two cases are errors.
    const struct { const char* input; const char* status; bool error; } cases[] = {
        {"   ", "Enter an IPv4 or IPv6 address with a prefix, such as 192.168.1.130/26 or 2001:db8::/32.", false},
        {"300.1.1.1/8", "That is not a valid IPv4 or IPv6 address.", true},
        {"10.0.0.0/33", "The prefix length must be from 0 to 32.", true},
    };
    for (const auto& c : cases) {
        // Split and check are valid here, so the empty results can only come from the network
        // text.
        const Result r = Recalculate(S(c.input), S("28"), S("10.0.0.1"));
        EXPECT_EQ(r.status, S(c.status));
        EXPECT_EQ(r.statusIsError, c.error);
        EXPECT_TRUE(r.details.isEmpty() && r.subnets.isEmpty() && r.contains.isEmpty() && r.copyText.isEmpty());
        EXPECT_EQ(r.subnetsLabel, S(kDefaultLabel));
        EXPECT_EQ(r.family, 0);
    }
}

TEST(SubnetCalculatorLogic, SampleCopyText)
{
    const Result r = Recalculate(S("192.168.1.130/26"), S("28"), S("192.168.1.140"));
    EXPECT_TRUE(r.status.isEmpty());
    EXPECT_FALSE(r.statusIsError);
    EXPECT_EQ(r.family, 4);
    EXPECT_EQ(r.details.size(), 12);
    EXPECT_EQ(r.subnets.size(), 4);
    EXPECT_EQ(r.subnetsLabel, S("Subnets: 4 x /28"));
    EXPECT_EQ(r.contains, S("Yes, 192.168.1.140 is inside this network."));
    const QStringList lines = r.copyText.split(QLatin1Char('\n'));
    // Twelve detail lines, a blank line, the subnet heading, four subnets, and the empty string
    // that split returns after the final LF: 19 in all.
    ASSERT_EQ(lines.size(), 12 + 1 + 1 + 4 + 1); // last line ends with LF
    EXPECT_EQ(lines[0], S("Address: 192.168.1.130"));
    EXPECT_EQ(lines[12], QString());
    EXPECT_EQ(lines[13], S("Subnets of /28 (4)"));
    // The copied line leaves out the row number of the list and joins the remaining cells with two
    // spaces.
    EXPECT_EQ(lines[14], S("192.168.1.128/28  192.168.1.129 - 192.168.1.142  192.168.1.143"));
    EXPECT_EQ(lines.last(), QString());
}

TEST(SubnetCalculatorLogic, SplitField)
{
    // Slashes are dropped wherever they stand, so "2/8" reads as 28, but a space inside, as in "/
    // 28", is refused. The split must be longer than the network's own prefix, so 26 fails for a
    // /26. A single address is reported before the split text is judged, which is why "abc" on a
    // /32 gets that message. 64 to 72 gives exactly 256 rows and no note; 73 gives 512 and the
    // note.
    const struct { const char* network; const char* split; const char* label; qsizetype rows; } cases[] = {
        {"192.168.1.130/26", "28", "Subnets: 4 x /28", 4},
        {"192.168.1.130/26", "/28", "Subnets: 4 x /28", 4},
        {"192.168.1.130/26", "2/8", "Subnets: 4 x /28", 4},
        {"192.168.1.130/26", "28/", "Subnets: 4 x /28", 4},
        {"192.168.1.130/26", "", kDefaultLabel, 0},
        {"192.168.1.130/26", "026", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"192.168.1.130/26", "+28", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"192.168.1.130/26", "28.0", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"192.168.1.130/26", "abc", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"192.168.1.130/26", "26", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"192.168.1.130/26", "20", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"192.168.1.130/26", "33", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"192.168.1.130/26", "/ 28", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"192.168.1.130/26", "99999999999999999999", "Subnets: Split into needs a prefix length from /27 to /32.", 0},
        {"10.0.0.1/32", "abc", "Subnets: a single address cannot be split.", 0},
        {"::1/128", "128", "Subnets: a single address cannot be split.", 0},
        {"2001:db8::/64", "72", "Subnets: 256 x /72", 256},
        {"2001:db8::/64", "73", "Subnets: 512 x /73 (showing the first 256)", 256},
        {"2001:db8::/32", "/48", "Subnets: 65,536 x /48 (showing the first 256)", 256},
    };
    for (const auto& c : cases) {
        const Result r = Recalculate(S(c.network), S(c.split), QString());
        EXPECT_EQ(r.subnetsLabel, S(c.label)) << c.network << " " << c.split;
        EXPECT_EQ(r.subnets.size(), c.rows);
        EXPECT_TRUE(r.status.isEmpty());
        // Without subnet rows the copy text has one LF per detail row, so neither the blank line
        // nor the heading may be there.
        if (c.rows == 0)
            EXPECT_EQ(r.copyText.count(QLatin1Char('\n')), r.details.size());
    }
    // Rows without a broadcast end right after the range in the copy text.
    const Result v6 = Recalculate(S("2001:db8::/64"), S("72"), QString());
    EXPECT_TRUE(v6.copyText.contains(S("\n2001:db8::/72  2001:db8:: - 2001:db8::ff:ffff:ffff:ffff\n")));
}

TEST(SubnetCalculatorLogic, ContainsCheck)
{
    const struct { const char* network; const char* check; const char* answer; } cases[] = {
        {"192.168.1.130/26", "192.168.1.140", "Yes, 192.168.1.140 is inside this network."},
        {"192.168.1.130/26", " 192.168.001.200 ", "No, 192.168.1.200 is outside this network."},
        {"192.168.1.130/26", "::1", "That is a different kind of address (IPv4 or IPv6)."},
        {"2001:db8::/32", "10.0.0.1", "That is a different kind of address (IPv4 or IPv6)."},
        {"2001:db8::/32", "2001:0DB8:0000::00AB", "Yes, 2001:db8::ab is inside this network."},
        {"2001:db8::/32", "nope", "That is not a valid address."},
        {"2001:db8::/32", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Recalculate(S(c.network), QString(), S(c.check)).contains, S(c.answer)) << c.check;
}

TEST(SubnetCalculatorLogic, WidthsAndFirstLine)
{
    // The argument is the family from Result: 0 for no network, otherwise the address size in
    // bytes, 4 or 16. A width of 0 marks the column that IPv6 doesn't use.
    EXPECT_EQ(DetailsWidths(0), S("150,240,*"));
    EXPECT_EQ(DetailsWidths(4), S("150,250,*"));
    EXPECT_EQ(DetailsWidths(16), S("150,*,0"));
    EXPECT_EQ(SubnetsWidths(4), S("50,200,300,*"));
    EXPECT_EQ(SubnetsWidths(16), S("50,230,*,0"));
    EXPECT_EQ(Recalculate(S("2001:db8::/32"), {}, {}).family, 16);
    // LF, CRLF and a lone CR each end a line. Empty lines at the start are skipped and the result
    // is trimmed.
    const struct { const char* text; const char* line; } cases[] = {
        {"\n\n  10.0.0.0/8  \n192.168.0.0/16", "10.0.0.0/8"}, {"a\r\nb", "a"}, {"a\rb", "a"}, {"", ""}, {" x ", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstLine(S(c.text)), S(c.line));
}
