/*
 * Checks how ToolView loads, saves, pastes and receives text, and what it reports when that fails.
 * A test usually writes a real file in a temporary folder, presets the answer of the file dialog
 * in the fixture's `dialogs`, calls the view and compares what the view raised. ProbeView logs its
 * events as strings, so a comparison covers their order and any extra event; PlainView leaves the
 * file events to ToolView, so their effect is read from a status label. The log only grows, so a
 * test that goes on with the same view clears it between steps.
 */
#include "TestSupport.h"
#include "FileSizeLimit.h"
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include "app/ToolView.h"
#include "common/Exceptions.h"
#include <QDir>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Overrides the view's events to append one string each to a shared list. Comparing the whole list
// therefore also fails on an event that came twice, came in the wrong order or should not have
// come. As FileError is replaced here, errors land in the list and not in a status label.
class ProbeView : public ToolView {
public:
    QStringList events;
    QString sample;
    // Makes FileLoaded throw before it logs anything, so the one entry left is the error the view
    // makes of the exception.
    bool throwOnLoad = false;
    // A child of the view, which deletes it.
    QLineEdit* input = new QLineEdit(this);

protected:
    void TextReceived(const QString& text) override { events << "TextReceived:" + text; }
    QString SampleRequested() override
    {
        // Logged before the sample is returned, so it stands ahead of the TextReceived that the
        // sample leads to.
        events << "SampleRequested";
        return sample;
    }
    void FileLoaded(const QString& text, const QString&) override
    {
        if (throwOnLoad)
            throw Gearloft::InvalidArgumentException("bad content");
        // Counts UTF-16 units of the decoded text, not bytes of the file: the five bytes of
        // "caf\xC3\xA9" are logged as 4.
        events << "FileLoaded:" + QString::number(text.size());
    }
    void FileError(const QString& message) override { events << "FileError:" + message; }
    void ClearRequested() override { events << "ClearRequested"; }
    void Arrange() override { events << "Arrange"; }
};

// Makes a file of exactly `size` bytes and returns its path. Growing it with resize avoids
// building the content in memory, which matters for the 50 MB cases. The bytes read back as NUL,
// which is valid UTF-8 and one character each, so the logged text size equals the file size.
QString WriteFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.resize(size);
    return path;
}
} // namespace

TEST_F(ShellTest, LoadFileEnforcesLimitFoldersAndErrors)
{
    QTemporaryDir dir;
    ProbeView view;
    // The limit itself is still allowed: 50 * 1024 * 1024 = 52428800 bytes load, and one byte
    // more, below, is refused.
    view.LoadFile(WriteFile(dir, "exact.txt", ToolView::MaxFileBytes));
    EXPECT_EQ(view.events, QStringList({"FileLoaded:52428800"}));
    view.events.clear();
    view.LoadFile(WriteFile(dir, "big.txt", ToolView::MaxFileBytes + 1));
    EXPECT_EQ(view.events, QStringList({"FileError:That file is too large (the limit is 50 MB)."}));
    view.events.clear();
    view.LoadFile(dir.path());
    EXPECT_EQ(view.events, QStringList({"FileError:That is a folder, not a file."}));
    view.events.clear();
    // An empty file is a normal load with empty text, not an error.
    view.LoadFile(WriteFile(dir, "empty.txt", 0));
    EXPECT_EQ(view.events, QStringList({"FileLoaded:0"}));
    view.events.clear();
    view.LoadFile(dir.filePath("missing.txt"));
    // ASSERT, not EXPECT: the next line reads entry 0, which must exist. Only the start of the
    // message is compared, as the reason after it is not fixed here.
    ASSERT_EQ(view.events.size(), 1);
    EXPECT_TRUE(view.events[0].startsWith("FileError:Could not read the file: "));
    view.events.clear();
    view.throwOnLoad = true;
    // An exception from the view's own FileLoaded comes back as a FileError carrying the
    // exception's text, and does not leave LoadFile.
    view.LoadFile(WriteFile(dir, "x.txt", 3));
    EXPECT_EQ(view.events, QStringList({"FileError:Could not read the file: bad content"}));
}

