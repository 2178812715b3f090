/*
 * Exercises both halves of the QR code view: creating a code from text, with preview, copy and
 * save, and reading codes from a file, the clipboard or the camera. Each half has its own status
 * label. File dialogs are replaced by a fake that hands back a path set by the test and records
 * what it was asked. Pictures that were saved or painted are read back with the barcode reader, so
 * the tests check that they really scan and not just their size.
 */
#include "FileSizeLimit.h"
#include "EncodingUiTestSupport.h"
#include "ui/SegmentedButton.h"
#include "tools/encoding/barcode/BarcodeImage.h"
#include "tools/encoding/ui/BarcodeScanner.h"
#include "tools/encoding/ui/QRCodeTool.h"
#include "tools/encoding/ui/QRCodeUI.h"
#include "EventWait.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <sys/stat.h>

using namespace EncodingUiTest;

namespace {

class QRCodeUITest : public ::testing::Test {
protected:
    void SetUp() override { view = OpenView<QRCodeUI>(tool); }
    QString CreateStatus() const { return view->CreateStatus()->text(); }
    QString ReadStatus() const { return view->ReadStatus()->text(); }
    // Returns the canvas's own picture by reference, so each call sees the current preview.
    const QImage& Preview() const { return view->QRCanvas()->Picture(); }

    QRCodeTool tool;
    std::unique_ptr<QRCodeUI> view;
};

} // namespace

TEST_F(QRCodeUITest, OpensWithThePlaceholder)
{
    EXPECT_TRUE(Preview().isNull());
    EXPECT_EQ(CreateStatus(), "Type or paste some text above.");
    EXPECT_EQ(ReadStatus(), "");
    EXPECT_EQ(view->TypeMenu()->SelectedSegmentIndex(), 0);
    // Segment 1 is the 512 pixel export.
    EXPECT_EQ(view->SizeMenu()->SelectedSegmentIndex(), 1);
    EXPECT_FALSE(view->CanOpenFile());
    // Even a link gets 0: this tool never claims a text for itself.
    EXPECT_EQ(tool.Detect(QStringLiteral("https://example.com")), 0);
}

TEST_F(QRCodeUITest, PreviewFollowsTextAndType)
{
    // A code is centred in the 220 pixel square that starts at (10, 10). A Code 128 picture is 73
    // high, so its top is at 10 + (220 - 73) / 2 = 83.5. Refused text leaves a null picture, whose
    // size is 0 by 0.
    struct Case {
        QString text;
        int type;
        QSize size;
        QPointF origin;
        QString status;
        bool isError;
    } cases[] = {
        {"abc", 0, {220, 220}, {10, 10}, "3 bytes encoded.", false},
        {"a", 0, {220, 220}, {10, 10}, "1 bytes encoded.", false},
        {QStringLiteral("\u00E9"), 0, {220, 220}, {10, 10}, "2 bytes encoded.", false},
        {QString(1234, QLatin1Char('7')), 0, {220, 220}, {10, 10}, "1,234 bytes encoded.", false},
        {"abc", 1, {220, 73}, {10, 83.5}, "3 bytes encoded.", false},
        {QStringLiteral("ab\u4E2D"), 1, {0, 0}, {}, QStringLiteral("That text can't be turned into this barcode: Bad character in input: \u4E2D"), true},
    };
    for (const Case& c : cases) {
        Click(view->TypeMenu()->Segment(c.type));
        view->ReceiveText(c.text);
        EXPECT_EQ(Preview().size(), c.size) << c.text.toStdString();
        if (!c.isError)
            EXPECT_EQ(view->QRCanvas()->PictureOrigin(), c.origin);
        EXPECT_EQ(CreateStatus(), c.status);
        EXPECT_EQ(IsError(view->CreateStatus()), c.isError);
    }
    // The last row left an error showing, and empty text has to replace it with the prompt.
    view->ReceiveText(QString());
    EXPECT_TRUE(Preview().isNull());
    EXPECT_EQ(CreateStatus(), "Type or paste some text above.");
}

