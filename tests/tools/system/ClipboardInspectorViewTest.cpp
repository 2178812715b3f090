/*
 * Runs the clipboard inspector against the real application clipboard. A test puts formats on it
 * with SetClipboard, opens the view, which reads the clipboard as it opens, then selects rows and
 * checks the detail, preview, status and saved files. Later changes to the clipboard reach the
 * listing only through a refresh, the watch action or showing the view again, and several tests
 * use that delay on purpose. The fixture resets settings, dialogs and clipboard around each test
 * because all three are shared by the process.
 */
#include "FileSizeLimit.h"
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include "common/Format.h"
#include "tools/system/ui/ClipboardInspectorTool.h"
#include "tools/system/ui/ClipboardInspectorUI.h"
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QColor kError(220, 60, 50);

// Encodes through a QBuffer, so the result is what a PNG file of that size would hold, without
// touching the disk.
QByteArray PngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it makes the encoded bytes the same on each run.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Replaces the whole clipboard content. A null text or image is left out, so SetClipboard({})
// offers no format of its own.
void SetClipboard(std::initializer_list<std::pair<const char*, QByteArray>> formats, const QString* text = nullptr,
                  const QImage* image = nullptr)
{
    auto* data = new QMimeData;
    if (text)
        data->setText(*text);
    if (image)
        data->setImageData(*image);
    for (const auto& f : formats)
        data->setData(QString::fromUtf8(f.first), f.second);
    // The clipboard takes ownership of the object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QStringList Names(QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Selects the first row with this name, as a click would, so the view loads its detail. With equal
// names the later ones cannot be reached this way.
void Select(QTreeWidget* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == name) {
            list->setCurrentItem(list->topLevelItem(i));
            return;
        }
    }
    // Does not stop the test: the old selection stays, and the checks that follow may fail as
    // well.
    ADD_FAILURE() << "no row " << name.toStdString();
}

QString SelectedName(QTreeWidget* list)
{
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

class ClipboardView : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::ResetForTesting();
        // No extra names at the start, so the listing does not depend on what an earlier test
        // stored.
        Settings::SetString(QStringLiteral("clipboardExtras"), QString());
        Dialogs::SetService(&dialogs);
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The view goes first, while the dialog service and the clipboard content it was opened
        // with are still there.
        view.reset();
        Dialogs::SetService(nullptr);
        QGuiApplication::clipboard()->clear();
    }
    // Call this after the clipboard and the settings are prepared, since the view reads both while
    // opening.
    void Open() { view = OpenView<ClipboardInspectorUI>(tool); }

    ClipboardInspectorTool tool;
    FakeDialogs dialogs;
    QTemporaryDir dir;
    // Declared last, so it would also be destroyed before the tool it was opened from.
    std::unique_ptr<ClipboardInspectorUI> view;
};

} // namespace

TEST_F(ClipboardView, EmptyClipboard)
{
    Open();
    ASSERT_TRUE(view);
    EXPECT_EQ(tool.Detect(QStringLiteral("text/html")), 0);
    EXPECT_EQ(view->FormatList()->topLevelItemCount(), 0);
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("The clipboard is empty, or holds only formats this tool does not check for."));
    EXPECT_TRUE(view->DetailArea()->isVisible());
    EXPECT_FALSE(view->Preview()->isVisible());
    EXPECT_TRUE(view->InfoLabel()->text().isEmpty());
    EXPECT_TRUE(view->Signature().isEmpty());
    EXPECT_EQ(view->FormatList()->headerItem()->text(0), QStringLiteral("Format"));
    EXPECT_EQ(view->FormatList()->headerItem()->text(1), QStringLiteral("Size"));

    // Nothing selected: Save does nothing.
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.saveCalls, 0);
    // With no text on the clipboard the button reports an error and has nothing to convert.
    QTest::mouseClick(view->PlainButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("There is no text on the clipboard."));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
}

TEST_F(ClipboardView, ShowingTheViewAgainReadsTheClipboardAgain)
{
    const QString first = QStringLiteral("first");
    SetClipboard({}, &first);
    Open();
    view->show();
    QApplication::processEvents();
    ASSERT_EQ(view->DetailArea()->toPlainText(), first);
    // Another tool is shown while the clipboard changes (no watching).
    view->hide();
    const QImage picture(40, 30, QImage::Format_RGB32);
    // The new content has no text at all, so a listing that still shows a text row must be the old
    // one.
    SetClipboard({}, nullptr, &picture);
    QApplication::processEvents();
    // The hidden view keeps showing the old text; the reading happens when it is shown again.
    EXPECT_EQ(view->DetailArea()->toPlainText(), first);
    view->show();
    QApplication::processEvents();
    EXPECT_FALSE(Names(view->FormatList()).contains(QStringLiteral("Text (plain)"))) << qPrintable(Names(view->FormatList()).join(", "));
    EXPECT_FALSE(view->SelectedPicture().isNull());
    EXPECT_EQ(view->SelectedPicture().size(), QSize(40, 30));
}

