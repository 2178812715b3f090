/*
 * Paints and runs the About window and keeps at most one of it. Instance creates the window, fills
 * its labels through Event_Opening and then shows it; closing deletes it, which empties the shared
 * pointer, so a later call builds a new one. The link bands hand a press to the window through a
 * callback, and the check box mirrors the update manager's switch. The icon is painted on first
 * use and shared from then on.
 */
#include "about/AboutWindow.h"
#include <QKeyEvent>
#include <QShowEvent>
#include "about/LicenseNoticesWindow.h"
#include "about/UpdateManager.h"
#include "about/WindowSupport.h"
#include "app/App.h"
#include "ui/Appearance.h"
#include "app/Dialogs.h"
#include "app/Feedback.h"
#include "app/ToolRegistry.h"
#include <QCheckBox>
#include <QDate>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <cmath>

using namespace AboutSupport;

namespace {

// A QPointer turns null by itself when the window is deleted, so it never dangles after a close.
QPointer<AboutWindow> gWindow;

// A gear on a rounded tile, drawn for one pixel size.
QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are written for a 128 pixel tile and scaled by s: at size 256, s is 2
    // and the margin of 6 becomes 12 pixels.
    const qreal s = size / 128.0;
    QLinearGradient tile(0, 0, 0, size);
    tile.setColorAt(0, QColor(64, 132, 236));
    tile.setColorAt(1, QColor(28, 78, 178));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(6 * s, 6 * s, 116 * s, 116 * s), 26 * s, 26 * s);

    const QPointF c(64 * s, 64 * s);
    const int teeth = 10;
    const qreal outer = 44 * s;
    const qreal inner = 35 * s;
    QPainterPath gear;
    for (int i = 0; i < teeth * 4; ++i) {
        // Forty points, 9 degrees apart. Taking off a quarter turn puts point 0 at the top, since
        // y grows downwards.
        const qreal angle = (i / qreal(teeth * 4)) * 2 * M_PI - M_PI / 2;
        // Four points make one tooth: 0 and 3 lie on the inner radius, 1 and 2 on the outer, so
        // the outline climbs, runs along the tip, drops and crosses the gap to the next tooth.
        const qreal r = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
        const QPointF pt(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 14 * s, 14 * s);
    p.setBrush(QColor(255, 255, 255));
    // Subtracting the hole lets the blue tile show through; the dot of radius 7 drawn next leaves
    // a blue ring around it out to radius 14.
    p.drawPath(gear.subtracted(hole));
    p.setBrush(QColor(255, 196, 61));
    p.drawEllipse(c, 7 * s, 7 * s);
    // Painting ends explicitly because a return value may be made before the painter's destructor
    // runs.
    p.end();
    return pixmap;
}

} // namespace

const QIcon& AboutIconImage()
{
    // Built on the first call. A QPixmap needs a QGuiApplication, so nothing may call this before
    // one exists. The icon holds pictures of 128, 256 and 384 pixels.
    static const QIcon icon = [] {
        QIcon result;
        for (int scale = 1; scale <= 3; ++scale)
            result.addPixmap(DrawIcon(128 * scale));
        return result;
    }();
    return icon;
}

// ---- IconCanvas

IconCanvas::IconCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IconCanvas"));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void IconCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 the 128 pixel canvas asks for 256 device pixels. The picture's size is
    // counted in device pixels too, so the source rectangle below covers all of it.
    QPixmap picture = AboutIconImage().pixmap(size(), ratio);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Always fill the whole canvas, whatever the picture's size.
    p.drawPixmap(rect(), picture, QRectF(QPointF(0, 0), picture.size()).toRect());
}

// ---- LinkCanvas

LinkCanvas::LinkCanvas(const QString& text, QWidget* parent) : QWidget(parent), mText(text)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QColor LinkCanvas::LinkColor()
{
    return Appearance::IsDark() ? QColor(110, 170, 255) : QColor(10, 102, 214);
}

qreal LinkCanvas::TextWidth() const
{
    // Must use the same font as paintEvent, or the underline and the centring no longer match the
    // drawn text.
    return QFontMetricsF(SystemFont(11)).horizontalAdvance(mText);
}

QPointF LinkCanvas::TextOrigin() const
{
    const QFontMetricsF metrics(SystemFont(11));
    const qreal w = metrics.horizontalAdvance(mText);
    // Centres the text across the band; y is the baseline, not the top. In a band 340 by 18, a
    // text 100 wide with an ascent of 11 starts at x 120 with its baseline at 12.5.
    return QPointF((width() - w) / 2, (metrics.ascent() + height()) / 2 - 2);
}

void LinkCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(SystemFont(11));
    const QColor color = LinkColor();
    p.setPen(color);
    const QPointF origin = TextOrigin();
    const qreal w = TextWidth();
    p.drawText(origin, mText);
    p.drawLine(QPointF(origin.x(), origin.y() + 2), QPointF(origin.x() + w, origin.y() + 2));
}

void LinkCanvas::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Calling an empty std::function throws, so a link without a callback just swallows the press.
    if (Pressed)
        Pressed();
}

// ---- AboutWindow

AboutWindow* AboutWindow::Existing()
{
    // Null when no window is open; unlike Instance, this creates nothing.
    return gWindow;
}

AboutWindow* AboutWindow::Instance()
{
    // The labels are filled before the window is shown. A window already open is returned as it
    // stands, neither refilled nor raised here.
    if (!gWindow) {
        gWindow = new AboutWindow();
        gWindow->Event_Opening();
        gWindow->show();
    }
    return gWindow;
}

