/*
 * Drives the hash and JWT views through their widgets: a test fills a field or presses a button,
 * then reads back the status label, digest fields or decoded areas. Short text is worked out
 * before the call returns, while input past SyncBytes or SyncChars goes to a BackgroundRunner, so
 * those tests call WaitForWorker before they read a result. Files are chosen through a fake dialog
 * service whose openFile holds the path to pick, or is empty for a cancel. The dialog service and
 * the clipboard are shared by the whole process, so a test puts in place what it needs before it
 * presses anything.
 */
#include "ViewTestSupport.h"
#include "FakeDialogs.h"
#include "app/Dialogs.h"
#include "editor/control/Editor.h"
#include "toolkit/BackgroundRunner.h"
#include "tools/security/ui/HashTool.h"
#include "tools/security/ui/HashUI.h"
#include "tools/security/ui/JWTTool.h"
#include "tools/security/ui/JWTUI.h"
#include "tools/security/JwtLogic.h"
#include "EventWait.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {
// These are compared with TextColor() of a label, so they must stay equal to the colours the views
// give their error and success texts.
const QColor kError(220, 60, 50);
const QColor kSuccess(46, 160, 67);
// The MD5 digest of zero bytes, which field 0 shows for empty text and for an empty file as long
// as no HMAC key is set.
const QString kEmptyMd5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

// Installs a fake dialog service for one test.
struct DialogScope {
    FakeDialogs fake;
    // The service is held as a plain pointer to a member, so this object has to outlive every view
    // that may open a dialog. The tests declare it before the view for that reason: locals are
    // destroyed in reverse order.
    DialogScope() { Dialogs::SetService(&fake); }
    // The destructor body runs before the members are destroyed, so the pointer is withdrawn while
    // the fake still exists.
    ~DialogScope() { Dialogs::SetService(nullptr); }
};

QString Status(KitView* view)
{
    return view->StatusLabel()->text();
}

// Returns at once if the worker is idle, otherwise runs until its next Finished signal. The ASSERT
// leaves only this helper: on a timeout the failure is recorded, but the calling test goes on to
// its next line.
void WaitForWorker(BackgroundRunner* worker)
{
    // A run that is already over will not signal again, so waiting for one would only end in a
    // timeout.
    if (!worker->IsBusy())
        return;
    QSignalSpy spy(worker, &BackgroundRunner::Finished);
    ASSERT_TRUE(WaitForNext(spy));
}
} // namespace