TEST_F(ClipboardView, ListsTextRawAndExtrasAndShowsEach)
{
    // The empty entry between the two semicolons is dropped. The second name stays in Extras() but
    // gets no row, because the clipboard does not hold that format.
    Settings::SetString(QStringLiteral("clipboardExtras"), QStringLiteral("My Format;;application/x-thing"));
    const QString text = QStringLiteral("Hello");
    // The length is passed for the two raw bytes, so they are taken as data and not as a string
    // that ends at a zero.
    SetClipboard({{"text/html", QByteArray("<b>x</b>")}, {"My Format", QByteArray("\x01\x02", 2)}}, &text);
    Open();
    EXPECT_EQ(view->Extras(), (QStringList{QStringLiteral("My Format"), QStringLiteral("application/x-thing")}));
    // Plain text comes first, then the formats known to the tool, then the extra names.
    EXPECT_EQ(Names(view->FormatList()), (QStringList{QStringLiteral("Text (plain)"), QStringLiteral("text/html"), QStringLiteral("My Format")}));
    EXPECT_EQ(view->FormatList()->topLevelItem(0)->text(1), QStringLiteral("5 B"));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("3 formats found."));
    EXPECT_EQ(SelectedName(view->FormatList()), QStringLiteral("Text (plain)"));
    EXPECT_EQ(view->DetailArea()->toPlainText(), text);
    EXPECT_EQ(view->InfoLabel()->text(), QStringLiteral("5 characters, 5 bytes, 1 line. Line endings: none."));
    EXPECT_TRUE(view->SelectedIsText());

    struct Case {
        const char* row;
        QString info;
        QString detail;
        bool isText;
        const char* suggested;
    };
    // The hex column of the dump is 48 characters wide: two bytes with their space take 5, so 43
    // blanks fill it up before the text column, where bytes that cannot be printed become dots.
    const Case cases[] = {
        {"text/html", QStringLiteral("text/html: 8 bytes."), QStringLiteral("<b>x</b>"), true, "clipboard.txt"},
        {"My Format", QStringLiteral("My Format: 2 bytes."), QStringLiteral("000000  01 02") + QString(43, QLatin1Char(' ')) + QStringLiteral(" .."), false, "clipboard.bin"},
        {"Text (plain)", QStringLiteral("5 characters, 5 bytes, 1 line. Line endings: none."), text, true, "clipboard.txt"},
    };
    // Ends on the row that was selected at first, so going back to a row is covered too.
    for (const Case& c : cases) {
        Select(view->FormatList(), QString::fromUtf8(c.row));
        EXPECT_EQ(view->InfoLabel()->text(), c.info) << c.row;
        EXPECT_EQ(view->DetailArea()->toPlainText(), c.detail) << c.row;
        EXPECT_EQ(view->SelectedIsText(), c.isText) << c.row;
        EXPECT_TRUE(view->DetailArea()->isVisible()) << c.row;

        const QString file = dir.filePath(QString::fromUtf8(c.suggested));
        // The fake returns this path as the user's choice and records the name the view proposed.
        // Both text rows use clipboard.txt, so the later save also replaces an existing file.
        dialogs.saveFile = file;
        QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
        EXPECT_EQ(dialogs.suggested, QString::fromUtf8(c.suggested)) << c.row;
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.row;
        // What is written has to be the data of the selected row and not the text on display,
        // which for "My Format" is a hex dump.
        EXPECT_EQ(saved.readAll(), view->SelectedData()) << c.row;
        EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Saved ") + QString::fromUtf8(c.suggested) + QLatin1Char('.'));
    }

    // A cancelled dialog writes nothing and says nothing.
    view->SetStatus(QStringLiteral("before"), false);
    dialogs.saveFile.clear();
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("before"));

    // The selection follows its tag across a refresh.
    Select(view->FormatList(), QStringLiteral("My Format"));
    QTest::mouseClick(view->RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(SelectedName(view->FormatList()), QStringLiteral("My Format"));
    // "My Format" is no longer on the clipboard, so the selection cannot be kept and goes to the
    // first row.
    SetClipboard({{"text/html", QByteArray("<i>")}}, &text);
    view->Refresh();
    EXPECT_EQ(SelectedName(view->FormatList()), QStringLiteral("Text (plain)"));
}