// A Code 128 text too long for the preview at one pixel per module is shown
// scaled down, not refused; while each module still has a pixel, the preview
// as painted reads back.
TEST_F(QRCodeUITest, LongCode128TextsArePreviewed)
{
    // 71 characters, so it is doubled below to reach 80.
    const QString pool = QStringLiteral("Gearloft barcode-preview: The Quick Brown Fox Jumps Over The Lazy Dog! ");
    Click(view->TypeMenu()->Segment(1));
    // Code 128 takes 11 modules per symbol and 13 for the stop. With start and check symbols, 16
    // characters need 18 * 11 + 13 = 211 modules, which fit in 220 pixels; 40 characters need 475
    // and 80 need 915.
    for (const int length : {16, 40, 80}) {
        const QString text = (pool + pool).left(length);
        SCOPED_TRACE(text.toStdString());
        view->ReceiveText(text);
        EXPECT_EQ(Preview().size(), QSize(220, 73));
        EXPECT_EQ(view->QRCanvas()->PictureOrigin(), QPointF(10, 83.5));
        EXPECT_EQ(CreateStatus(), QString::number(length) + QStringLiteral(" bytes encoded."));
        EXPECT_FALSE(IsError(view->CreateStatus()));
        // Row 36 is the middle of the 73 rows. Counting its dark pixels shows that scaling down
        // has not washed the bars out to a pale grey.
        int dark = 0;
        for (int x = 0; x < Preview().width(); ++x)
            dark += qGray(Preview().pixel(x, 36)) < 128;
        EXPECT_GT(dark, 50);
        const QImage painted = view->QRCanvas()->grab().toImage();
        if (length == 16)
            EXPECT_EQ(BarcodeImage::FromImage(painted), QStringList{text});
        // The size menu sets the export alone, so the preview must stay as it is.
        for (const int size : {0, 1, 2}) {
            Click(view->SizeMenu()->Segment(size));
            EXPECT_EQ(Preview().size(), QSize(220, 73));
        }
    }
    // What the symbology cannot hold is still refused.
    view->ReceiveText(QString(81, QLatin1Char('x')));
    EXPECT_TRUE(Preview().isNull());
    EXPECT_TRUE(CreateStatus().startsWith(QStringLiteral("That text can't be turned into this barcode: ")));
    EXPECT_TRUE(IsError(view->CreateStatus()));
}

TEST_F(QRCodeUITest, CopiesAndSavesAtTheExportSize)
{
    // Lives to the end of the test, then removes the fake service again.
    DialogsScope dialogs;
    // Nothing happens without text.
    Click(view->CopyImageButton());
    Click(view->SaveButton());
    // With no text the save stops before it asks for a file.
    EXPECT_EQ(dialogs.fake.saveCalls, 0);
    EXPECT_EQ(CreateStatus(), "Type or paste some text above.");

    view->ReceiveText(QStringLiteral("Gearloft 128"));
    Click(view->TypeMenu()->Segment(1));
    Click(view->SizeMenu()->Segment(2));
    Click(view->CopyImageButton());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1024, 341));
    EXPECT_EQ(CreateStatus(), "Copied a 1024 pixel image.");

    Click(view->SizeMenu()->Segment(0));
    Click(view->SaveButton()); // cancelled
    // The name was offered although no file came of it, and the status of the earlier copy stays.
    EXPECT_EQ(dialogs.fake.suggested, "barcode.png");
    EXPECT_EQ(CreateStatus(), "Copied a 1024 pixel image.");

    QTemporaryDir dir;
    dialogs.fake.saveFile = dir.filePath(QStringLiteral("code.png"));
    Click(view->SaveButton());
    EXPECT_EQ(CreateStatus(), "Saved code.png.");
    const QImage saved(dialogs.fake.saveFile, "PNG");
    EXPECT_EQ(saved.size(), QSize(256, 85));
    EXPECT_EQ(BarcodeImage::FromImage(saved), QStringList{QStringLiteral("Gearloft 128")});

    Click(view->TypeMenu()->Segment(0));
    // Saves over the barcode just written, so the square size read back proves that the file was
    // replaced.
    Click(view->SaveButton());
    EXPECT_EQ(dialogs.fake.suggested, "qrcode.png");
    EXPECT_EQ(QImage(dialogs.fake.saveFile).size(), QSize(256, 256));

    // The folders do not exist, so the file cannot be created.
    dialogs.fake.saveFile = dir.filePath(QStringLiteral("missing/folder/code.png"));
    Click(view->SaveButton());
    EXPECT_TRUE(CreateStatus().startsWith("Could not save the image: "));
    EXPECT_TRUE(IsError(view->CreateStatus()));
}