TEST(HashView, OpensOnEmptyInputAndFollowsTextKeyAndCase)
{
    HashTool tool;
    EXPECT_EQ(tool.Detect(QStringLiteral("anything")), 0);
    // The view is opened with no input, and the digests of zero bytes must already be there
    // without a key press.
    auto view = OpenView<HashUI>(tool);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->DigestField(0)->text(), kEmptyMd5);
    EXPECT_EQ(Status(view.get()), QStringLiteral("0 bytes of text"));
    EXPECT_FALSE(view->CanOpenFile());

    QTest::mouseClick(view->SampleButton(), Qt::LeftButton);
    EXPECT_EQ(view->InputArea()->Text(), QStringLiteral("Hello, Gearloft!"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("16 bytes of text"));
    EXPECT_EQ(view->DigestField(0)->text(), HashLogic::DigestOf("Hello, Gearloft!", HashLogic::Md5, {}, false));

    // Two characters, but two UTF-8 bytes each (C3 A9 and C2 A0), so the status counts 4: the view
    // counts and hashes UTF-8 bytes, not characters.
    view->InputArea()->SetText(QStringLiteral("\u00e9\u00a0"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("4 bytes of text")); // the no-break space stays
    // CRLF, a lone CR and a lone LF each come out as one LF, so the same text gives the same
    // digest whichever line endings it was pasted with.
    view->InputArea()->SetText(QStringLiteral("a\r\nb\rc\nd"));
    EXPECT_EQ(view->InputText(), QStringLiteral("a\nb\nc\nd"));
    view->InputArea()->SetText(QStringLiteral("\u00e9\u00a0"));
    // A single space is a key like any other. If the field were trimmed, the status would lose its
    // HMAC note and the digests would be the unkeyed ones.
    view->HmacField()->setText(QStringLiteral(" "));
    EXPECT_EQ(Status(view.get()), QStringLiteral("4 bytes of text (HMAC)"));
    // The fields keep a fixed order that the tests index by number: 0 MD5, 1 SHA-1, 2 SHA-256, 3
    // SHA-512, 4 SHA3-256, 5 SHA3-512. Reordering them in the view breaks these lookups.
    EXPECT_EQ(view->DigestField(2)->text(), HashLogic::DigestOf("\xc3\xa9\xc2\xa0", HashLogic::Sha256, " ", false));
    view->UpperCheck()->setChecked(true);
    EXPECT_EQ(view->DigestField(5)->text(), HashLogic::DigestOf("\xc3\xa9\xc2\xa0", HashLogic::Sha3_512, " ", true));
    QTest::mouseClick(view->CopyButton(5), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view->DigestField(5)->text());

    // Clear keeps key and case.
    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(Status(view.get()), QStringLiteral("0 bytes of text (HMAC)"));
    EXPECT_TRUE(view->UpperCheck()->isChecked());
    EXPECT_EQ(view->HmacField()->text(), QStringLiteral(" "));
}

TEST(HashView, HashesFilesAndReturnsToText)
{
    DialogScope dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("file bytes");
    f.close();
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    // Opening for writing and closing again is enough to create the zero-byte file.
    e.close();

    HashTool tool;
    auto view = OpenView<HashUI>(tool);
    view->InputArea()->SetText(QStringLiteral("typed"));
    // Kept so that the failed attempt with a folder can be shown to leave the digests of the typed
    // text alone.
    const QString typedMd5 = view->DigestField(0)->text();

    dialogs.fake.openFile.clear(); // cancelled: nothing changes
    view->HashFileButton_Pressed();
    EXPECT_EQ(Status(view.get()), QStringLiteral("5 bytes of text"));

    // A folder is refused with a message, and the view stays in text mode with its old digests.
    dialogs.fake.openFile = dir.path();
    view->HashFileButton_Pressed();
    WaitForWorker(view->Worker());
    EXPECT_EQ(Status(view.get()), QStringLiteral("That is a folder, not a file."));
    EXPECT_EQ(view->DigestField(0)->text(), typedMd5);
    EXPECT_FALSE(view->InFileMode());

    dialogs.fake.openFile = path;
    view->HashFileButton_Pressed();
    WaitForWorker(view->Worker());
    EXPECT_TRUE(view->InFileMode());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Hashing the file data.bin (10 bytes). Edit the input text to go back to text."));
    EXPECT_EQ(view->DigestField(0)->text(), HashLogic::DigestOf("file bytes", HashLogic::Md5, {}, false));
    // The editor keeps the typed text while a file is being hashed, so its content alone does not
    // tell which mode the view is in; InFileMode() does.
    EXPECT_EQ(view->InputArea()->Text(), QStringLiteral("typed"));

    // The key recomputes over the file and keeps the file's status.
    view->HmacField()->setText(QStringLiteral("Jefe"));
    // There is no wait here, so this holds only if the ten bytes are hashed again before setText()
    // returns. Field 1 is read rather than field 0 to see that a second digest followed the key
    // too.
    EXPECT_EQ(view->DigestField(1)->text(), HashLogic::DigestOf("file bytes", HashLogic::Sha1, "Jefe", false));
    EXPECT_TRUE(Status(view.get()).startsWith(QStringLiteral("Hashing the file data.bin")));

    // Clipboard without text changes nothing.
    QApplication::clipboard()->clear();
    QTest::mouseClick(view->ClipboardButton(), Qt::LeftButton);
    EXPECT_TRUE(view->InFileMode());

    // A zero-byte file shows the digests of zero bytes.
    view->HmacField()->clear();
    dialogs.fake.openFile = empty;
    view->HashFileButton_Pressed();
    WaitForWorker(view->Worker());
    EXPECT_EQ(view->DigestField(0)->text(), kEmptyMd5);
    EXPECT_EQ(Status(view.get()), QStringLiteral("Hashing the file empty.txt (0 bytes). Edit the input text to go back to text."));

    // Typing returns to text.
    view->InputArea()->Event_InsertText(QStringLiteral("!"));
    EXPECT_FALSE(view->InFileMode());
    // Only the end of the status is compared, which leaves the byte count open but rules out both
    // the file status and the HMAC note.
    EXPECT_TRUE(Status(view.get()).endsWith(QStringLiteral(" bytes of text")));
}

// Files are hashed up to the hash engine's own 200 MB limit, not the 50 MB
// limit of the other file views.
TEST(HashView, HashesFilesUpToTwoHundredMegabytes)
{
    DialogScope dialogs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The rows sit on the edges: one byte past 50 MB (52,428,801) and exactly MaxFileBytes are
    // hashed, and one byte more is refused, so the limit itself is still allowed.
    const struct {
        qint64 size;
        const char* status; // empty: hashed
    } rows[] = {
        {50 * 1048576 + 1, ""},
        {HashLogic::MaxFileBytes, ""},
        {HashLogic::MaxFileBytes + 1, "That file is too large (the limit is 200 MB)."},
    };
    HashTool tool;
    // One view serves all the rows, so a row also shows that the file before it leaves nothing
    // behind.
    auto view = OpenView<HashUI>(tool);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        // Sparse: all zeros, no disk written.
        const QString path = dir.filePath(QStringLiteral("zeros-%1.bin").arg(row.size));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(row.size));
        f.close();
        dialogs.fake.openFile = path;
        view->HashFileButton_Pressed();
        WaitForWorker(view->Worker());
        // Looks at the first character: an empty string starts with its terminator, which is zero,
        // and so means that a digest is expected.
        if (*row.status) {
            EXPECT_EQ(Status(view.get()), QString::fromLatin1(row.status));
            continue;
        }
        EXPECT_EQ(Status(view.get()), HashLogic::FileStatus(QFileInfo(path).fileName(), row.size));
        // The expected digest is taken over the same number of zero bytes held in memory, so the
        // largest row needs a buffer of MaxFileBytes for this line.
        EXPECT_EQ(view->DigestField(0)->text(), HashLogic::DigestOf(QByteArray(row.size, '\0'), HashLogic::Md5, {}, false));
        QFile::remove(path);
    }
}