TEST_F(ClipboardView, PicturesPreviewAndSave)
{
    const QImage image(640, 480, QImage::Format_RGB32);
    const QByteArray png = PngBytes(3, 2);
    SetClipboard({{"image/png", png}}, nullptr, &image);
    Open();
    const QStringList names = Names(view->FormatList());
    // The number of rows is left open; the checks need only the decoded picture in front and the
    // raw PNG somewhere after it.
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[0], QStringLiteral("Picture (640 x 480)"));
    // The decoded picture has no byte size of its own, so the column stays blank.
    EXPECT_EQ(view->FormatList()->topLevelItem(0)->text(1), QString());
    EXPECT_TRUE(names.contains(QStringLiteral("image/png")));
    EXPECT_TRUE(view->Preview()->isVisible());
    EXPECT_FALSE(view->DetailArea()->isVisible());
    EXPECT_EQ(view->InfoLabel()->text(), QStringLiteral("Picture, 640 x 480 pixels."));

    dialogs.saveFile = dir.filePath(QStringLiteral("clipboard.png"));
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.suggested, QStringLiteral("clipboard.png"));
    // Loading the file again shows that it is a complete picture at full size and not the scaled
    // preview.
    EXPECT_EQ(QImage(dialogs.saveFile).size(), QSize(640, 480));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Saved clipboard.png."));

    // An encoded raw picture is previewed but saved as the clipboard's own bytes.
    Select(view->FormatList(), QStringLiteral("image/png"));
    EXPECT_TRUE(view->Preview()->isVisible());
    // The two pictures differ in size on purpose: 3 x 2 can only come from the raw bytes and 640 x
    // 480 only from the decoded picture.
    EXPECT_EQ(view->InfoLabel()->text(), QStringLiteral("image/png: ") + QString::number(png.size()) + QStringLiteral(" bytes. Image, 3 x 2 pixels."));
    EXPECT_FALSE(view->SelectedIsText());
    EXPECT_EQ(view->Preview()->Picture().size(), QSize(3, 2));
    dialogs.saveFile = dir.filePath(QStringLiteral("raw.bin"));
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    // A raw format is offered as .bin even when it can be previewed, since its bytes are written
    // unchanged.
    EXPECT_EQ(dialogs.suggested, QStringLiteral("clipboard.bin"));
    QFile raw(dialogs.saveFile);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), png);
}

TEST_F(ClipboardView, GonePictureReportsAndSavesNothing)
{
    const QImage image(10, 10, QImage::Format_RGB32);
    SetClipboard({}, nullptr, &image);
    Open();
    const QString text = QStringLiteral("now text");
    // The view is not refreshed, so its list still has the picture row although the clipboard now
    // holds only text.
    SetClipboard({}, &text);
    // Rows are addressed by a tag and not by their visible name: "picture", "text", or "raw:"
    // followed by the format name.
    view->ShowDetail(QStringLiteral("picture"));
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(QStringLiteral("Could not read that format: ")));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    EXPECT_TRUE(view->DetailArea()->toPlainText().isEmpty());

    const QString file = dir.filePath(QStringLiteral("clipboard.png"));
    dialogs.saveFile = file;
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(QStringLiteral("Could not save the file: ")));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    // The failure has to come before the file is created, so no empty file is left at the chosen
    // path.
    EXPECT_FALSE(QFile::exists(file));

}

TEST_F(ClipboardView, CopyAsPlainTextReplacesEverything)
{
    // 1,234 characters but 1,235 bytes in UTF-8, so the message can be told to count characters.
    const QString text = QString(1233, QLatin1Char('a')) + QStringLiteral("\u00e9");
    SetClipboard({{"text/html", QByteArray("<p>")}}, &text);
    Open();
    EXPECT_EQ(view->FormatList()->topLevelItemCount(), 2);
    QTest::mouseClick(view->PlainButton(), Qt::LeftButton);
    EXPECT_EQ(Names(view->FormatList()), QStringList{QStringLiteral("Text (plain)")});
    // The clipboard itself is asked as well, because the view's list could be right while the old
    // format was still on offer.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/html")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("The clipboard now holds only plain text (1,234 characters)."));
    EXPECT_NE(TextColor(view->StatusLabel()), kError);
}

