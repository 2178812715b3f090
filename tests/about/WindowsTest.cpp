/*
 * Drives the About, licence notices and update windows with simulated clicks and keys, then checks
 * texts, geometry, focus, saved settings and opened links. The fixture registers three stub tools
 * before a test and deletes leftover windows after it, so a window kept as a single instance does
 * not reach the next test. Closing is followed by an explicit flush of deferred deletions, after
 * which a QPointer to the window must be null. Effects outside a window are read from dialogs.urls
 * and from the stored settings. Tests that install the about hooks empty them again, because the
 * hooks are shared state.
 */
#include "AboutTestSupport.h"
#include "FeedServer.h"
#include "ui/Appearance.h"
#include "about/AboutSubsystem.h"
#include "about/AboutWindow.h"
#include "about/LicenseNotices.h"
#include "about/LicenseNoticesWindow.h"
#include "about/UpdateWindow.h"
#include "app/AboutHooks.h"
#include "app/ITool.h"
#include "app/ToolRegistry.h"
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Varies in its name alone, which is enough here: the tests look at how many tools are registered,
// not at what they do.
class StubTool : public ToolBase {
public:
    explicit StubTool(const QString& name) : ToolBase(name, QStringLiteral("Stub"), QString(), QString(), QStringLiteral("S")) {}
};