TEST_F(ShellTest, SaveTextFileKeepsOldFileOnFailureAndReportsIt)
{
    QTemporaryDir dir;
    ProbeView view;
    // The fixture has installed `dialogs` as the dialog service, so this name is the user's answer
    // to the save dialog.
    dialogs.saveFile = dir.filePath("out.txt");
    view.SaveTextFile(QString::fromUtf8("h\xC3\xA9llo"), "out.txt");
    // Reads whatever dialogs.saveFile names at the time of the call, so it must not be used for
    // out.txt once that name is changed below. "(missing)" tells an absent file from an empty one.
    auto contents = [&] {
        QFile f(dialogs.saveFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    // Saved as UTF-8: the five characters become six bytes.
    EXPECT_EQ(contents(), QByteArray("h\xC3\xA9llo"));
    EXPECT_TRUE(view.events.isEmpty());

    // Writing the new text over the old file fails part way (a file size
    // limit holds for every user, root included): the old file stays as it
    // was and no temporary file is left behind.
    {
        FileSizeLimit limit(1024);
        // 65536 bytes against a limit of 1024. The inner block ends the limit's life before the
        // checks that follow.
        view.SaveTextFile(QString(64 * 1024, QLatin1Char('x')), "out.txt");
    }
    ASSERT_EQ(view.events.size(), 1);
    EXPECT_TRUE(view.events[0].startsWith("FileError:Could not save the file: ")) << view.events[0].toStdString();
    EXPECT_EQ(contents(), QByteArray("h\xC3\xA9llo"));
    // Hidden files are listed too, so a leftover temporary whose name starts with a dot would
    // show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"out.txt"}));

    view.events.clear();
    dialogs.saveFile = dir.filePath("no/such/folder/out.txt");
    view.SaveTextFile("x", "out.txt");
    ASSERT_EQ(view.events.size(), 1);
    EXPECT_TRUE(view.events[0].startsWith("FileError:Could not save the file: "));
    view.events.clear();
    dialogs.saveFile.clear(); // cancelled
    view.SaveTextFile("x", "out.txt");
    EXPECT_TRUE(view.events.isEmpty());
}

TEST_F(ShellTest, SaveTextFileRefusesAReadOnlyFile)
{
    // A file the user made read-only (0444) is not replaced through the
    // temporary file and rename; root is refused too.
    QTemporaryDir dir;
    ProbeView view;
    dialogs.saveFile = dir.filePath("locked.txt");
    {
        QFile f(dialogs.saveFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old text");
    }
    // Done last, as the file must exist with its old text before it loses its write permission.
    ASSERT_EQ(::chmod(QFile::encodeName(dialogs.saveFile).constData(), 0444), 0);
    view.SaveTextFile("new text", "locked.txt");
    EXPECT_EQ(view.events, QStringList({"FileError:Could not save the file: it is read-only."}));
    QFile f(dialogs.saveFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the old text"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"locked.txt"}));
}

TEST_F(ShellTest, SamplePasteClearAndReceiveRaiseTheirEvents)
{
    ProbeView view;
    view.SetPrimaryInput(view.input);
    view.show();
    view.LoadSample(); // empty sample: nothing more
    // The list was not cleared after show(), so this also checks that showing the view raised no
    // event of its own.
    EXPECT_EQ(view.events, QStringList({"SampleRequested"}));
    view.sample = "S";
    view.events.clear();
    view.LoadSample();
    EXPECT_EQ(view.events, QStringList({"SampleRequested", "TextReceived:S"}));
    view.events.clear();
    QGuiApplication::clipboard()->setText("clip");
    view.PasteInput();
    EXPECT_EQ(view.events, QStringList({"TextReceived:clip"}));
    view.events.clear();
    // Not deleted here: the clipboard takes ownership in setMimeData.
    auto* picture = new QMimeData();
    picture->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(picture);
    // The clipboard now holds an image and no text, so a paste raises nothing, not even an empty
    // TextReceived.
    view.PasteInput();
    EXPECT_TRUE(view.events.isEmpty());
    view.ClearInput();
    view.ReceiveText("r");
    view.ArrangeControls();
    EXPECT_EQ(view.events, QStringList({"ClearRequested", "TextReceived:r", "Arrange"}));
}

TEST_F(ShellTest, OpeningFilesIsAPropertyOfTheView)
{
    ProbeView view;
    new QPushButton(QString::fromUtf8("Open File\u2026"), &view);
    EXPECT_FALSE(view.CanOpenFile()); // a caption alone does not decide
    view.SetOpensFiles(true);
    EXPECT_TRUE(view.CanOpenFile());
}

namespace {
// A view that keeps ToolView's own file events.
class PlainView : public ToolView {
public:
    // One entry for each text delivered, so a second delivery would show up in a comparison.
    QStringList received;

protected:
    void TextReceived(const QString& text) override { received << text; }
};
} // namespace

TEST_F(ShellTest, DefaultFileEventsFeedTheInputAndTheStatusLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("in.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("caf\xc3\xa9");
    }
    PlainView view;
    auto* status = new QLabel(&view);
    view.SetStatusLabel(status);
    view.LoadFile(path);
    // The default FileLoaded passes the decoded text on to TextReceived.
    EXPECT_EQ(view.received, QStringList({QString::fromUtf8("caf\u00e9")}));
    view.LoadFile(dir.path());
    EXPECT_EQ(status->text(), "That is a folder, not a file.");
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(220, 60, 50));
}

// A file opened and saved back with no edit keeps its bytes, a leading byte
// order mark included.
TEST_F(ShellTest, AnUneditedSaveKeepsTheFilesByteOrderMark)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // The literals are split after the mark because a hex escape takes every hex digit that
    // follows: "\xBFab" would be read as one escape. The cases cover a mark before text, a mark
    // alone, two marks, and one in mid-text; the decoded text keeps each as U+FEFF.
    const Case cases[] = {
        {"\xEF\xBB\xBF" "ab\r\ncd\r\n", QStringLiteral("\uFEFFab\r\ncd\r\n")},
        {"\xEF\xBB\xBF", QStringLiteral("\uFEFF")},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "x", QStringLiteral("\uFEFF\uFEFFx")},
        {"a\xEF\xBB\xBF" "b\n", QStringLiteral("a\uFEFFb\n")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        const QString path = dir.filePath(QStringLiteral("page%1.html").arg(n++));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        // A new view for each case, so `received` holds this case's text only.
        PlainView view;
        auto* status = new QLabel(&view);
        view.SetStatusLabel(status);
        view.LoadFile(path);
        ASSERT_EQ(view.received, QStringList({c.text}));
        EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();

        // The dialog answers with the file just loaded, so the save goes over it. The name passed
        // to SaveTextFile is only a suggestion.
        dialogs.saveFile = path;
        view.SaveTextFile(view.received.first(), QStringLiteral("page.html"));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // Compared as hex so that a lost or doubled mark can be seen in the failure message.
        EXPECT_EQ(saved.readAll().toHex(), c.bytes.toHex());
        EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();
    }
}

TEST_F(ShellTest, SendToToolGoesThroughTheInstalledSender)
{
    PlainView view;
    view.SendToTool("Nobody", "lost"); // no sender installed: nothing happens
    QStringList sent;
    // The sender is static, so it outlasts this view, and it holds a reference to the local
    // `sent`. It has to be taken out again before the test returns, or a later send would write to
    // a dead list.
    ToolView::SetToolSender([&sent](const QString& name, const QString& text) { sent << name + "=" + text; });
    view.SendToTool("JSON Viewer", "[1]");
    ToolView::SetToolSender({});
    // Just one entry: the text sent before a sender was installed was dropped, not kept for later.
    EXPECT_EQ(sent, QStringList({"JSON Viewer=[1]"}));
}

TEST_F(ShellTest, ShowStatusRestoresTheLabelsOwnColour)
{
    ProbeView view;
    auto* label = new QLabel(&view);
    label->setObjectName("StatusLabel");
    QPalette pal = label->palette();
    // A colour unlike the error colour and unlikely to be the default, so the check below can tell
    // a restored colour from a merely reset one.
    pal.setColor(QPalette::WindowText, QColor(1, 2, 3));
    label->setPalette(pal);
    // Markup in the message must be shown as typed, hence the check for the PlainText format.
    view.ShowStatus(label, "<b>bad</b>", true);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(220, 60, 50));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    view.ShowStatus(label, "ok", false);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    EXPECT_EQ(label->text(), "ok");

    // A label without a colour of its own goes back to the view's palette.
    auto* plain = new QLabel(&view);
    view.ShowStatus(plain, "bad", true);
    view.ShowStatus(plain, "fine", false);
    // Checks that the colour was removed from the label's palette and not just set to the same
    // value; a label with a set colour would no longer follow the view's palette.
    EXPECT_FALSE(plain->palette().isBrushSet(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), view.palette().color(QPalette::WindowText));
}

TEST_F(ShellTest, DroppingSeveralFilesLoadsOnlyTheFirst)
{
    QTemporaryDir dir;
    ProbeView view;
    auto* area = new QPlainTextEdit(&view);
    view.AcceptFileDrops(area);
    auto* data = new QMimeData();
    // The sizes 1, 2 and 3 identify the files, so "FileLoaded:1" below can only be a.txt.
    data->setUrls({QUrl::fromLocalFile(WriteFile(dir, "a.txt", 1)), QUrl::fromLocalFile(WriteFile(dir, "b.txt", 2)),
                   QUrl::fromLocalFile(WriteFile(dir, "c.txt", 3))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, the child widget of a text edit that receives its drag and drop
    // events.
    QApplication::sendEvent(area->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    const bool delivered = QApplication::sendEvent(area->viewport(), &drop);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(view.events, QStringList({"FileLoaded:1"}));
    // The drag events only borrow the data, so it is freed here, after both were handled.
    delete data;
    EXPECT_TRUE(TextFiles::AnyFile().Extensions.isEmpty());
    EXPECT_EQ(TextFiles::AnyFile().Name, "AnyFile");
}

TEST_F(ShellTest, ASaveThatFailsPartWayKeepsTheOldFileAndSaysWhy)
{
    // 10 KB over a 4 KB limit: small enough to sit in a write buffer until
    // the end, where a failure used to be missed and the cut copy renamed
    // over the old file.
    QTemporaryDir dir;
    ProbeView view;
    dialogs.saveFile = dir.filePath("keep.txt");
    {
        QFile f(dialogs.saveFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old text");
    }
    {
        FileSizeLimit limit(4096);
        view.SaveTextFile(QString(10 * 1024, QLatin1Char('n')), "keep.txt");
    }
    // The whole message is compared, with the reason built from the error code because its wording
    // comes from the system.
    EXPECT_EQ(view.events, QStringList({"FileError:Could not save the file: " + qt_error_string(EFBIG)}));
    QFile f(dialogs.saveFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the old text"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"keep.txt"}));
}

TEST_F(ShellTest, PipesDevicesAndFoldersAreRefusedBeforeTheyAreOpened)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    // Mode 0600 lets the test's user read and write the pipe, so the refusal comes from what the
    // file is and not from its permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ProbeView view;
    // Opening the pipe for reading would wait for a writer for ever; reading
    // /dev/zero would never end.
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {fifo, "That is not a regular file."},
        {"/dev/zero", "That is not a regular file."},
        {dir.path(), "That is a folder, not a file."},
    };
    for (const Case& c : cases) {
        view.events.clear();
        // OpenFile takes its path from this preset answer of the open dialog.
        dialogs.openFile = c.path;
        view.SetOpensFiles(true);
        view.OpenFile();
        EXPECT_EQ(view.events, QStringList({"FileError:" + c.message})) << c.path.toStdString();
    }

    // Dropped on an input.
    auto* area = new QPlainTextEdit(&view);
    view.AcceptFileDrops(area);
    view.events.clear();
    // On the stack this time, declared before both events so that it outlives them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fifo)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &drop);
    EXPECT_EQ(view.events, QStringList({"FileError:That is not a regular file."}));
}

TEST_F(ShellTest, TextThatIsNotUtf8LoadsWithAStatusThatSaysSo)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        QStringList events;
    };
    // The text is delivered first and the notice follows, so invalid bytes do not stop a load.
    // Each invalid byte becomes one replacement character: the six bytes of the UTF-16 case give
    // two replacements and four ASCII characters, NULs included. Its length is passed explicitly
    // because the literal would otherwise end at the first NUL.
    const Case cases[] = {
        {"caf\xC3\xA9", {"FileLoaded:4"}}, // valid UTF-8: exact, nothing said
        {"caf\xE9", {"FileLoaded:4", "FileError:1 byte was not valid UTF-8 and was replaced."}},
        // UTF-16 with its byte order mark: the mark's two bytes are not UTF-8.
        {QByteArray("\xFF\xFEh\0i\0", 6), {"FileLoaded:6", "FileError:2 bytes were not valid UTF-8 and were replaced."}},
        {QByteArray(1500, '\x80'), {"FileLoaded:1500", "FileError:1,500 bytes were not valid UTF-8 and were replaced."}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("t%1.txt").arg(n++));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        ProbeView view;
        view.LoadFile(path);
        // Only the first eight bytes are printed, which keeps a failure of the 1500-byte case
        // readable.
        EXPECT_EQ(view.events, c.events) << c.bytes.left(8).toHex().constData();
    }

    // Through the default status line, in the error colour.
    const QString latin = dir.filePath("latin.txt");
    {
        QFile f(latin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("na\xEFve");
    }
    PlainView view;
    auto* status = new QLabel(&view);
    view.SetStatusLabel(status);
    view.LoadFile(latin);
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character that stands in for the
    // single byte EF.
    EXPECT_EQ(view.received, QStringList({QString::fromUtf8("na\xEF\xBF\xBDve")}));
    EXPECT_EQ(status->text(), "1 byte was not valid UTF-8 and was replaced.");
}