TEST_F(ClipboardView, WatchRefreshesOnlyOnChange)
{
    const QString first = QStringLiteral("one");
    SetClipboard({{"text/html", QByteArray("<p>")}}, &first);
    Open();
    EXPECT_FALSE(view->WatchTimer()->isActive());
    view->WatchCheck()->setChecked(true);
    EXPECT_TRUE(view->WatchTimer()->isActive());
    EXPECT_EQ(view->WatchTimer()->interval(), 1000);
    EXPECT_EQ(view->FormatList()->topLevelItemCount(), 2);

    Select(view->FormatList(), QStringLiteral("text/html"));
    view->SetStatus(QStringLiteral("unchanged"), false);
    // The timer's action is called directly, so the test need not wait out the 1000 ms interval.
    view->WatchTimer_Action();
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("unchanged"));

    // Other raw bytes under the same names do not count as a change.
    SetClipboard({{"text/html", QByteArray("<div>")}}, &first);
    view->WatchTimer_Action();
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("unchanged"));

    const QString second = QStringLiteral("two");
    // A new text and one more format: now the action rebuilds the list, but keeps the selection on
    // text/html, which is still there.
    SetClipboard({{"text/html", QByteArray("<p>")}, {"text/csv", QByteArray("a,b")}}, &second);
    view->WatchTimer_Action();
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("3 formats found."));
    EXPECT_EQ(SelectedName(view->FormatList()), QStringLiteral("text/html"));
    // After a refresh the stored signature equals the current one; otherwise the next tick would
    // refresh again with nothing changed.
    EXPECT_EQ(view->StoredSignature(), view->Signature());

    // A hidden view does no clipboard work.
    view->hide();
    SetClipboard({}, &first);
    view->WatchTimer_Action();
    // Still the three rows from before, though the clipboard now holds one format.
    EXPECT_EQ(view->FormatList()->topLevelItemCount(), 3);
    view->show();
    view->WatchTimer_Action();
    EXPECT_EQ(view->FormatList()->topLevelItemCount(), 1);

    view->WatchCheck()->setChecked(false);
    EXPECT_FALSE(view->WatchTimer()->isActive());
}

TEST_F(ClipboardView, CheckAddsExtraNames)
{
    SetClipboard({{"My Format", QByteArray("m")}});
    Open();
    // The format is on the clipboard, but under a name the tool was not told to check, so it is
    // not listed.
    EXPECT_EQ(view->FormatList()->topLevelItemCount(), 0);

    struct Case {
        const char* field;
        QStringList extras;
        const char* setting;
        const char* fieldAfter;
        bool error;
    };
    // The rows build on each other: each starts with the names the earlier ones added. Blank input
    // is ignored without an error, outer blanks are trimmed, and a semicolon is refused because it
    // separates the names in the setting. Refused input stays in the field, while a name that is
    // taken clears it. A repeated name is stored twice.
    const Case cases[] = {
        {"   ", {}, "", "   ", false},
        {"  My Format  ", {QStringLiteral("My Format")}, "My Format", "", false},
        {"a;b", {QStringLiteral("My Format")}, "My Format", "a;b", true},
        {"My Format", {QStringLiteral("My Format"), QStringLiteral("My Format")}, "My Format;My Format", "", false},
    };
    for (const Case& c : cases) {
        view->ExtraField()->setText(QString::fromUtf8(c.field));
        QTest::mouseClick(view->ExtraButton(), Qt::LeftButton);
        EXPECT_EQ(view->Extras(), c.extras) << c.field;
        EXPECT_EQ(Settings::GetString(QStringLiteral("clipboardExtras"), QString()), QString::fromUtf8(c.setting)) << c.field;
        EXPECT_EQ(view->ExtraField()->text(), QString::fromUtf8(c.fieldAfter)) << c.field;
        EXPECT_EQ(TextColor(view->StatusLabel()) == kError, c.error) << c.field;
    }
    // The name stored twice gives two rows for the one format.
    EXPECT_EQ(Names(view->FormatList()), (QStringList{QStringLiteral("My Format"), QStringLiteral("My Format")}));
    EXPECT_EQ(SelectedName(view->FormatList()), QStringLiteral("My Format"));
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("2 formats found."));
}

