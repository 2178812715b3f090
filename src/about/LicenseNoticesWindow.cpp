#include "about/LicenseNoticesWindow.h"
#include "about/LicenseNotices.h"
#include "about/WindowSupport.h"
#include "ui/AnchorLayout.h"
#include "ui/Appearance.h"
#include <QFontMetricsF>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextDocument>
#include <cmath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace AboutSupport;

namespace {
QPointer<LicenseNoticesWindow> gWindow;
}

LicenseNoticesWindow* LicenseNoticesWindow::Existing()
{
    return gWindow;
}

LicenseNoticesWindow* LicenseNoticesWindow::Instance()
{
    if (!gWindow) {
        gWindow = new LicenseNoticesWindow();
        gWindow->Event_Opening();
        gWindow->show();
    }
    return gWindow;
}

LicenseNoticesWindow::LicenseNoticesWindow() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("LicenseNoticesWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setWindowTitle(QStringLiteral("Open Source License Notices"));
    setModal(false);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mMenuBar = SecondaryMenuBar(this);
    if (mMenuBar)
        layout->setMenuBar(mMenuBar);
    mContent = new QWidget(this);
    mContent->setMinimumSize(MinimumWidth, MinimumHeight);
    mContent->setMaximumSize(32000, 32000);
    layout->addWidget(mContent);

    mNotices = new QPlainTextEdit(mContent);
    mNotices->setObjectName(QStringLiteral("NoticesArea"));
    mNotices->setReadOnly(true);
    mNotices->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mNotices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mNotices->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mNotices->setTabChangesFocus(false);
    HideInactiveSelection(mNotices);

    mClose = new QPushButton(QStringLiteral("Close"), mContent);
    mClose->setObjectName(QStringLiteral("CloseButton"));
    mClose->setAutoDefault(false);
    mClose->setDefault(true);
    connect(mClose, &QPushButton::clicked, this, [this] { CloseButton_Pressed(); });
    setTabOrder(mNotices, mClose);

    auto* anchors = new AnchorLayout(mContent, QSize(DesignWidth, DesignHeight));
    anchors->Add(mNotices, QRect(20, 20, 560, 404),
                 AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right | AnchorLayout::Bottom);
    anchors->Add(mClose, QRect(500, 436, 80, 24), AnchorLayout::Right | AnchorLayout::Bottom);

    mContent->resize(DesignWidth, DesignHeight);
    resize(DesignWidth, DesignHeight + (mMenuBar ? mMenuBar->sizeHint().height() : 0));
    anchors->Apply();
    CenterOnScreen(this);
}

QAction* LicenseNoticesWindow::MenuItem(const QString& name) const
{
    return SharedMenuItem(mMenuBar, name);
}

void LicenseNoticesWindow::Event_Opening()
{
    QFont font(Appearance::MonospaceFamily());
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(11);
    // The 64-character separator lines should fit the area at its design
    // width; a fallback font wider than the intended one steps down a little.
    const int usable = 560 - 2 * mNotices->frameWidth() - mNotices->verticalScrollBar()->sizeHint().width()
                       - 2 * int(std::ceil(mNotices->document()->documentMargin())) - 4;
    const QString separator(64, QLatin1Char('-'));
    while (font.pointSizeF() > 8 && QFontMetricsF(font).horizontalAdvance(separator) > usable)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    mNotices->setFont(font);
    mNotices->setPlainText(LicenseNotices::Text());
    QTextCursor cursor = mNotices->textCursor();
    cursor.setPosition(0);
    mNotices->setTextCursor(cursor);
    mNotices->ensureCursorVisible();
    // Keys scroll the notices at once; Escape closes the window.
    mNotices->setFocus(Qt::ActiveWindowFocusReason);
}

void LicenseNoticesWindow::CloseButton_Pressed()
{
    close();
}
