/*
 * Checks how URL text is converted in Encode, Decode and Parse mode, and which mode is picked for
 * text that arrives from elsewhere. Each table row goes through Convert, whose Result carries
 * output, status line and error flag together, so all three are compared. The sample test joins
 * the two halves by checking the picked mode and then converting in it.
 */
#include "tools/encoding/URLToolsLogic.h"

#include <gtest/gtest.h>

using namespace URLToolsLogic;

TEST(URLToolsLogicTest, ConvertTable)
{
    struct Case {
        const char* input;
        int mode;
        bool fullUrl;
        bool plus;
        const char* output;
        const char* status;
        bool isError;
    };
    // Empty input gives the prompt and no error. Encode keeps a trailing space as %20, while Parse
    // drops the trailing newline. A failed decode leaves the output empty and counts positions
    // from 1, so the % in a%zz is at 2.
    const Case cases[] = {
        {"", Encode, false, false, "", "Enter a URL or some text.", false},
        {"", Parse, false, false, "", "Enter a URL or some text.", false},
        {"a b?c=d", Encode, true, false, "a%20b?c=d", "Encoded.", false},
        {"a b?c=d", Encode, false, false, "a%20b%3Fc%3Dd", "Encoded.", false},
        {"a ", Encode, false, false, "a%20", "Encoded.", false},
        {"a%zz", Decode, false, false, "", "Invalid % sequence at position 2.", true},
        {"a%7A+b", Decode, false, false, "az+b", "Decoded.", false},
        {"a%7A+b", Decode, false, true, "az b", "Decoded.", false},
        {"http://h/x\n", Parse, false, false,
         "Scheme:    http\nUser:      \nHost:      h\nPort:      \nPath:      /x\nQuery:     \nFragment:  ", "Parsed.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const EncodingLogic::Result r = Convert(QString::fromUtf8(c.input), c.mode, c.fullUrl, c.plus);
        EXPECT_EQ(r.output, QString::fromUtf8(c.output));
        EXPECT_EQ(r.status, QString::fromUtf8(c.status));
        EXPECT_EQ(r.isError, c.isError);
    }
}

// Neither surrounding blanks nor the case of the scheme matter. 100% has no hex digits after its
// %, so it is text to encode.
TEST(URLToolsLogicTest, ModeForReceivedText)
{
    EXPECT_EQ(ModeForReceivedText(u"HTTPS://x"), Parse);
    EXPECT_EQ(ModeForReceivedText(u"  ftp://x  "), Parse);
    EXPECT_EQ(ModeForReceivedText(u"a%2Fb"), Decode);
    EXPECT_EQ(ModeForReceivedText(u"100%"), Encode);
    EXPECT_EQ(ModeForReceivedText(u"plain words"), Encode);
}

TEST(URLToolsLogicTest, SampleParsesIntoItsParts)
{
    EXPECT_EQ(ModeForReceivedText(Sample()), Parse);
    const EncodingLogic::Result r = Convert(Sample(), Parse, false, false);
    EXPECT_EQ(r.output, "Scheme:    https\nUser:      user\nHost:      example.com\nPort:      8080\n"
                        "Path:      /a/b%20c\nQuery:     q=gearloft&lang=en\nFragment:  top\n\nQuery parameters:\n"
                        "  q = gearloft\n  lang = en");
}