TEST_F(ClipboardView, RawFormatsFallBackFromPictureToTextToDump)
{
    Settings::SetString(QStringLiteral("clipboardExtras"),
                        QStringLiteral("image/svg+xml;application/x-UTF16-text;image/x-broken"));
    // Each entry fails one step further on: the broken SVG cannot be drawn but reads as text, the
    // UTF-16 bytes decode to "hi", and 0x89 is not valid UTF-8, so the last one ends as a hex
    // dump. The explicit length of 4 keeps the zero bytes of the second.
    SetClipboard({{"image/svg+xml", QByteArray("<svg broken")},
                  {"application/x-UTF16-text", QByteArray("h\0i\0", 4)},
                  {"image/x-broken", QByteArray("\x89PNG", 4)}});
    Open();
    struct Case {
        const char* row;
        QString detail;
        bool isText;
    };
    const Case cases[] = {
        {"image/svg+xml", QStringLiteral("<svg broken"), true},
        {"application/x-UTF16-text", QStringLiteral("hi"), true},
        {"image/x-broken", QStringLiteral("000000  89 50 4E 47") + QString(37, QLatin1Char(' ')) + QStringLiteral(" .PNG"), false},
    };
    for (const Case& c : cases) {
        Select(view->FormatList(), QString::fromUtf8(c.row));
        EXPECT_TRUE(view->DetailArea()->isVisible()) << c.row;
        EXPECT_FALSE(view->Preview()->isVisible()) << c.row;
        // A picture that failed to decode must not leave an older one behind, as saving and the
        // preview look at it.
        EXPECT_TRUE(view->SelectedPicture().isNull()) << c.row;
        EXPECT_EQ(view->DetailArea()->toPlainText(), c.detail) << c.row;
        EXPECT_EQ(view->SelectedIsText(), c.isText) << c.row;
        EXPECT_TRUE(view->InfoLabel()->text().endsWith(QStringLiteral(" bytes."))) << c.row;
    }

    // A format that left the clipboard since the listing is a read error.
    SetClipboard({});
    view->ShowDetail(QStringLiteral("raw:image/svg+xml"));
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(QStringLiteral("Could not read that format: ")));
    EXPECT_TRUE(view->DetailArea()->toPlainText().isEmpty());
}

TEST_F(ClipboardView, LongTextReachesTheDetailInPieces)
{
    QString text;
    // One line is 15 UTF-16 units but 14 characters, because the emoji takes a surrogate pair.
    const QString line = QStringLiteral("r\u00e9sum\u00e9 \U0001F600 line\n");
    // Runs past three chunks, so the text cannot arrive in a single step.
    while (text.size() < 3 * ClipboardInspectorUI::DetailChunk + 5)
        text += line;
    SetClipboard({{"text/csv", QByteArray("a")}}, &text);
    Open();
    EXPECT_TRUE(view->IsFeedingDetail());
    EXPECT_LT(view->DetailArea()->toPlainText().size(), text.size());
    // The label describes the whole text although only a part is shown yet. Taking off one unit
    // per high surrogate (0xD83D) turns units into characters.
    EXPECT_TRUE(view->InfoLabel()->text().startsWith(Gearloft::FormatCount(text.size() - text.count(QChar(0xD83D))) + QStringLiteral(" characters")));
    // Feeds by hand without waiting for events, and stops after ten rounds so that a feed that
    // never ends fails the test instead of hanging it.
    for (int i = 0; i < 10 && view->IsFeedingDetail(); ++i)
        view->FeedDetail();
    EXPECT_FALSE(view->IsFeedingDetail());
    // The full comparison also catches a piece boundary that would damage a character, such as a
    // cut inside the emoji's pair.
    EXPECT_EQ(view->DetailArea()->toPlainText(), text);

    // A new selection drops the rest of the old text.
    view->ShowDetail(QStringLiteral("text"));
    EXPECT_TRUE(view->IsFeedingDetail());
    Select(view->FormatList(), QStringLiteral("text/csv"));
    EXPECT_FALSE(view->IsFeedingDetail());
    // Had the old feed gone on, its next piece would be added after the "a".
    EXPECT_EQ(view->DetailArea()->toPlainText(), QStringLiteral("a"));
}

TEST_F(ClipboardView, ASaveThatFailsPartWayKeepsTheOldFile)
{
    // 10,240 bytes against the limit of 4,096 set below, so the write must fail after part of the
    // data could already be stored.
    const QString text = QString(10 * 1024, QLatin1Char('n'));
    SetClipboard({}, &text);
    Open();
    Select(view->FormatList(), QStringLiteral("Text (plain)"));
    const QString file = dir.filePath(QStringLiteral("keep.txt"));
    {
        // The inner block closes the file, which flushes the old text to disk before the view
        // saves over it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old text");
    }
    dialogs.saveFile = file;
    {
        // The limit is scoped to the click, so it is gone before the checks and cannot affect
        // other tests.
        FileSizeLimit limit(4096);
        QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    }
    // The message must carry the system's own reason for the failed write, not a general one.
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Could not save the file: ") + qt_error_string(EFBIG));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("the old text"));
    // Hidden files are included so that a temporary file left over from the failed save would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("keep.txt")}));
}
