// The rows the kit owns for every view: the input row, the copy row and the
// segmented buttons, on plain KitViews made for the tests.
#include "FakeDialogs.h"
#include "ui/SegmentedButton.h"
#include "toolkit/KitView.h"
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Records what reaches it through the hooks the input row calls.
class RowView : public KitView {
public:
    // The callback runs in the constructor body, after KitView and the fields below are set up, so
    // it can add cards and rows at once, and the hooks already resolve to the ones of this class.
    explicit RowView(const std::function<void(RowView&)>& build) { build(*this); }
    using KitView::AddCard;
    using KitView::AddCopyRow;
    using KitView::AddInputRow;
    using KitView::CopyRow;
    using KitView::DropOpenFile;
    using KitView::InputRow;

    // Clipboard, sample and file text all arrive through TextReceived and are appended here, so
    // the list shows which buttons worked and in what order.
    QStringList received;
    int clears = 0;

protected:
    void TextReceived(const QString& text) override { received << text; }
    // The returned text is not recorded here: the test expects the kit to hand it on to
    // TextReceived, as it does with clipboard text.
    QString SampleRequested() override { return QStringLiteral("sample text"); }
    void ClearRequested() override { ++clears; }
};

// Builds the view, then sizes, shows and opens it. The expected rectangles below rest on the size
// 744 x 776; for example, a status line that ends 12 px before the right edge ends at x 732.
std::unique_ptr<RowView> Open(const std::function<void(RowView&)>& build)
{
    auto view = std::make_unique<RowView>(build);
    view->resize(744, 776);
    view->show();
    view->Open();
    return view;
}

// A button's rectangle in the view's coordinates.
QRect InView(const QWidget* view, const QWidget* button)
{
    // The buttons are children of a card, so their own geometry() is relative to that card. mapTo
    // adds the offset: in a card at (4, 4), a button at (8, 8) comes out at (12, 12).
    return QRect(button->mapTo(view, QPoint(0, 0)), button->size());
}

// Answers the file dialogs for one test.
struct DialogsScope {
    FakeDialogs fake;
    DialogsScope() { Dialogs::SetService(&fake); }
    // The service points at the member fake, so it is taken back here; a destructor's body runs
    // before its members are destroyed. Tests declare the scope before the view, so the view goes
    // first.
    ~DialogsScope() { Dialogs::SetService(nullptr); }
};

struct RowCase {
    const char* name;
    int top;
    int left;
    bool openFile;
    bool clipboard;
    bool sample;
    int sampleWidth;
    // With -1 Clear follows the button before it; another value is its own x in the view.
    int clearLeft;
    QRect open, clipboardRect, sampleRect, clear; // null: no such button
};

} // namespace

