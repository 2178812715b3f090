/*
 * Runs the contrast functions on tables of colour texts and compares ratio, pass flags, rating,
 * status line and suggested fix with fixed answers. The inputs are plain strings, so trimming, a
 * missing "#" and the three-digit form are covered together with the arithmetic. A fix that
 * changes a colour is fed back into Evaluate, which ties the two functions to the same 4.5 limit.
 */
#include "tools/design/ContrastEvaluation.h"
#include "tools/design/ui/ContrastCheckerTool.h"
#include <gtest/gtest.h>

using namespace ContrastEvaluation;

TEST(ContrastEvaluation, Evaluate)
{
    const char* excellent = "Excellent. Passes every level.";
    const char* good = "Good. Passes AA for all text.";
    const char* large = "Only suitable for large text and graphics.";
    const char* low = "Too low for text.";
    // Three rows lie just below a limit although their text is rounded up to it. Black on #595959
    // is about 2.998, shown as 3.00, and fails all five criteria; the rows shown as 4.50 and 7.00
    // likewise miss the flags for those limits. The flags must therefore come from the unrounded
    // ratio.
    const struct { const char* fore; const char* back; const char* ratio; std::array<bool, 5> pass; const char* rating; } cases[] = {
        {"#595959", "#FFFFFF", "7.00 : 1", {true, true, true, true, true}, excellent},
        {"#9F9F9F", "#121212", "7.08 : 1", {true, true, true, true, true}, excellent},
        {"#3C78C3", "#FFFFFF", "4.50 : 1", {false, false, true, false, true}, large},
        {"#242424", "#AEAEAE", "7.00 : 1", {true, false, true, true, true}, good},
        {"#000000", "#595959", "3.00 : 1", {false, false, false, false, false}, low},
        {"#FFFFFF", "#000000", "21.00 : 1", {true, true, true, true, true}, excellent},
        {"#123456", "#123456", "1.00 : 1", {false, false, false, false, false}, low},
        {" #fff ", "369", "6.00 : 1", {true, false, true, true, true}, good},
    };
    for (const auto& c : cases) {
        const Pair p = Evaluate(QString::fromLatin1(c.fore), QString::fromLatin1(c.back));
        ASSERT_TRUE(p.valid) << c.fore;
        EXPECT_EQ(p.ratioText, QString::fromLatin1(c.ratio)) << c.fore << " on " << c.back;
        EXPECT_EQ(p.pass, c.pass) << c.fore << " on " << c.back;
        EXPECT_EQ(p.rating, QString::fromLatin1(c.rating)) << c.fore << " on " << c.back;
    }
    // One unreadable side is enough to make the whole pair invalid, whichever side it is.
    EXPECT_FALSE(Evaluate(u"#12345", u"#FFFFFF").valid);
    EXPECT_FALSE(Evaluate(u"#FFFFFF", u"").valid);
    EXPECT_EQ(ResultText(true), QStringLiteral("Pass"));
    EXPECT_EQ(ResultText(false), QStringLiteral("Fail"));
    EXPECT_EQ(CriteriaNames().size(), kCriteria);
}

TEST(ContrastEvaluation, StatusText)
{
    EXPECT_EQ(StatusText(u"#595959", u" #FFFFFF\t", u"#9F9F9F", u"#121212"),
              QStringLiteral("Light #595959 on #FFFFFF.   Dark #9F9F9F on #121212."));
    // The status line trims the texts but does not check them, so unreadable input appears as
    // typed and an empty one leaves nothing before the full stop.
    EXPECT_EQ(StatusText(u"#12345", u"fff", u"x", u""), QStringLiteral("Light #12345 on fff.   Dark x on ."));
}

TEST(ContrastEvaluation, FixText)
{
    // The expected colours fit steps of one hundredth of the way to black or white, with the
    // fraction dropped: 119 * 0.99 = 117.81 gives 117 (#75), and 255 * 0.82 = 209.1 gives 209
    // (#D1).
    const struct { const char* fore; const char* back; Fix::Kind kind; const char* text; } cases[] = {
        {"#595959", "#FFFFFF", Fix::AlreadyPasses, ""},
        {"#777777", "#FFFFFF", Fix::Changed, "#757575"},  // first step toward black passes
        {"#888888", "#FFFFFF", Fix::Changed, "#767676"},  // grey 136: the 13th step
        {"#000000", "#595959", Fix::Changed, "#D1D1D1"},  // dark background: toward white, 82nd step
        {"#000000", "#000000", Fix::Changed, "#757575"},  // 46th step
        {"#12345", "#FFFFFF", Fix::Unreadable, ""},
        {"#777777", "nope", Fix::Unreadable, ""},
    };
    for (const auto& c : cases) {
        const Fix f = FixText(QString::fromLatin1(c.fore), QString::fromLatin1(c.back));
        EXPECT_EQ(f.kind, c.kind) << c.fore << " on " << c.back;
        EXPECT_EQ(f.text, QString::fromLatin1(c.text)) << c.fore << " on " << c.back;
        if (f.kind == Fix::Changed)
            EXPECT_GE(Evaluate(f.text, QString::fromLatin1(c.back)).ratio, 4.5);
    }
}

TEST(ContrastEvaluation, DialogStartAndPrompt)
{
    EXPECT_EQ(DialogStart(u"#121212"), QColor(18, 18, 18));
    EXPECT_EQ(DialogStart(u"#595959"), QColor(89, 89, 89));
    EXPECT_EQ(DialogStart(u"not a colour"), QColor(0, 0, 0));
    EXPECT_EQ(DialogPrompt(true), QStringLiteral("Choose the background color:"));
    EXPECT_EQ(DialogPrompt(false), QStringLiteral("Choose the text color:"));
    ContrastCheckerTool tool;
    // A hex colour scores 0 here, yet the view accepts one through ReceiveText.
    EXPECT_EQ(tool.Detect(QStringLiteral("#336699")), 0);
}
