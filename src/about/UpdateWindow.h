#pragma once
// Offers a newer release: skip it, be reminded later, or download it.
#include "about/ReleaseFeed.h"
#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 520;
    static constexpr int DesignHeight = 390;

    explicit UpdateWindow(QWidget* parent = nullptr);

    void Configure(std::shared_ptr<const ReleaseFeed::Release> release, const QString& currentVersion);

    void SkipButton_Pressed();
    void RemindButton_Pressed();
    void DownloadButton_Pressed();

    QLabel* HeadlineLabel() const { return mHeadline; }
    QLabel* DetailLabel() const { return mDetail; }
    QLabel* NotesCaption() const { return mNotesCaption; }
    QPlainTextEdit* NotesArea() const { return mNotes; }
    QPushButton* SkipButton() const { return mSkip; }
    QPushButton* RemindButton() const { return mRemind; }
    QPushButton* DownloadButton() const { return mDownload; }
    // The window's menu bar and an item of it by name.
    QMenuBar* WindowMenuBar() const { return mMenuBar; }
    QAction* MenuItem(const QString& name) const;
    // The window's content area (the design surface below the menu bar).
    QWidget* Content() const { return mContent; }

private:
    std::shared_ptr<const ReleaseFeed::Release> mRelease;
    QMenuBar* mMenuBar = nullptr;
    QWidget* mContent = nullptr;
    QLabel* mHeadline = nullptr;
    QLabel* mDetail = nullptr;
    QLabel* mNotesCaption = nullptr;
    QPlainTextEdit* mNotes = nullptr;
    QPushButton* mSkip = nullptr;
    QPushButton* mRemind = nullptr;
    QPushButton* mDownload = nullptr;
};

// Only web addresses are handed to the browser.
bool IsWebAddress(const QString& address);
