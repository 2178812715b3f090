/*
 * Drives the Base64 view through its own buttons and text area and checks the mode, the output and
 * the status line after each step. Each test gets a freshly opened view from the fixture. Text put
 * in the input area is converted by firing the view's timer by hand, while received text first
 * picks encode or decode for itself. Small inputs are converted before the call returns, so
 * results are read straight away; the large one has to be waited for through a signal.
 */
#include "EncodingUiTestSupport.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/encoding/ui/Base64Tool.h"
#include "tools/encoding/ui/Base64UI.h"
#include "EventWait.h"
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QToolButton>

using namespace EncodingUiTest;

namespace {

class Base64UITest : public ::testing::Test {
protected:
    void SetUp() override { view = OpenView<Base64UI>(tool); }
    QString Status() const { return view->StatusLabel()->text(); }
    void SelectMode(int mode) { Click(view->ModeMenu()->Segment(mode)); }
    // Setting the text and firing the timer together make the conversion happen now, with no wait
    // for the real delay.
    void Type(const QString& text)
    {
        view->InputArea()->SetText(text);
        view->ProcessTimerFired();
    }

    // Declared before the view, which is opened on it, so that the view is destroyed first.
    Base64Tool tool;
    std::unique_ptr<Base64UI> view;
};

} // namespace

TEST_F(Base64UITest, OpensInEncodeModeWithThePrompt)
{
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 0);
    EXPECT_FALSE(view->UrlSafeCheck()->isChecked());
    EXPECT_EQ(Status(), "Type or paste some text to encode.");
    EXPECT_FALSE(IsError(view->StatusLabel()));
    EXPECT_FALSE(view->CanOpenFile());
    EXPECT_FALSE(view->SelectFileButton()->isVisible());
    EXPECT_EQ(view->ClipboardButton()->geometry().left(), 8); // on the card at x 12
    EXPECT_EQ(view->PrimaryInput(), view->InputArea());
    // The prompt follows the mode even while the input is empty.
    SelectMode(1);
    EXPECT_EQ(Status(), "Type or paste some text to decode.");
}

TEST_F(Base64UITest, SampleOptionsAndModes)
{
    Click(view->SampleButton());
    EXPECT_EQ(view->OutputText(), "SGVsbG8gZnJvbSBHZWFybG9mdCE=");
    // 20 bytes make 7 groups of 3, the last one short by a byte, so 7 * 4 = 28 characters
    // including one '='.
    EXPECT_EQ(Status(), "Encoded 20 bytes to 28 characters.");
    // URL-safe output drops the padding, hence 27. Ticking the box converts again without the
    // timer.
    view->UrlSafeCheck()->setChecked(true);
    EXPECT_EQ(Status(), "Encoded 20 bytes to 27 characters.");
    SelectMode(1);
    // The sample text is still the input. Its two spaces are skipped in the count, so '!' is
    // character 18 and not 20.
    EXPECT_EQ(Status(), "Not valid Base64: unexpected character '!' at position 18.");
    EXPECT_TRUE(IsError(view->StatusLabel()));
    EXPECT_EQ(view->OutputText(), "");
    // Swap after an error does nothing: the output is empty.
    Click(view->SwapButton());
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 1);
    EXPECT_EQ(view->InputArea()->Text(), "Hello from Gearloft!");
}

TEST_F(Base64UITest, SwapRoundTripsAUrlSafeEncode)
{
    view->UrlSafeCheck()->setChecked(true);
    // The accented letter takes two bytes in UTF-8, so these 7 characters are 8 bytes. They encode
    // to 11 characters without padding, which the decoder has to accept after the swap.
    Type(QStringLiteral("caf\u00E9 ?>"));
    const QString encoded = view->OutputText();
    Click(view->SwapButton());
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 1);
    EXPECT_EQ(view->InputArea()->Text(), encoded);
    EXPECT_EQ(view->OutputText(), QStringLiteral("caf\u00E9 ?>"));
    EXPECT_EQ(Status(), "Decoded 8 bytes.");
}

TEST_F(Base64UITest, ReceivedTextPicksTheModeAndCopyTakesTheOutput)
{
    // Base64 of text opens decoded, never encoded a second time.
    view->ReceiveText(QStringLiteral("SGVsbG8="));
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 1);
    EXPECT_EQ(view->OutputText(), "Hello");
    // A mode chosen by hand stays in force for the text already there, so the 8 Base64 characters
    // are themselves encoded, to 12.
    SelectMode(0);
    EXPECT_EQ(view->OutputText(), "U0dWc2JHOD0=");
    view->ReceiveText(QStringLiteral("SGk="));
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 1);
    EXPECT_EQ(view->OutputText(), "Hi");
    view->ReceiveText(QStringLiteral("SGVsbG8="));
    Click(view->CopyButton());
    EXPECT_EQ(Clipboard(), "Hello");
}

// Paste and Detect hands the tool its text: each row is the mode it opens in
// and what it shows.
TEST_F(Base64UITest, ReceivedTextOpensInTheModeItNeeds)
{
    const struct {
        const char* text;
        int mode;
        const char* output;
    } rows[] = {
        {"SGVsbG8sIFdvcmxkIQ==", 1, "Hello, World!"},
        {"  Q2Fmw6kgY3LDqG1lCmxpbmUgdHdv\n", 1, "Caf\u00e9 cr\u00e8me\nline two"},
        {"77u/YWJj", 1, "\uFEFFabc"},
        {"Hello there", 0, "SGVsbG8gdGhlcmU="},
        {"abcd", 0, "YWJjZA=="},          // valid Base64, but of bytes that are no text
        {"AAECAw==", 0, "QUFFQ0F3PT0="},  // control characters
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Without this a row could pass merely because the previous row left the right mode
        // selected.
        SelectMode(row.mode == 0 ? 1 : 0); // start from the other mode
        view->ReceiveText(QString::fromUtf8(row.text));
        EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), row.mode);
        // Not fromUtf8: it would drop the byte-order mark the row expects.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        EXPECT_EQ(view->OutputText(), QString(utf8.decode(QByteArray(row.output))));
    }
}

TEST_F(Base64UITest, LargeInputsConvertOffTheUiThread)
{
    const QString big(EncodingViews::BackgroundChars + 3, QLatin1Char('a'));
    // The spy has to exist before the text is handed over, or the signal could be missed.
    QSignalSpy finished(view->Conversion(), &EncodingViews::BackgroundConversion::Finished);
    view->ReceiveText(big);
    EXPECT_EQ(Status(), QStringLiteral("Converting 524,291 characters..."));
    EXPECT_TRUE(view->Conversion()->Running());
    ASSERT_TRUE(WaitForNext(finished));
    // 524,291 bytes are 174,763 full groups and 2 bytes over, so 174,764 * 4 = 699,056 characters.
    EXPECT_EQ(Status(), "Encoded 524,291 bytes to 699,056 characters.");
    EXPECT_EQ(view->OutputText(), QString::fromLatin1(big.toLatin1().toBase64()));
    // A small input afterwards is converted at once and no late result replaces it.
    view->ReceiveText(QStringLiteral("a"));
    EXPECT_EQ(view->OutputText(), "YQ==");
    EXPECT_FALSE(view->Conversion()->Running());
}