// A file too large to keep in memory is read again for a new key or case,
// off the UI thread, and keeps its file status.
TEST(HashView, LargeFileIsHashedAgainForANewKey)
{
    DialogScope dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    QByteArray data;
    // Grows past twice SyncBytes, so the file is well over the size handled at once. The running
    // number makes the lines differ, so a block that was dropped, repeated or swapped while
    // reading would change the digest.
    for (int i = 0; data.size() <= 2 * HashUI::SyncBytes; ++i)
        data += "line " + QByteArray::number(i) + " caf\xc3\xa9\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();

    HashTool tool;
    auto view = OpenView<HashUI>(tool);
    dialogs.fake.openFile = path;
    view->HashFileButton_Pressed();
    WaitForWorker(view->Worker());
    ASSERT_TRUE(view->InFileMode());
    EXPECT_EQ(view->DigestField(3)->text(), HashLogic::DigestOf(data, HashLogic::Sha512, {}, false));

    view->HmacField()->setText(QStringLiteral("Jefe"));
    // Checked straight after the key change: the worker being busy shows that the file is being
    // read again in the background and not on the UI thread.
    EXPECT_TRUE(view->Worker()->IsBusy());
    WaitForWorker(view->Worker());
    EXPECT_EQ(view->DigestField(4)->text(), HashLogic::DigestOf(data, HashLogic::Sha3_256, "Jefe", false));
    EXPECT_EQ(Status(view.get()), HashLogic::FileStatus(QStringLiteral("big.txt"), data.size()));
    view->UpperCheck()->setChecked(true);
    WaitForWorker(view->Worker());
    EXPECT_EQ(view->DigestField(1)->text(), HashLogic::DigestOf(data, HashLogic::Sha1, "Jefe", true));

    // The file went away: the status says so in the error colour.
    ASSERT_TRUE(QFile::remove(path));
    // Clearing the key asks for new digests, which needs the file once more, and that read now
    // fails.
    view->HmacField()->clear();
    WaitForWorker(view->Worker());
    EXPECT_TRUE(Status(view.get()).startsWith(QStringLiteral("Could not read the file: ")));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
}

TEST(HashView, LargeInputIsHashedOffTheUiThread)
{
    HashTool tool;
    auto view = OpenView<HashUI>(tool);
    // SyncBytes is 1,048,576, so this is ten bytes over it, and the status further down reads
    // 1,048,586. Plain ASCII keeps characters and bytes equal.
    const QString big(int(HashUI::SyncBytes) + 10, QLatin1Char('x'));
    view->InputArea()->SetText(big);
    EXPECT_TRUE(view->Worker()->IsBusy());
    EXPECT_TRUE(Status(view.get()).contains(QStringLiteral("hashing")));
    WaitForWorker(view->Worker());
    EXPECT_EQ(view->DigestField(0)->text(), HashLogic::DigestOf(big.toUtf8(), HashLogic::Md5, {}, false));
    EXPECT_EQ(Status(view.get()), QStringLiteral("1,048,586 bytes of text"));

    // A newer small input cancels the run; its result never shows.
    view->InputArea()->SetText(big);
    view->InputArea()->SetText(QString());
    // No events are processed between the two SetText() calls and this line, so the cancel has to
    // take effect inside the second call.
    EXPECT_FALSE(view->Worker()->IsBusy());
    EXPECT_EQ(view->DigestField(0)->text(), kEmptyMd5);
}