// The loader set here decides the number in the About window's tagline. With the three stubs it
// reads "3 tools"; a test that wants another number sets its own loader before the window is
// created.
class WindowTest : public AboutTest {
protected:
    void SetUp() override
    {
        // The stub loader goes in after the base set-up and comes out before the base tear-down,
        // so the two nest cleanly.
        AboutTest::SetUp();
        ToolRegistry::SetLoaderForTesting([] {
            for (int i = 0; i < 3; ++i)
                ToolRegistry::Register(std::make_unique<StubTool>(QStringLiteral("Tool %1").arg(i)));
        });
    }
    void TearDown() override
    {
        // Only this area's windows: the shared menus are top-level widgets too.
        QList<QPointer<QWidget>> ours;
        // The windows are gathered first and deleted in a second loop. Deleting one may take
        // another with it if it is its parent; the QPointer then turns null, and deleting a null
        // pointer does nothing, so no window is freed twice.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<AboutWindow*>(w) || qobject_cast<LicenseNoticesWindow*>(w) || qobject_cast<UpdateWindow*>(w))
                ours << w;
        }
        for (const QPointer<QWidget>& w : ours)
            delete w.data();
        QApplication::processEvents();
        ToolRegistry::SetLoaderForTesting(nullptr);
        AboutTest::TearDown();
    }
    // Closes a window and lets its deferred deletion run.
    static void CloseAndFlush(QWidget* w)
    {
        // Closing merely schedules the deletion. No event loop runs in a test, and processEvents
        // alone does not deliver DeferredDelete events here, so they are sent by hand. The pointer
        // passed in must not be used afterwards unless it is a QPointer.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

// ---- About window

TEST_F(WindowTest, AboutShowsVersionToolCountAndCopyright)
{
    // The first call to Instance both creates the window and shows it, so the test makes no show()
    // call of its own.
    AboutWindow* w = AboutWindow::Instance();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "About Gearloft");
    EXPECT_EQ(w->NameLabel()->text(), "Gearloft");
    EXPECT_EQ(w->VersionLabel()->text(), "Version 1.1.0");
    EXPECT_EQ(w->TaglineLabel()->text(), "Developer tools in one box - 3 tools");
    EXPECT_EQ(w->CreditsLabel()->text(), QString());
    // The year comes from the clock, so the expected text moves on with the calendar instead of
    // going stale.
    EXPECT_EQ(w->CopyrightLabel()->text(),
              QStringLiteral("\u00A9 %1 ").arg(QDate::currentDate().year()) + AboutWindow::MakerName());
    EXPECT_EQ(w->VersionLabel()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(w->CopyrightLabel()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(w->NoticesLink()->Text(), "Open Source License Notices");
    EXPECT_EQ(w->WebsiteLink()->Text(), "gearloft.example.org");
    EXPECT_EQ(w->size(), QSize(380, 392));
    // Equal minimum and maximum sizes are how Qt expresses a window that the user cannot resize.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->VersionLabel()->textFormat(), Qt::PlainText);
    // The check box can take the keyboard focus while the notices link refuses it, which fits the
    // later test that finds the initial focus on the check box.
    EXPECT_EQ(w->UpdateCheckBox()->focusPolicy() != Qt::NoFocus, true);
    EXPECT_EQ(w->NoticesLink()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w->NoticesLink()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(WindowTest, AboutIsSingleInstance)
{
    // A QPointer is used because the window is destroyed halfway through the test, and the null
    // pointer is the proof of that.
    QPointer<AboutWindow> first = AboutWindow::Instance();
    first->UpdateCheckBox()->setFocus();
    EXPECT_EQ(AboutWindow::Instance(), first.data());
    int aboutWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        aboutWindows += qobject_cast<AboutWindow*>(w) ? 1 : 0;
    EXPECT_EQ(aboutWindows, 1);

    // The texts are not recomputed while it stays open.
    ToolRegistry::SetLoaderForTesting([] { ToolRegistry::Register(std::make_unique<StubTool>(QStringLiteral("Only"))); });
    EXPECT_EQ(AboutWindow::Instance()->TaglineLabel()->text(), "Developer tools in one box - 3 tools");

    // Once the old window is gone, the next Instance call builds a fresh one and counts again. The
    // replaced loader registers a single tool, so the tagline changes from 3 to 1; the word
    // "tools" stays plural.
    CloseAndFlush(first);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(AboutWindow::Existing(), nullptr);
    AboutWindow* second = AboutWindow::Instance();
    EXPECT_EQ(second->TaglineLabel()->text(), "Developer tools in one box - 1 tools");
}

TEST_F(WindowTest, AboutTakesTheFocusOnItsCheckBoxAndEscapeCloses)
{
    QPointer<AboutWindow> w = AboutWindow::Instance();
    // QWidget::focusWidget reports which child last received the focus inside this window, so the
    // check does not depend on the window being the active one on the desktop.
    EXPECT_EQ(w->focusWidget(), w->UpdateCheckBox());
    EXPECT_TRUE(w->findChildren<QMenuBar*>().isEmpty());
    QTest::keyClick(w->UpdateCheckBox(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(AboutWindow::Existing(), nullptr);
}

// An absent value counts as enabled, and among stored values just 1 does. The cases 2 and -1 rule
// out a plain "non-zero means on" reading.
TEST_F(WindowTest, AboutCheckBoxFollowsAndWritesTheSetting)
{
    struct Case {
        qint64 stored; // -100: absent
        bool checked;
    } cases[] = {{-100, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        // The folder is removed before each case so that the value saved for the previous one
        // cannot be read back. For the absent case this also means that no settings file exists
        // when the window opens.
        Settings::ResetForTesting();
        QDir(SettingsFolder()).removeRecursively();
        if (c.stored != -100) {
            Settings::SetInteger(QStringLiteral("updateCheckEnabled"), c.stored);
            Settings::Save();
        }
        // The state is taken before opening, since the expected result differs per case: with -100
        // the file must still be missing afterwards, with the others it must be there with the
        // same contents.
        const bool existedBefore = SettingsFileExists();
        const QJsonObject before = SavedSettings();
        AboutWindow* w = AboutWindow::Instance();
        EXPECT_EQ(w->UpdateCheckBox()->isChecked(), c.checked) << c.stored;
        // Opening never writes the settings.
        EXPECT_EQ(SettingsFileExists(), existedBefore);
        EXPECT_EQ(SavedSettings(), before);
        CloseAndFlush(w);
    }

    Settings::ResetForTesting();
    QDir(SettingsFolder()).removeRecursively();
    AboutWindow* w = AboutWindow::Instance();
    // With nothing stored the box starts checked, so the first click turns it off and saves 0, and
    // the second saves 1. The fallback -9 keeps a missing key from passing for a stored 0.
    QTest::mouseClick(w->UpdateCheckBox(), Qt::LeftButton);
    EXPECT_FALSE(w->UpdateCheckBox()->isChecked());
    EXPECT_EQ(SavedSettings().value("updateCheckEnabled").toInt(-9), 0);
    QTest::mouseClick(w->UpdateCheckBox(), Qt::LeftButton);
    EXPECT_EQ(SavedSettings().value("updateCheckEnabled").toInt(-9), 1);
}

TEST_F(WindowTest, AboutLinksActOnPressAnywhereInTheirBand)
{
    // Presses are sent without a release, so a link that waited for the full click would fail
    // here. The x positions 2, 338 and 170 hit the left end, the right end and the middle of the
    // band.
    AboutWindow* w = AboutWindow::Instance();
    // Beside the text, at the band's left end.
    QTest::mousePress(w->WebsiteLink(), Qt::LeftButton, {}, QPoint(2, 9));
    ASSERT_EQ(dialogs.urls.size(), 1);
    EXPECT_EQ(dialogs.urls[0], QUrl(QStringLiteral("https://gearloft.example.org/")));

    EXPECT_EQ(LicenseNoticesWindow::Existing(), nullptr);
    QTest::mousePress(w->NoticesLink(), Qt::LeftButton, {}, QPoint(338, 9));
    QPointer<LicenseNoticesWindow> notices = LicenseNoticesWindow::Existing();
    ASSERT_FALSE(notices.isNull());
    EXPECT_TRUE(notices->isVisible());

    // Scroll away; a second press brings the same window without resetting it.
    QTextCursor cursor = notices->NoticesArea()->textCursor();
    cursor.setPosition(200);
    notices->NoticesArea()->setTextCursor(cursor);
    QTest::mousePress(w->NoticesLink(), Qt::LeftButton, {}, QPoint(170, 9));
    EXPECT_EQ(LicenseNoticesWindow::Existing(), notices.data());
    EXPECT_EQ(notices->NoticesArea()->textCursor().position(), 200);
}

TEST_F(WindowTest, LinkColourFollowsAppearance)
{
    // The colour is asked for again after each switch, so a value cached at first use would fail.
    // The final call replaces the forced 1 so that it does not carry over into later tests.
    Appearance::ForceAppearance(2);
    EXPECT_EQ(LinkCanvas::LinkColor(), QColor(110, 170, 255));
    Appearance::ForceAppearance(1);
    EXPECT_EQ(LinkCanvas::LinkColor(), QColor(10, 102, 214));
    Appearance::ForceAppearance(0);
}

TEST_F(WindowTest, IconFillsTheCanvasAtEveryScale)
{
    // Comparing addresses shows that both calls return the same icon object rather than drawing a
    // new one. The three sizes are one, two and three times the 128 pixel canvas.
    const QIcon& icon = AboutIconImage();
    EXPECT_EQ(&icon, &AboutIconImage());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(128, 128)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
    EXPECT_TRUE(sizes.contains(QSize(384, 384)));
    AboutWindow* w = AboutWindow::Instance();
    // The grabbed image is measured in device pixels, so at a ratio of 2 it is 256 x 256. The
    // sample point is therefore a fraction of the image: at a ratio of 1 it is x 64, y 33, from
    // int(33.28).
    const QImage shot = w->IconCanvasControl()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(128, 128) * shot.devicePixelRatio());
    // The gear's white ring is drawn near the centre.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, int(shot.height() * 0.26)), QColor(Qt::white));
}

TEST_F(WindowTest, HooksOpenTheAboutWindow)
{
    AboutSubsystem::Install();
    ASSERT_TRUE(bool(AboutHooks::Current().AboutWindow));
    ASSERT_TRUE(bool(AboutHooks::Current().CheckNow));
    ASSERT_TRUE(bool(AboutHooks::Current().CheckAtLaunch));
    // The hook returns the window it opened, and a second call must give back the same one instead
    // of creating another.
    QWidget* about = AboutHooks::Current().AboutWindow();
    EXPECT_EQ(about, AboutWindow::Existing());
    EXPECT_EQ(AboutHooks::Current().AboutWindow(), about);
    // Installing an empty set takes the callbacks out again, so that tests running later in the
    // same process do not find them.
    AboutHooks::Install({});
}

// ---- Notices

TEST(LicenseNoticesText, Structure)
{
    const QString text = LicenseNotices::Text();
    EXPECT_EQ(text, LicenseNotices::Text());
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    ASSERT_TRUE(text.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(text.endsWith(QStringLiteral("\n\n")));
    // The text ends in exactly one newline, so split yields an empty last element. It is dropped
    // to make lines.last() the real last line.
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast();
    EXPECT_EQ(lines[0], "Gearloft includes the open source software listed below. Each component is used under the terms "
                        "of its license, which are reproduced here.");
    EXPECT_EQ(lines[1], QString());
    const QString separator(64, QLatin1Char('-'));
    EXPECT_EQ(lines[2], separator);
    int separators = 0;
    QStringList names;
    for (int i = 0; i < lines.size(); ++i) {
        // A line made up of dashes and longer than 20 characters is taken for a separator and must
        // then be exactly 64 long. The lower limit lets short dashed lines inside a licence text
        // pass without being counted.
        if (lines[i].startsWith(QLatin1Char('-')) && lines[i].count(QLatin1Char('-')) == lines[i].size() && lines[i].size() > 20) {
            EXPECT_EQ(lines[i], separator) << i;
            // Separators come in pairs around an entry's heading. The even ones (0, 2, 4 and so
            // on) open an entry and have its name on the next line; the odd ones close the
            // heading. Six names therefore need 12 separators, and a stray one would shift the
            // names as well as the total.
            if (separators % 2 == 0)
                names << lines[i + 1];
            ++separators;
        }
    }
    EXPECT_EQ(separators, 12);
    EXPECT_EQ(names, (QStringList{"Qt 6", "zxing-cpp", "OpenSSL (libcrypto)", "PCRE2", "zlib", "SQLite"}));
    // Each entry: separator, name, https source link.
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == separator && lines.value(i + 1) == names.value(0))
            EXPECT_TRUE(lines[i + 2].startsWith(QStringLiteral("https://")));
    }
    EXPECT_TRUE(text.contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
    EXPECT_TRUE(text.contains(QStringLiteral("                    GNU GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Apache License")));
    EXPECT_TRUE(text.contains(QStringLiteral("Copyright 2015 The Chromium Authors")));
    EXPECT_TRUE(text.contains(QStringLiteral("May you share freely, never taking more than you give.")));
    EXPECT_EQ(lines.last(), "   May you share freely, never taking more than you give.");
}

TEST_F(WindowTest, NoticesWindowLayoutAndSingleInstance)
{
    QPointer<LicenseNoticesWindow> w = LicenseNoticesWindow::Instance();
    EXPECT_EQ(LicenseNoticesWindow::Instance(), w.data());
    EXPECT_EQ(w->windowTitle(), "Open Source License Notices");
    // The numbers follow from a margin of 20 and a gap of 12. The button ends at 500 + 80 = 580
    // and 436 + 24 = 460, each 20 short of 600 and 480, and the text area ends at 20 + 404 = 424,
    // 12 above the button. Change them together.
    EXPECT_EQ(w->Content()->size(), QSize(600, 480));
    EXPECT_EQ(w->NoticesArea()->geometry(), QRect(20, 20, 560, 404));
    EXPECT_EQ(w->CloseButton()->geometry(), QRect(500, 436, 80, 24));
    EXPECT_TRUE(w->NoticesArea()->isReadOnly());
    // toRawText keeps characters such as non-breaking spaces that toPlainText would replace, so
    // the comparison is exact. Its paragraph separator U+2029 has to be turned back into a newline
    // first.
    EXPECT_EQ(w->NoticesArea()->document()->toRawText().replace(QChar(0x2029), QLatin1Char('\n')),
              LicenseNotices::Text());
    EXPECT_EQ(w->NoticesArea()->textCursor().position(), 0);
    EXPECT_FALSE(w->NoticesArea()->textCursor().hasSelection());
    // The menu items can be looked up by name even where the window shows no menu bar of its own.
    EXPECT_NE(w->MenuItem(QStringLiteral("HelpAboutGearloft")), nullptr);
    EXPECT_NE(w->MenuItem(QStringLiteral("EditPasteAndDetect")), nullptr);
#ifndef Q_OS_MACOS
    // Only the main window carries the menus here.
    EXPECT_EQ(w->WindowMenuBar(), nullptr);
    EXPECT_TRUE(w->findChildren<QMenuBar*>().isEmpty());
#endif
    EXPECT_EQ(w->focusWidget(), w->NoticesArea());

    // Grows and shrinks with margins kept; never below 420 x 300.
    w->resize(900, 700 + (w->WindowMenuBar() ? w->WindowMenuBar()->height() : 0));
    QApplication::processEvents();
    const QRect content = w->Content()->rect();
    EXPECT_EQ(w->NoticesArea()->geometry().left(), 20);
    EXPECT_EQ(w->NoticesArea()->geometry().right(), content.right() - 20);
    EXPECT_EQ(w->CloseButton()->geometry().bottom(), content.bottom() - 20);
    EXPECT_EQ(w->CloseButton()->geometry().right(), content.right() - 20);
    // QRect::bottom() is the last row inside the rectangle, not the one after it, hence the extra
    // -1. At the initial size this gives 436 - 423 - 1 = 12.
    EXPECT_EQ(w->CloseButton()->geometry().top() - w->NoticesArea()->geometry().bottom() - 1, 12);
    // The request is far below the minimum, and the limit is checked on the content rather than on
    // the outer window.
    w->resize(100, 100);
    QApplication::processEvents();
    EXPECT_GE(w->Content()->width(), 420);
    EXPECT_GE(w->Content()->height(), 300);

    // Typing does not change the text.
    w->NoticesArea()->setFocus();
    const QString before = w->NoticesArea()->toPlainText();
    QTest::keyClicks(w->NoticesArea(), QStringLiteral("xyz"));
    EXPECT_EQ(w->NoticesArea()->toPlainText(), before);

    // The key goes to the text area, which has the focus, so this also shows that a read-only
    // editor does not swallow Escape.
    QTest::keyClick(w->NoticesArea(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(LicenseNoticesWindow::Existing(), nullptr);
}

TEST_F(WindowTest, NoticesCloseButtonClosesAndReopensAtTheTop)
{
    QPointer<LicenseNoticesWindow> w = LicenseNoticesWindow::Instance();
    // The cursor is moved off the start first; otherwise a position of 0 after reopening would
    // prove nothing.
    QTextCursor cursor = w->NoticesArea()->textCursor();
    cursor.setPosition(500);
    w->NoticesArea()->setTextCursor(cursor);
    QTest::mouseClick(w->CloseButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    LicenseNoticesWindow* again = LicenseNoticesWindow::Instance();
    EXPECT_EQ(again->NoticesArea()->textCursor().position(), 0);
}

// ---- Update window

std::shared_ptr<ReleaseFeed::Release> MakeRelease(const char* json)
{
    // An EXPECT is used since the fatal ASSERT macros cannot stand in a function that returns a
    // value. A release that fails to parse is thus reported with its JSON and still returned as
    // null.
    auto r = ReleaseFeed::ParseRelease(QString::fromUtf8(json));
    EXPECT_NE(r, nullptr) << json;
    return r;
}

// The date sentence appears just when the feed gives a date. Notes made up of white space count as
// missing, yet blank lines before real text are kept as they are, and a list is joined with one
// newline between its items.
TEST_F(WindowTest, UpdateWindowTexts)
{
    struct Case {
        const char* json;
        const char* detail;
        const char* notes;
    } cases[] = {
        {R"({"version":"1.2.0"})", "You have version 1.1.0.", "No release notes were provided."},
        {R"({"version":"1.2.0","released":"2026-03-01"})", "Released 2026-03-01. You have version 1.1.0.",
         "No release notes were provided."},
        {R"({"version":"1.2.0","notes":" \t\r\n "})", "You have version 1.1.0.", "No release notes were provided."},
        {R"({"version":"1.2.0","notes":"\n\nFaster start-up"})", "You have version 1.1.0.", "\n\nFaster start-up"},
        {R"({"version":"1.2.0","notes":["One","Two"]})", "You have version 1.1.0.", "One\nTwo"},
    };
    for (const auto& c : cases) {
        // This window is not shown, so nothing closes it, and the test deletes it directly.
        auto* w = new UpdateWindow();
        w->Configure(MakeRelease(c.json), QStringLiteral("1.1.0"));
        EXPECT_EQ(w->HeadlineLabel()->text(), "Gearloft 1.2.0 is available");
        EXPECT_EQ(w->DetailLabel()->text(), QString::fromUtf8(c.detail));
        EXPECT_EQ(w->DetailLabel()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        EXPECT_EQ(w->NotesCaption()->text(), "What's new");
        EXPECT_EQ(w->NotesArea()->document()->toRawText().replace(QChar(0x2029), QLatin1Char('\n')), QString::fromUtf8(c.notes));
        EXPECT_EQ(w->NotesArea()->textCursor().position(), 0);
        delete w;
    }
}

TEST_F(WindowTest, UpdateWindowCutsHugeFeedTexts)
{
    // The release is filled in by hand, without going through ParseRelease, so the window alone
    // has to cope with the 500000 characters.
    auto release = std::make_shared<ReleaseFeed::Release>();
    release->Version = QString(500000, QLatin1Char('9'));
    release->ReleaseDate = QString(500000, QLatin1Char('d'));
    auto* w = new UpdateWindow();
    w->Configure(release, QStringLiteral("1.1.0"));
    EXPECT_LT(w->HeadlineLabel()->text().size(), 300);
    EXPECT_LT(w->DetailLabel()->text().size(), 300);
    // The ellipsis stands before "is available", which shows that the version is shortened and the
    // sentence around it stays whole.
    EXPECT_TRUE(w->HeadlineLabel()->text().endsWith(QStringLiteral("\u2026 is available")));
    // Skip still stores the version itself.
    w->show();
    // Shortening is for display. The stored value has to be the full version, so that it can match
    // the feed's version again. The release is still held by the test here, so reading it after
    // the click does not depend on the window.
    QTest::mouseClick(w->SkipButton(), Qt::LeftButton);
    EXPECT_EQ(Settings::GetString(QStringLiteral("updateSkipVersion"), QString()), release->Version);
}

TEST_F(WindowTest, UpdateWindowFrame)
{
    auto* w = new UpdateWindow();
    w->Configure(MakeRelease(R"({"version":"1.2.0"})"), QStringLiteral("1.1.0"));
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), "Software Update");
    EXPECT_EQ(w->Content()->size(), QSize(520, 390));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The buttons share one row that ends at 346 + 24 = 370, 20 above the bottom of 390. Remind
    // ends at 270 + 120 = 390, leaving 10 before Download, which ends at 500, as does the text
    // area at 20 + 480.
    EXPECT_EQ(w->SkipButton()->geometry(), QRect(20, 346, 140, 24));
    EXPECT_EQ(w->RemindButton()->geometry(), QRect(270, 346, 120, 24));
    EXPECT_EQ(w->DownloadButton()->geometry(), QRect(400, 346, 100, 24));
    EXPECT_EQ(w->NotesArea()->geometry(), QRect(20, 104, 480, 170));
    EXPECT_TRUE(w->DownloadButton()->isDefault());
    EXPECT_NE(w->MenuItem(QStringLiteral("HelpCheckForUpdates")), nullptr);
#ifndef Q_OS_MACOS
    EXPECT_EQ(w->WindowMenuBar(), nullptr);
    EXPECT_TRUE(w->findChildren<QMenuBar*>().isEmpty());
#endif
    EXPECT_EQ(w->focusWidget(), w->DownloadButton());
}

TEST_F(WindowTest, SkipStoresTheVersionAndCloses)
{
    // Two windows are open at once to show that each stores the version it was configured with.
    QPointer<UpdateWindow> a = new UpdateWindow();
    QPointer<UpdateWindow> b = new UpdateWindow();
    a->Configure(MakeRelease(R"({"version":"1.2.0"})"), QStringLiteral("1.1.0"));
    b->Configure(MakeRelease(R"({"version":" 1.3.0 "})"), QStringLiteral("1.1.0"));
    a->show();
    b->show();
    QTest::mouseClick(b->SkipButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull());
    // The feed's " 1.3.0 " is saved without its surrounding spaces.
    EXPECT_EQ(SavedSettings().value("updateSkipVersion").toString(), "1.3.0");
    QTest::mouseClick(a->SkipButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    // The last click wins even though 1.2.0 is lower than the 1.3.0 already stored; the versions
    // are not compared when skipping.
    EXPECT_EQ(SavedSettings().value("updateSkipVersion").toString(), "1.2.0");
    EXPECT_TRUE(dialogs.urls.isEmpty());
}

TEST_F(WindowTest, RemindAndEscapeOnlyClose)
{
    for (int viaKey = 0; viaKey < 2; ++viaKey) {
        QPointer<UpdateWindow> w = new UpdateWindow();
        // The release carries a usable address on purpose: if closing opened it by mistake, it
        // would show up in dialogs.urls.
        w->Configure(MakeRelease(R"({"version":"1.2.0","url":"https://example.org/r"})"), QStringLiteral("1.1.0"));
        w->show();
        QApplication::processEvents();
        // The first round uses the button. The second sends Escape to the notes area, which has to
        // let the key through to the window.
        if (viaKey) {
            w->NotesArea()->setFocus();
            QTest::keyClick(w->NotesArea(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(w->RemindButton(), Qt::LeftButton);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << viaKey;
    }
    EXPECT_FALSE(SettingsFileExists());
    EXPECT_TRUE(dialogs.urls.isEmpty());
}

TEST_F(WindowTest, ReturnPressesDownload)
{
    QPointer<UpdateWindow> w = new UpdateWindow();
    w->Configure(MakeRelease(R"({"version":"1.2.0","url":"https://example.org/r"})"), QStringLiteral("1.1.0"));
    w->show();
    QApplication::processEvents();
    // The focus is moved to Skip to show that Return goes to the default button and not to the
    // focused one. An opened address together with no settings file proves that Download ran and
    // Skip did not.
    w->SkipButton()->setFocus();
    QTest::keyClick(w->SkipButton(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    ASSERT_EQ(dialogs.urls.size(), 1);
    EXPECT_EQ(dialogs.urls[0], QUrl(QStringLiteral("https://example.org/r")));
    EXPECT_FALSE(SettingsFileExists());
}

TEST_F(WindowTest, DownloadOpensOnlyWebAddresses)
{
    struct Case {
        const char* json;
        const char* opened; // nullptr: nothing
    } cases[] = {
        {R"({"version":"2","url":"https://e.org/page","downloads":{"linux":"https://e.org/g.tar.gz"}})", "https://e.org/g.tar.gz"},
        {R"({"version":"2","url":"https://e.org/page","downloads":{"Linux":"http://e.org/g.deb"}})", nullptr},
        {R"({"version":"2","url":"http://e.org/page"})", nullptr},
        {R"({"version":"2","url":"http://127.0.0.1:8080/page"})", "http://127.0.0.1:8080/page"},
        {R"({"version":"2","url":"https://e.org/page","downloads":{"win":"https://e.org/g.exe"}})", "https://e.org/page"},
        {R"({"version":"2","url":"https://e.org/page","downloads":{"linux":""}})", nullptr},
        {R"({"version":"2"})", nullptr},
        {R"({"version":"2","url":"file:///etc/passwd"})", nullptr},
        {R"J({"version":"2","downloads":{"linux":"javascript:alert(1)"}})J", nullptr},
        {R"({"version":"2","downloads":{"linux":"/usr/bin/xterm"}})", nullptr},
        {R"({"version":"2","downloads":{"linux":"smb://host/share"}})", nullptr},
    };
    for (const auto& c : cases) {
        // The list is emptied per case so that the count of 1 refers to this click and not to
        // earlier ones.
        dialogs.urls.clear();
        QPointer<UpdateWindow> w = new UpdateWindow();
        w->Configure(MakeRelease(c.json), QStringLiteral("1.1.0"));
        w->show();
        QTest::mouseClick(w->DownloadButton(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window closes whether or not an address was opened.
        EXPECT_TRUE(w.isNull()) << c.json;
        if (c.opened) {
            ASSERT_EQ(dialogs.urls.size(), 1) << c.json;
            EXPECT_EQ(dialogs.urls[0].toString(), QString::fromUtf8(c.opened));
        } else {
            EXPECT_TRUE(dialogs.urls.isEmpty()) << c.json;
        }
    }
}

TEST_F(WindowTest, NewerReleaseFromTheHelpMenuOpensAnUpdateWindow)
{
    FeedServer server;
    server.SetDefault(Answer(200, R"({"version":"9.0","released":"2026-03-01","notes":"Everything"})"));
    // The address has to be stored before CheckNow runs, so that the check asks the local server.
    // Version 9.0 is well above 1.1.0 and therefore counts as newer.
    Settings::SetString(QStringLiteral("updateFeedURL"), server.Url());
    AboutSubsystem::Install();
    // Hidden windows are left out, so the waits below end when a window is really on show and not
    // just constructed.
    auto updateWindows = [] {
        QList<UpdateWindow*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* u = qobject_cast<UpdateWindow*>(w); u && u->isVisible())
                found << u;
        }
        return found;
    };
    AboutHooks::Current().CheckNow();
    ASSERT_TRUE(WaitFor([&] { return updateWindows().size() == 1; }));
    UpdateWindow* w = updateWindows().first();
    EXPECT_EQ(w->HeadlineLabel()->text(), "Gearloft 9.0 is available");
    EXPECT_EQ(w->DetailLabel()->text(), "Released 2026-03-01. You have version 1.1.0.");
    // A second check opens a second window.
    ASSERT_TRUE(WaitFor([] { return !UpdateManager::IsChecking(); }));
    AboutHooks::Current().CheckNow();
    ASSERT_TRUE(WaitFor([&] { return updateWindows().size() == 2; }));
    AboutHooks::Install({});
}

} // namespace
