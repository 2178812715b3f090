#pragma once
// The open-source notices in one read-only text area. One window at a time.
#include <QDialog>

class QAction;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

class LicenseNoticesWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 600;
    static constexpr int DesignHeight = 480;
    static constexpr int MinimumWidth = 420;
    static constexpr int MinimumHeight = 300;

    // The open notices window, or a new one, shown.
    static LicenseNoticesWindow* Instance();
    // Whether a notices window is open (without creating one).
    static LicenseNoticesWindow* Existing();

    void Event_Opening();
    void CloseButton_Pressed();

    QPlainTextEdit* NoticesArea() const { return mNotices; }
    QPushButton* CloseButton() const { return mClose; }
    QMenuBar* WindowMenuBar() const { return mMenuBar; }
    QAction* MenuItem(const QString& name) const;
    QWidget* Content() const { return mContent; }

private:
    LicenseNoticesWindow();

    QMenuBar* mMenuBar = nullptr;
    QWidget* mContent = nullptr;
    QPlainTextEdit* mNotices = nullptr;
    QPushButton* mClose = nullptr;
};