QString AboutWindow::MakerName()
{
    return QStringLiteral("The Gearloft Authors");
}

QString AboutWindow::WebsiteHost()
{
    return QString::fromLatin1(Feedback::Host);
}

QString AboutWindow::WebsiteAddress()
{
    return QStringLiteral("https://") + WebsiteHost() + QLatin1Char('/');
}

AboutWindow::AboutWindow() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("AboutWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // CustomizeWindowHint switches off the default title bar buttons, so just the title and the
    // close button are asked for.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About Gearloft"));
    // The size is fixed because the children are placed at absolute positions within it; the
    // icon's x of 126, for instance, is (380 - 128) / 2. A change of size means moving them too.
    setFixedSize(DesignWidth, DesignHeight);

    mIcon = new IconCanvas(this);
    mIcon->setGeometry(126, 24, 128, 128);
    mName = MakeLabel(this, QStringLiteral("NameLabel"), SystemFont(26, true), Qt::AlignHCenter);
    mName->setText(QStringLiteral("Gearloft"));
    mName->setGeometry(20, 164, 340, 32);
    mVersion = MakeLabel(this, QStringLiteral("VersionLabel"), SystemFont(12), Qt::AlignHCenter);
    mVersion->setGeometry(20, 198, 340, 20);
    mTagline = MakeLabel(this, QStringLiteral("TaglineLabel"), SystemFont(13), Qt::AlignHCenter);
    mTagline->setGeometry(20, 224, 340, 20);
    mCredits = MakeLabel(this, QStringLiteral("CreditsLabel"), SystemFont(11), Qt::AlignHCenter);
    // This band runs from 258 to 314 and overlaps the links, which start at 288. They are created
    // later, so they lie above it and get the presses.
    mCredits->setGeometry(20, 258, 340, 56);

    mNoticesLink = new LinkCanvas(QStringLiteral("Open Source License Notices"), this);
    mNoticesLink->setObjectName(QStringLiteral("NoticesLink"));
    mNoticesLink->setGeometry(20, 288, 340, 18);
    // The link is a child of this window and is destroyed with it, so the captured pointer does
    // not outlive its target.
    mNoticesLink->Pressed = [this] { NoticesLink_MouseDown(); };
    mWebsiteLink = new LinkCanvas(WebsiteHost(), this);
    mWebsiteLink->setObjectName(QStringLiteral("WebsiteLink"));
    mWebsiteLink->setGeometry(20, 308, 340, 18);
    mWebsiteLink->Pressed = [this] { WebsiteLink_MouseDown(); };

    mUpdateCheck = new QCheckBox(QStringLiteral("Automatically check for updates"), this);
    mUpdateCheck->setObjectName(QStringLiteral("UpdateCheckBox"));
    mUpdateCheck->setGeometry(70, 332, 240, 20);
    // Set before the signal is connected, so this starting value is not written to the settings;
    // Event_Opening puts the stored one in its place.
    mUpdateCheck->setChecked(true);
    connect(mUpdateCheck, &QCheckBox::toggled, this, [this] { UpdateCheckBox_ValueChanged(); });

    mCopyright = MakeLabel(this, QStringLiteral("CopyrightLabel"), SystemFont(11), Qt::AlignHCenter);
    mCopyright->setGeometry(20, 360, 340, 20);

    CenterOnScreen(this);
}

void AboutWindow::Event_Opening()
{
    const QColor grey = Grey();
    mVersion->setText(QStringLiteral("Version ") + QString::number(App::MajorVersion) + QLatin1Char('.')
                      + QString::number(App::MinorVersion) + QLatin1Char('.') + QString::number(App::BugVersion));
    SetTextColor(mVersion, grey);
    mTagline->setText(QStringLiteral("Developer tools in one box - ") + QString::number(ToolRegistry::All().size())
                      + QStringLiteral(" tools"));
    mCredits->setText(QString());
    SetTextColor(mCredits, grey);
    mCopyright->setText(QString(QChar(0x00A9)) + QLatin1Char(' ') + QString::number(QDate::currentDate().year())
                        + QLatin1Char(' ') + MakerName());
    SetTextColor(mCopyright, grey);
    // This can fire toggled, but the handler then finds the box equal to the stored value and
    // writes nothing.
    mUpdateCheck->setChecked(UpdateManager::AutoCheckEnabled());
    // Fitting comes after the texts are set, as it depends on them. The credits label is empty and
    // is left out.
    for (QLabel* label : {mName, mVersion, mTagline, mCopyright})
        FitFont(label);
}

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, as it does a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    // Other keys, and Escape held with a modifier, get the default handling.
    QWidget::keyPressEvent(event);
}

void AboutWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window's one control takes the keys (Space toggles it, Escape closes).
    mUpdateCheck->setFocus(Qt::ActiveWindowFocusReason);
}

void AboutWindow::NoticesLink_MouseDown()
{
    LicenseNoticesWindow* notices = LicenseNoticesWindow::Instance();
    notices->show();
    notices->raise();
    notices->activateWindow();
}

void AboutWindow::WebsiteLink_MouseDown()
{
    Dialogs::Service().OpenUrl(QUrl(WebsiteAddress()));
}

void AboutWindow::UpdateCheckBox_ValueChanged()
{
    const bool checked = mUpdateCheck->isChecked();
    // Writes just on a real difference, so filling the box from the setting does not store it
    // again.
    if (checked != UpdateManager::AutoCheckEnabled())
        UpdateManager::SetAutoCheckEnabled(checked);
}