TEST(JwtView, SampleClearAndClipboard)
{
    JWTTool tool;
    auto view = OpenView<JWTUI>(tool);
    ASSERT_TRUE(view);
    // A fixed time (2023-11-14 22:13:20 UTC) keeps whatever is judged against the clock the same
    // on each run. It is set before a token is decoded.
    view->SetClock([] { return 1700000000.0; });
    EXPECT_EQ(Status(view.get()), QStringLiteral("Paste a JSON Web Token (it looks like xxxxx.yyyyy.zzzzz)."));
    EXPECT_FALSE(view->CanOpenFile());

    QTest::mouseClick(view->SampleButton(), Qt::LeftButton);
    EXPECT_EQ(view->SecretField()->text(), JwtLogic::SampleSecret());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Decoded."));
    EXPECT_EQ(view->SignatureLabel()->text(), QStringLiteral("Signature verified (HS256)"));
    EXPECT_EQ(TextColor(view->SignatureLabel()), kSuccess);
    // The header is shown as indented JSON and not as the compact text carried in the token.
    EXPECT_TRUE(view->HeaderArea()->Text().startsWith(QStringLiteral("{\n  \"alg\": \"HS256\"")));
    EXPECT_TRUE(view->ClaimsArea()->toPlainText().startsWith(QStringLiteral("sub:  1234567890")));

    QTest::mouseClick(view->CopyPayloadButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view->PayloadArea()->Text());

    // Emptying the secret: the note in the ordinary colour, not the verdict's.
    view->SecretField()->clear();
    EXPECT_EQ(view->SignatureLabel()->text(), QStringLiteral("Enter the secret above to check the HS256 signature."));
    EXPECT_NE(TextColor(view->SignatureLabel()), kSuccess);
    view->SecretField()->setText(QStringLiteral("wrong"));
    EXPECT_EQ(view->SignatureLabel()->text(), QStringLiteral("Invalid signature (HS256)"));
    EXPECT_EQ(TextColor(view->SignatureLabel()), kError);

    // Received text is trimmed; Clear keeps the secret.
    view->ReceiveText(QStringLiteral("  \n") + JwtLogic::SampleToken() + QStringLiteral("\n "));
    EXPECT_EQ(view->TokenArea()->Text(), JwtLogic::SampleToken());
    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_TRUE(view->TokenArea()->Text().isEmpty());
    EXPECT_TRUE(view->HeaderArea()->Text().isEmpty());
    EXPECT_TRUE(view->SignatureLabel()->text().isEmpty());
    EXPECT_EQ(view->SecretField()->text(), QStringLiteral("wrong"));
    // The last text this test copied was the payload, so an empty clipboard shows that copying an
    // empty header replaces it.
    QTest::mouseClick(view->CopyHeaderButton(), Qt::LeftButton);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());

    // A malformed token: error colour, outputs empty; markup stays text.
    view->TokenArea()->SetText(QStringLiteral("a.b"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("A JWT has three parts separated by dots; this has 2."));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    // Builds a header whose algorithm name contains markup, encoded as base64url without padding
    // as a JWT requires. The label must print the tags as characters, which Qt::PlainText ensures;
    // with automatic format detection Qt could render them as bold.
    view->TokenArea()->SetText(QString::fromLatin1(QByteArray(R"({"alg":"<b>x</b>"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + QStringLiteral(".e30.x"));
    EXPECT_EQ(view->SignatureLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->SignatureLabel()->text(), QStringLiteral("Algorithm <b>x</b>: the signature is not checked (it needs a public key)."));
}

TEST(JwtView, EditorsShareTheWidth)
{
    JWTTool tool;
    auto view = OpenView<JWTUI>(tool);
    // 744 and 745 give an even and an odd remainder after the margins, so the rounding is covered
    // as well.
    for (const int w : {744, 745, 1000}) {
        view->resize(w, 716);
        // Qt holds back the resize event of a widget that is not visible, so the layout is run
        // directly.
        view->ArrangeControls();
        // Two margins and the gap, 12 each, make the 36. At 744 both editors are 354 wide and the
        // second starts at 378; at 745 the half is still 354 and the second takes the spare pixel
        // with 355, so it ends at w - 12 either way.
        const int half = (w - 36) / 2;
        EXPECT_EQ(view->HeaderArea()->geometry(), QRect(12, 218, half, 110));
        EXPECT_EQ(view->PayloadArea()->geometry(), QRect(half + 24, 218, w - 12 - half - 24, 110));
        EXPECT_EQ(view->PayloadLabel()->x(), view->PayloadArea()->x());
    }
}

TEST(JwtView, LongTokenDecodesOffTheUiThread)
{
    JWTTool tool;
    auto view = OpenView<JWTUI>(tool);
    // The value alone has SyncChars characters, and base64 makes it a third longer, so the token
    // is certain to be past the limit.
    const QByteArray payload = "{\"sub\":\"" + QByteArray(int(JWTUI::SyncChars), 'a') + "\"}";
    const QString token = QStringLiteral("eyJhbGciOiJub25lIn0.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".");
    view->TokenArea()->SetText(token);
    // Still the interim text, because the result cannot arrive before events are processed in the
    // wait below.
    EXPECT_EQ(Status(view.get()), QStringLiteral("Decoding\u2026"));
    WaitForWorker(view->Worker());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Decoded."));
    EXPECT_EQ(view->SignatureLabel()->text(), QStringLiteral("Unsecured token (alg: none): there is no signature to check."));
    EXPECT_TRUE(view->ClaimsArea()->toPlainText().startsWith(QStringLiteral("sub:  aaa")));
}

TEST(JwtTool, Detect)
{
    JWTTool tool;
    // A score of 95 needs three parts and a start of eyJ in either case. Parts may be empty, outer
    // blanks are ignored and a line break inside is allowed, but an inner space is not: "eyJa
    // b.c.d" has three parts and still gets 0.
    const struct { QString text; qint64 score; } cases[] = {
        {JwtLogic::SampleToken(), 95}, {QStringLiteral("  ") + JwtLogic::SampleToken() + QStringLiteral("\n"), 95},
        {QStringLiteral("EYJa.b.c"), 95}, {QStringLiteral("eyJ.."), 95}, {QStringLiteral("eyJa.b\n.c"), 95},
        {QStringLiteral("eyJa.b"), 0}, {QStringLiteral("eyJa.b.c.d"), 0}, {QStringLiteral("eyJa b.c.d"), 0},
        {QString(), 0}, {QStringLiteral("abc.def.ghi"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tool.Detect(c.text), c.score) << c.text.toStdString();
}

TEST(JwtView, TokenWrapsAndALongOneStaysInTheEditor)
{
    JWTTool tool;
    auto view = OpenView<JWTUI>(tool);
    view->resize(744, 716);
    view->show();
    view->SetClock([] { return 1700000000.0; });
    // A 350-character token wraps: several lines, no horizontal scrolling.
    const QString token = JwtLogic::SampleToken() + QStringLiteral("x").repeated(350 - int(JwtLogic::SampleToken().size()));
    view->ReceiveText(token);
    // The line layout read below is made only once the shown widget has handled its events.
    QApplication::processEvents();
    QPlainTextEdit* wrap = view->TokenWrapArea();
    ASSERT_TRUE(wrap->isVisible());
    EXPECT_FALSE(view->TokenArea()->isVisible());
    EXPECT_EQ(wrap->toPlainText(), token);
    EXPECT_EQ(wrap->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The token has no line break and so is a single block; more than one line in it can only come
    // from wrapping.
    EXPECT_GT(wrap->document()->firstBlock().layout()->lineCount(), 1);

    // Typing in it decodes as the editor would.
    wrap->setPlainText(JwtLogic::SampleToken());
    EXPECT_EQ(view->TokenArea()->Text(), JwtLogic::SampleToken());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Decoded."));
    wrap->setPlainText(QStringLiteral("a.b"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("A JWT has three parts separated by dots; this has 2."));

    // Past the bound the editor shows the token on one line, quick at any
    // length; coming back under it wraps again.
    const QString big = QStringLiteral("a").repeated(int(JWTUI::WrapChars) + 1);
    view->ReceiveText(big);
    EXPECT_TRUE(view->TokenArea()->isVisible());
    EXPECT_FALSE(wrap->isVisible());
    // The wrapping area is emptied as well as hidden, so it does not keep a second, outdated copy
    // of the token.
    EXPECT_TRUE(wrap->document()->isEmpty());
    view->ReceiveText(QStringLiteral("a.b.c"));
    EXPECT_TRUE(wrap->isVisible());
    EXPECT_EQ(wrap->toPlainText(), QStringLiteral("a.b.c"));

    // A paste too long for the wrapping area goes to the editor.
    wrap->setFocus();
    // With the old "a.b.c" selected the paste replaces it all, so the editor has to end up with
    // exactly the pasted text.
    wrap->selectAll();
    QApplication::clipboard()->setText(big);
    wrap->paste();
    EXPECT_EQ(view->TokenArea()->Text(), big);
    EXPECT_TRUE(view->TokenArea()->isVisible());
}
