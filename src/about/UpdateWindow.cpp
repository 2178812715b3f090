/*
 * Builds the window that offers a newer release and carries out the user's choice. The constructor
 * lays out fixed widgets without any release text; Configure then stores the release and fills in
 * headline, detail and notes, so it has to run before the window is useful. The three button
 * handlers work from that stored release, and each ends by closing the window, which also deletes
 * it. Skipping goes through UpdateManager, and downloading through the dialog service once the
 * address has passed IsWebAddress.
 */
#include "about/UpdateWindow.h"
#include "about/UpdateManager.h"
#include "about/WindowSupport.h"
#include "app/Dialogs.h"
#include "app/MainMenuBar.h"
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

using namespace AboutSupport;

bool IsWebAddress(const QString& address)
{
    // The feed's answer names the download: only https: (or the local
    // machine) is trusted to reach the browser.
    return ReleaseFeed::IsSecureWebAddress(address);
}

UpdateWindow::UpdateWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateWindow"));
    // Closing destroys the object, so it must be created with new, and a plain pointer to it is
    // invalid once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Software Update"));
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mMenuBar = MainMenuBar::Instance().CreateBar(this);
    layout->setMenuBar(mMenuBar);
    mContent = new QWidget(this);
    // The children are placed by hand inside this fixed area, so a change of size means changing
    // their coordinates too. The right edge is 20 + 480 = 500, leaving a margin of 20 in the width
    // of 520; the Download button ends there as well, at 400 + 100.
    mContent->setFixedSize(DesignWidth, DesignHeight);
    layout->addWidget(mContent);
    // Ties the dialog to its size hint, the content plus the menu bar, so the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    mHeadline = MakeLabel(mContent, QStringLiteral("HeadlineLabel"), SystemFont(16, true), Qt::AlignLeft);
    mHeadline->setGeometry(20, 20, 480, 24);
    mDetail = MakeLabel(mContent, QStringLiteral("DetailLabel"), SystemFont(12), Qt::AlignLeft);
    mDetail->setGeometry(20, 48, 480, 20);
    mNotesCaption = MakeLabel(mContent, QStringLiteral("NotesCaption"), SystemFont(12, true), Qt::AlignLeft);
    mNotesCaption->setText(QStringLiteral("What's new"));
    mNotesCaption->setGeometry(20, 80, 480, 18);

    mNotes = new QPlainTextEdit(mContent);
    mNotes->setObjectName(QStringLiteral("NotesArea"));
    mNotes->setGeometry(20, 104, 480, 170);
    mNotes->setReadOnly(true);
    mNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without this the notes area would keep the Tab key for itself and keyboard users could not
    // move on to the buttons.
    mNotes->setTabChangesFocus(true);
    mNotes->setFont(QApplication::font());
    SetTextColor(mNotes, Qt::black);
    SetBackgroundColor(mNotes, Qt::white);
    HideInactiveSelection(mNotes);

    mSkip = new QPushButton(QStringLiteral("Skip This Version"), mContent);
    mSkip->setObjectName(QStringLiteral("SkipButton"));
    mSkip->setGeometry(20, 346, 140, 24);
    mRemind = new QPushButton(QStringLiteral("Remind Me Later"), mContent);
    mRemind->setObjectName(QStringLiteral("RemindButton"));
    mRemind->setGeometry(270, 346, 120, 24);
    mDownload = new QPushButton(QStringLiteral("Download"), mContent);
    mDownload->setObjectName(QStringLiteral("DownloadButton"));
    mDownload->setGeometry(400, 346, 100, 24);
    // Return always means Download, whichever button has the focus; Escape
    // (the dialog's reject) closes the window like Remind Me Later.
    mSkip->setAutoDefault(false);
    mRemind->setAutoDefault(false);
    mDownload->setAutoDefault(false);
    mDownload->setDefault(true);

    // Each call links one pair, so together they give the chain notes, Skip, Remind, Download.
    setTabOrder(mNotes, mSkip);
    setTabOrder(mSkip, mRemind);
    setTabOrder(mRemind, mDownload);

    connect(mSkip, &QPushButton::clicked, this, [this] { SkipButton_Pressed(); });
    connect(mRemind, &QPushButton::clicked, this, [this] { RemindButton_Pressed(); });
    connect(mDownload, &QPushButton::clicked, this, [this] { DownloadButton_Pressed(); });

    // The size has to be settled first, because CenterOnScreen computes the position from it.
    adjustSize();
    CenterOnScreen(this);
}

QAction* UpdateWindow::MenuItem(const QString& name) const
{
    return FindMenuItem(mMenuBar, name);
}

// May be called again with another release, since it replaces every text that depends on one. A
// null release is allowed: the texts come from an empty one and the buttons then only close the
// window.
void UpdateWindow::Configure(std::shared_ptr<const ReleaseFeed::Release> release, const QString& currentVersion)
{
    mRelease = std::move(release);
    const ReleaseFeed::Release empty;
    // Refers to one of two existing objects without copying; empty is a local declared outside the
    // expression so that it lasts as long as r.
    const ReleaseFeed::Release& r = mRelease ? *mRelease : empty;
    mHeadline->setText(QStringLiteral("Gearloft ") + Shortened(r.Version) + QStringLiteral(" is available"));
    QString detail = QStringLiteral("You have version ") + currentVersion + QLatin1Char('.');
    if (!r.ReleaseDate.isEmpty())
        detail = QStringLiteral("Released ") + Shortened(r.ReleaseDate) + QStringLiteral(". ") + detail;
    mDetail->setText(detail);
    SetTextColor(mDetail, Grey());
    // Notes of nothing but white space count as missing; otherwise the text is shown untrimmed. As
    // plain text, markup in the feed appears literally.
    mNotes->setPlainText(r.Notes.trimmed().isEmpty() ? QStringLiteral("No release notes were provided.") : r.Notes);
    QTextCursor cursor = mNotes->textCursor();
    cursor.setPosition(0);
    mNotes->setTextCursor(cursor);
    mNotes->ensureCursorVisible();
}

void UpdateWindow::SkipButton_Pressed()
{
    if (mRelease)
        UpdateManager::SkipVersion(mRelease->Version);
    close();
}

// Stores nothing, so a later check can offer the same version again.
void UpdateWindow::RemindButton_Pressed()
{
    close();
}

void UpdateWindow::DownloadButton_Pressed()
{
    if (mRelease) {
        // This is the release's page when the feed lists no download for the platform. An address
        // that is empty or refused opens nothing, and the window still closes.
        const QString address = mRelease->DownloadURL(ReleaseFeed::CurrentPlatform());
        // Only secure web addresses go to the browser; an http:, file: or
        // script address from the feed opens nothing.
        if (!address.isEmpty() && IsWebAddress(address))
            Dialogs::Service().OpenUrl(QUrl(address.trimmed(), QUrl::StrictMode));
    }
    close();
}