TEST(KitRows, InputRowPlacesItsButtonsAtTheDesign)
{
    // Buttons follow each other with a gap of 8 px. With Open File: 12 + 100 + 8 = 120 for
    // Clipboard, 120 + 90 + 8 = 218 for Sample, 218 + 80 + 8 = 306 for Clear, which the third case
    // moves to 308. A button left out gives up its place, and a Sample of 70 pulls Clear in to 110
    // + 70 + 8 = 188.
    const std::vector<RowCase> cases = {
        {"plain", 12, 12, false, true, true, 80, -1, {}, {12, 12, 90, 20}, {110, 12, 80, 20}, {198, 12, 70, 20}},
        {"with Open File", 12, 12, true, true, true, 80, -1,
         {12, 12, 100, 20}, {120, 12, 90, 20}, {218, 12, 80, 20}, {306, 12, 70, 20}},
        {"Clear set apart", 12, 12, true, true, true, 80, 308,
         {12, 12, 100, 20}, {120, 12, 90, 20}, {218, 12, 80, 20}, {308, 12, 70, 20}},
        {"lower and narrower Sample", 48, 12, false, true, true, 70, -1,
         {}, {12, 48, 90, 20}, {110, 48, 70, 20}, {188, 48, 70, 20}},
        {"no Sample, from x 120", 12, 120, false, true, false, 80, -1, {}, {120, 12, 90, 20}, {}, {218, 12, 70, 20}},
        {"no Clipboard", 12, 150, false, false, true, 80, -1, {}, {}, {150, 12, 80, 20}, {238, 12, 70, 20}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = Open([&c](RowView& v) {
            // The card comes first because the row needs it as the parent of its buttons. At 80 px
            // high it also holds the case with top 48, whose buttons end at y 68.
            ToolCard* card = v.AddCard(QRect(4, 4, 736, 80));
            v.AddInputRow({.card = card,
                           .top = c.top,
                           .left = c.left,
                           .openFile = c.openFile,
                           .clipboard = c.clipboard,
                           .sample = c.sample,
                           .sampleWidth = c.sampleWidth,
                           .clearLeft = c.clearLeft});
        });
        const std::pair<QPushButton*, QRect> rows[] = {{view->SelectFileButton(), c.open},
                                                       {view->ClipboardButton(), c.clipboardRect},
                                                       {view->SampleButton(), c.sampleRect},
                                                       {view->ClearButton(), c.clear}};
        for (const auto& [button, rect] : rows) {
            // A button that was not asked for must be a null pointer, not a hidden widget. A
            // mismatch ends the whole test, so the later cases do not run.
            ASSERT_EQ(button != nullptr, !rect.isNull());
            if (button) {
                EXPECT_EQ(InView(view.get(), button), rect) << button->objectName().toStdString();
                EXPECT_EQ(button->parentWidget()->objectName(), "Card1");
            }
        }
        EXPECT_EQ(view->CanOpenFile(), c.openFile);
        // The buttons keep their place on a wider view.
        view->resize(944, 876);
        EXPECT_EQ(InView(view.get(), view->ClearButton()), c.clear);
    }
}

TEST(KitRows, InputRowButtonsReachTheViewsHooks)
{
    DialogsScope scope;
    FakeDialogs& dialogs = scope.fake;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.txt"));
    {
        // The inner block destroys the QFile, which flushes and closes it, before the view reads
        // the same path.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("from a file");
    }
    // The answer has to be in place before the click on Open File, because the fake gives it in
    // place of a user.
    dialogs.openFile = file;
    auto view = Open([](RowView& v) { v.AddInputRow({.card = v.AddCard(QRect(4, 4, 736, 40)), .openFile = true}); });
    QApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
    QTest::mouseClick(view->ClipboardButton(), Qt::LeftButton);
    QTest::mouseClick(view->SampleButton(), Qt::LeftButton);
    QTest::mouseClick(view->SelectFileButton(), Qt::LeftButton);
    // The order is that of the clicks, not of the buttons in the row: Open File stands first but
    // was clicked last.
    EXPECT_EQ(view->received, QStringList({"from the clipboard", "sample text", "from a file"}));
    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(view->clears, 1);
}

TEST(KitRows, ARowsOwnSampleActionReplacesTheSample)
{
    // Declared before the view because the stored action keeps a reference to it and must not
    // outlive it.
    int samples = 0;
    auto view = Open([&samples](RowView& v) {
        v.AddInputRow({.card = v.AddCard(QRect(4, 4, 736, 40)), .sampleAction = [&samples] { ++samples; }});
    });
    QTest::mouseClick(view->SampleButton(), Qt::LeftButton);
    EXPECT_EQ(samples, 1);
    EXPECT_TRUE(view->received.isEmpty());
}

TEST(KitRows, DroppingOpenFileMovesTheRowIntoItsPlace)
{
    auto view = Open([](RowView& v) {
        v.AddInputRow({.card = v.AddCard(QRect(4, 4, 736, 40)), .openFile = true});
        v.DropOpenFile();
    });
    EXPECT_FALSE(view->CanOpenFile());
    // Dropping hides a button that already exists, so the pointer stays valid. A row made without
    // openFile has no such button at all and returns null.
    EXPECT_TRUE(view->SelectFileButton()->isHidden());
    // Without Open File's 100 px and the gap of 8, the others move left by 108: 120 to 12, 218 to
    // 110 and 306 to 198.
    EXPECT_EQ(InView(view.get(), view->ClipboardButton()), QRect(12, 12, 90, 20));
    EXPECT_EQ(InView(view.get(), view->SampleButton()), QRect(110, 12, 80, 20));
    EXPECT_EQ(InView(view.get(), view->ClearButton()), QRect(198, 12, 70, 20));
    // The new places hold through resizes.
    view->resize(944, 876);
    // Going to another size and back lays the view out twice; places changed only once, and not
    // remembered, would jump back here.
    view->resize(744, 776);
    EXPECT_EQ(InView(view.get(), view->ClearButton()), QRect(198, 12, 70, 20));
}

TEST(KitRows, CopyRowCopiesSavesAndReports)
{
    DialogsScope scope;
    FakeDialogs& dialogs = scope.fake;
    QTemporaryDir dir;
    dialogs.saveFile = dir.filePath(QStringLiteral("out.txt"));
    QPushButton* extra = nullptr;
    auto view = Open([&extra](RowView& v) {
        // The view is the parent and so the owner; the pointer in the test is good only while the
        // view lives.
        extra = new QPushButton(&v);
        v.AddCopyRow({.text = [] { return QStringLiteral("the output"); },
                      .buttonWidth = 100,
                      .copyCaption = QStringLiteral("Copy All"),
                      .saveName = QStringLiteral("out.txt"),
                      .saveWidth = 110,
                      .copyReports = true,
                      .copiedText = QStringLiteral("Copied it."),
                      .more = {{extra, 150}}});
    });
    EXPECT_EQ(view->CopyButton()->text(), "Copy All");
    // The row sits 64 px above the bottom: 776 - 64 = 712. Left edges add width and gap: 12 + 100
    // + 8 = 120, 120 + 110 + 8 = 238, 238 + 150 + 8 = 396. The status line takes what is left up
    // to x 732, which is 336 px, and lies 2 px lower than the buttons.
    EXPECT_EQ(view->CopyButton()->geometry(), QRect(12, 712, 100, 20));
    EXPECT_EQ(view->SaveButton()->geometry(), QRect(120, 712, 110, 20));
    EXPECT_EQ(extra->geometry(), QRect(238, 712, 150, 20));
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(396, 714, 336, 20));

    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "the output");
    EXPECT_EQ(view->StatusLabel()->text(), "Copied it.");
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.suggested, "out.txt");
    QFile saved(dialogs.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "the output");
}

