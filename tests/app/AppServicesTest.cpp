/*
 * Checks that the main window and the tray send their requests through an IAppServices object and
 * not directly to each other. One test passes in a recorder and compares its log after each
 * action; the other uses a real App and follows the link through its lifetime.
 */
#include "FakeTools.h"
#include "TestSupport.h"
#include "app/App.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/Tray.h"
#include <QAction>
#include <QMenu>

namespace {
// Records what the window and the tray ask of the application.
class RecordingServices : public IAppServices {
public:
    // Entries keep the order of the calls, so comparing the whole list also catches extra calls.
    QStringList calls;
    void PasteAndDetect() override { calls << QStringLiteral("paste"); }
    void ActivateTool(const QString& name) override { calls << QStringLiteral("activate ") + name; }
    void RefreshToolsMenuChecks() override { calls << QStringLiteral("checks"); }
    void FavoritesChanged() override { calls << QStringLiteral("favorites"); }
    bool MenuAction(const QString& itemName) override { calls << QStringLiteral("menu ") + itemName; return true; }
};

// Searches the menu's own items by exact caption, without descending into submenus.
QAction* ItemNamed(QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}
} // namespace

TEST_F(ShellTest, WindowAndTrayReachOnlyTheServicesTheyAreGiven)
{
    FakeRegistry reg;
    FakeTool* alpha = reg.Add("Alpha", "Text");
    reg.Add("Beta", "Text");
    // With no application running, calls can be logged only through the object passed in.
    ASSERT_EQ(IAppServices::Running(), nullptr);
    RecordingServices services;

    auto* w = new MainWindow(&services);
    EXPECT_EQ(w->AppServices(), &services);
    // Drops whatever construction logged.
    services.calls.clear();
    w->ShowTool("Beta", "");
    EXPECT_EQ(services.calls, QStringList({"checks"}));
    services.calls.clear();
    w->ToggleFavorite(alpha);
    EXPECT_EQ(services.calls, QStringList({"favorites"}));

    TrayController tray(&services);
    services.calls.clear();
    tray.Choose("__paste__");
    tray.Choose("Beta");
    ItemNamed(tray.RootMenu(), "Alpha")->trigger(); // the favourite's own item
    EXPECT_EQ(services.calls, QStringList({"paste", "activate Beta", "activate Alpha"}));
    EXPECT_EQ(w->CurrentToolName(), "Beta"); // nothing reached the window behind the services' back

    // Without services a choice does nothing.
    TrayController alone(nullptr);
    alone.Choose("Alpha");
    EXPECT_EQ(w->CurrentToolName(), "Beta");
    delete w;
}

TEST_F(ShellTest, TheApplicationHandsItselfToTheWindowWhileItRuns)
{
    FakeRegistry reg;
    reg.Add("Alpha", "Text");
    // The window exists before the App, so the App has to find it and hand itself over.
    auto* w = new MainWindow();
    EXPECT_EQ(w->AppServices(), nullptr);
    {
        App app;
        EXPECT_EQ(IAppServices::Running(), &app);
        EXPECT_EQ(w->AppServices(), &app);
        // Built without an argument, the tray uses the running App. Declared later, it is also
        // destroyed first.
        TrayController tray;
        tray.Choose("Alpha");
        EXPECT_EQ(w->CurrentToolName(), "Alpha");
    }
    EXPECT_EQ(IAppServices::Running(), nullptr);
    EXPECT_EQ(w->AppServices(), nullptr);
    delete w;
}