TEST_F(QRCodeUITest, ReadsCodesFromFilesAndTheClipboard)
{
    DialogsScope dialogs;
    QTemporaryDir dir;
    // Wide enough for both codes side by side with white around each: the QR code ends at x 266
    // and the barcode starts at x 400.
    QImage sheet(760, 320, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        // The painter has to be gone before the sheet is saved, hence the block.
        QPainter p(&sheet);
        p.drawImage(10, 10, BarcodeImage::Image(QStringLiteral("one"), 256, 256, BarcodeImage::QRCode));
        p.drawImage(400, 100, BarcodeImage::Image(QStringLiteral("two"), 320, 106, BarcodeImage::Code128));
    }
    const QString two = dir.filePath(QStringLiteral("two.png"));
    ASSERT_TRUE(sheet.save(two));
    dialogs.fake.openFile = two;
    Click(view->OpenImageButton());
    QStringList lines = view->ResultArea()->toPlainText().split(QLatin1Char('\n'));
    // Sorted so that the check does not depend on which code is found first.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(ReadStatus(), "Found 2 codes.");
    EXPECT_FALSE(IsError(view->ReadStatus()));

    const QString notImage = dir.filePath(QStringLiteral("note.txt"));
    QFile f(notImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    dialogs.fake.openFile = notImage;
    Click(view->OpenImageButton());
    EXPECT_TRUE(ReadStatus().startsWith("Could not open that file as an image: "));
    EXPECT_TRUE(IsError(view->ReadStatus()));
    EXPECT_FALSE(view->ResultArea()->toPlainText().isEmpty()); // left as it was

    SetClipboard(QStringLiteral("only text"));
    Click(view->PasteImageButton());
    EXPECT_EQ(ReadStatus(), "There is no image on the clipboard.");
    EXPECT_FALSE(view->ResultArea()->toPlainText().isEmpty());

    QGuiApplication::clipboard()->setImage(BarcodeImage::Image(QStringLiteral("pasted"), 300, 300, 0));
    Click(view->PasteImageButton());
    // A successful read replaces the earlier lines and does not add to them.
    EXPECT_EQ(view->ResultArea()->toPlainText(), "pasted");
    EXPECT_EQ(ReadStatus(), "Found 1 code.");
    Click(view->CopyResultButton());
    EXPECT_EQ(Clipboard(), "pasted");

    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    view->ReadPicture(blank);
    // A picture without codes clears the result, unlike a file or clipboard that gave no picture
    // at all.
    EXPECT_EQ(view->ResultArea()->toPlainText(), "");
    EXPECT_EQ(ReadStatus(), "No QR code or barcode was found in that image.");
    EXPECT_TRUE(IsError(view->ReadStatus()));
}

TEST_F(QRCodeUITest, ScanWithoutACameraFails)
{
    // With a camera present the scan could start, and the failure expected below would not come.
    if (BarcodeScanner::HasCamera())
        GTEST_SKIP() << "a camera is attached";
    view->ReceiveText(QStringLiteral("kept"));
    QSignalSpy failed(view->Scanner(), &BarcodeScanner::ScanFailed);
    Click(view->ScanButton());
    EXPECT_EQ(ReadStatus(), "Point the camera at a QR code or barcode...");
    // The failure may already have been recorded, and waiting for another one would then run out
    // of time.
    ASSERT_TRUE(failed.count() == 1 || WaitForNext(failed));
    EXPECT_EQ(ReadStatus(), "The camera scan failed. Check that Gearloft is allowed to use the camera.");
    EXPECT_TRUE(IsError(view->ReadStatus()));
    EXPECT_FALSE(view->Scanner()->IsScanning());
    // A failed scan must not touch the text on the creating side.
    EXPECT_EQ(view->InputArea()->toPlainText(), "kept");
}

TEST_F(QRCodeUITest, ASaveThatFailsPartWayKeepsTheOldPicture)
{
    DialogsScope dialogs;
    view->ReceiveText(QStringLiteral("Gearloft"));
    QTemporaryDir dir;
    dialogs.fake.saveFile = dir.filePath(QStringLiteral("keep.png"));
    {
        // The block closes this file before the view saves over it.
        QFile old(dialogs.fake.saveFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old picture");
    }
    {
        // Limits file size for the click alone. A PNG of this code needs more than 64 bytes, so
        // writing fails with EFBIG after it has begun.
        FileSizeLimit limit(64);
        Click(view->SaveButton());
    }
    EXPECT_EQ(CreateStatus(), QStringLiteral("Could not save the image: ") + qt_error_string(EFBIG));
    EXPECT_TRUE(IsError(view->CreateStatus()));
    QFile saved(dialogs.fake.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("the old picture"));
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("keep.png")}));
}

TEST_F(QRCodeUITest, OpenImageRefusesWhatIsNotARegularFile)
{
    DialogsScope dialogs;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Opening a pipe that has no writer would block, and /dev/zero never ends, so both have to be
    // turned down before any reading starts.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        dialogs.fake.openFile = path;
        Click(view->OpenImageButton());
        EXPECT_EQ(ReadStatus(), QStringLiteral("That is not a regular file.")) << path.toStdString();
        EXPECT_TRUE(IsError(view->ReadStatus()));
    }
}