TEST(KitRows, CopyRowActionsAndAPlaceOfItsOwn)
{
    int copies = 0;
    int saves = 0;
    auto view = Open([&](RowView& v) {
        v.AddCopyRow({.top = 714,
                      .statusLeft = 172,
                      .buttonWidth = 70,
                      .copyAction = [&copies] { ++copies; },
                      .saveAction = [&saves] { ++saves; }});
    });
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    EXPECT_EQ(view->CopyButton()->geometry(), QRect(12, 714, 70, 20));
    EXPECT_EQ(view->SaveButton()->geometry(), QRect(90, 714, 70, 20));
    // Following the row, the status line would start at 90 + 70 + 8 = 168; statusLeft puts it at
    // 172 and leaves 732 - 172 = 560 px. Its y is 714 as in the default row, although the buttons
    // are now at 714 too.
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(172, 714, 560, 20));
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(saves, 1);
    // An action of its own takes over the click completely: the clipboard keeps the text set above
    // and no status is reported.
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    EXPECT_EQ(view->StatusLabel()->text(), "");
}

TEST(KitRows, CopyRowWithoutSaveNameHasNoSaveButton)
{
    auto view = Open([](RowView& v) { v.AddCopyRow({.text = [] { return QStringLiteral("x"); }}); });
    EXPECT_EQ(view->SaveButton(), nullptr);
    // With no width given Copy is 80 px wide, so the status line starts at 12 + 80 + 8 = 100, the
    // place Save would have had.
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(100, 714, 632, 20));
    // Without copyReports Copy leaves the status line alone.
    view->SetStatus(QStringLiteral("kept"), false);
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "x");
    EXPECT_EQ(view->StatusLabel()->text(), "kept");
}

TEST(KitRows, MakeSegmentsGivesANamedSelectedRowWithoutFocus)
{
    QWidget parent;
    // The last argument is the index of the selected segment, counted from 0, so 2 selects
    // "Three". The parent owns the result, and nothing here deletes it.
    SegmentedButton* segments = KitView::MakeSegments(&parent, QStringLiteral("ModeMenu"),
                                                      {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}, 2);
    EXPECT_EQ(segments->parentWidget(), &parent);
    EXPECT_EQ(segments->objectName(), "ModeMenu");
    EXPECT_EQ(segments->SegmentCount(), 3);
    EXPECT_EQ(segments->SegmentCaption(1), "Two");
    EXPECT_EQ(segments->SelectedSegmentIndex(), 2);
    EXPECT_EQ(segments->focusPolicy(), Qt::NoFocus);
    // Without an index the first segment is selected.
    EXPECT_EQ(KitView::MakeSegments(&parent, QStringLiteral("Other"), {QStringLiteral("A")})->SelectedSegmentIndex(), 0);
}
