/*
 * Paints a card with the present time for each known zone in mZones and repaints them every second
 * while the view is shown. WorldClockCards supplies the texts, the cells and the close boxes;
 * painting and clicking both go by a zone's index in mZones and the canvas width, so they agree on
 * where a card is. The buttons and the close boxes change mZones, save it and ask for a repaint.
 * Event_Opening loads the settings and sets mReady, before which neither the timer starts nor the
 * 24-hour box is saved.
 */
#include "tools/time/ui/WorldClockUI.h"

#include "ui/Appearance.h"
#include "app/Settings.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/time/TimeZones.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cmath>

using namespace ToolWidgets;

namespace {
const QString kListKey = QStringLiteral("worldClockList");
const QString k24Key = QStringLiteral("worldClock24");

// The transparent canvas the cards are painted on; its events go to the view.
class CardCanvas : public QWidget {
public:
    // The view is a plain pointer, not owned. The view creates the canvas as its own child, so the
    // canvas does not outlast it.
    CardCanvas(WorldClockUI* view, QWidget* parent) : QWidget(parent), mView(view)
    {
        setObjectName(QStringLiteral("ClockCanvas"));
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        mView->ClockCanvas_Paint(p);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The point is relative to the canvas, the same coordinates that the cards are painted in.
        const QPoint at = event->position().toPoint();
        mView->ClockCanvas_MouseDown(at.x(), at.y());
        event->accept();
    }

private:
    WorldClockUI* mView;
};

QFont CardFont(qreal points, bool bold)
{
    QFont f = QApplication::font();
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Text with the left end of its baseline at (x, baseline); a positive wrap
// width wraps it onto further lines (a word wider than that runs on, uncut).
void DrawText(QPainter& p, const QString& text, qreal x, qreal baseline, qreal wrap)
{
    if (wrap <= 0) {
        p.drawText(QPointF(x, baseline), text);
        return;
    }
    const QFontMetricsF fm(p.font());
    // The box starts one ascent above the baseline, so the first line sits where the unwrapped
    // call would put it: baseline 45 with an ascent of 12 gives a top of 33. The metrics come from
    // the painter's current font, which must be set before the call. The height of 10000 leaves
    // room for further lines.
    const QRectF box(x, baseline - fm.ascent(), wrap, 10000);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}
} // namespace

WorldClockUI::WorldClockUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 40));
    mAddLabel = MakeLabel(card, QStringLiteral("AddLabel"), QStringLiteral("Add zone"));
    mAddMenu = new QComboBox(card);
    mAddMenu->setObjectName(QStringLiteral("AddMenu"));
    mAddMenu->setMaxVisibleItems(20);
    mAddButton = MakeButton(card, QStringLiteral("AddButton"), QStringLiteral("Add"));
    mResetButton = MakeButton(card, QStringLiteral("ResetButton"), QStringLiteral("Reset"));
    mHour24Check = MakeCheck(card, QStringLiteral("Hour24Check"), QStringLiteral("24-hour"), false);
    mHintLabel = MakeLabel(card, QStringLiteral("HintLabel"), QStringLiteral("Click x to remove a card."));
    mClockCanvas = new CardCanvas(this, this);
    mClockTimer = new QTimer(this);
    mClockTimer->setObjectName(QStringLiteral("ClockTimer"));
    mClockTimer->setInterval(1000);

    Place({
        {mAddLabel, QRect(12, 13, 62, 20)},
        {mAddMenu, QRect(76, 11, 190, 22)},
        {mAddButton, QRect(272, 12, 50, 20)},
        {mResetButton, QRect(328, 12, 70, 20)},
        {mHour24Check, QRect(410, 12, 80, 20)},
        {mHintLabel, QRect(500, 13, 230, 20), TopLeft, QRect(500, 13, 170, 20)},
        {mClockCanvas, QRect(4, 52, 736, 654), Fill},
    });
    AddStatusLine(QRect(12, 714, 720, 20));
    SetTabChain({mAddMenu, mAddButton, mResetButton, mHour24Check});

    connect(mAddButton, &QPushButton::clicked, this, [this] { AddButton_Pressed(); });
    connect(mResetButton, &QPushButton::clicked, this, [this] { ResetButton_Pressed(); });
    connect(mHour24Check, &QCheckBox::toggled, this, [this] { Hour24Check_ValueChanged(); });
    connect(mClockTimer, &QTimer::timeout, this, &WorldClockUI::ClockTimer_Action);
}

QString WorldClockUI::DefaultList()
{
    return QStringLiteral("local;America/New_York;Europe/London;Asia/Kolkata;Asia/Tokyo;Australia/Sydney");
}

// Loads the zones and settings. The view may be shown before or after this runs: showEvent does
// nothing until mReady is set, so the timer is started here if the view is already visible.
void WorldClockUI::Event_Opening()
{
    mIds = TimeZones::Identifiers();
    mIds.insert(0, QStringLiteral("local"));
    {
        const QSignalBlocker block(mAddMenu);
        mAddMenu->clear();
        for (const QString& id : mIds)
            mAddMenu->addItem(TimeZones::DisplayName(id));
        mAddMenu->setCurrentIndex(0);
    }
    // A change made here reaches Hour24Check_ValueChanged while mReady is still false, so loading
    // does not write the setting back. Any stored value other than 1 means 12-hour.
    mHour24Check->setChecked(Settings::GetInteger(k24Key, 0) == 1);
    mZones = TimeZones::ReadList(Settings::GetString(kListKey, DefaultList()));
    mReady = true;
    // The clock ticks only while the view is shown.
    if (isVisible())
        mClockTimer->start();
    mClockCanvas->update();
}

void WorldClockUI::showEvent(QShowEvent* event)
{
    KitView::showEvent(event);
    if (mReady) {
        mClockTimer->start();
        mClockCanvas->update();
    }
}

void WorldClockUI::hideEvent(QHideEvent* event)
{
    mClockTimer->stop();
    KitView::hideEvent(event);
}

// Only asks for a repaint. The time is read anew while painting, so a late or lost tick does not
// make the clocks drift.
void WorldClockUI::ClockTimer_Action()
{
    if (isVisible())
        mClockCanvas->update();
}

void WorldClockUI::AddButton_Pressed()
{
    const QString id = mIds.value(mAddMenu->currentIndex());
    if (id.isEmpty())
        return;
    if (mZones.contains(id, Qt::CaseInsensitive)) {
        SetStatus(TimeZones::CityName(id) + QStringLiteral(" is already showing."), false);
        return;
    }
    mZones.append(id);
    SaveList();
    // Clears the message that an earlier attempt to add a zone twice may have left.
    SetStatus(QString(), false);
    mClockCanvas->update();
}

void WorldClockUI::ResetButton_Pressed()
{
    mZones = TimeZones::ReadList(DefaultList());
    SaveList();
    mClockCanvas->update();
}

void WorldClockUI::Hour24Check_ValueChanged()
{
    if (!mReady)
        return;
    Settings::SetInteger(k24Key, mHour24Check->isChecked() ? 1 : 0);
    Settings::Save();
    mClockCanvas->update();
}

void WorldClockUI::SaveList()
{
    Settings::SetString(kListKey, TimeZones::WriteList(mZones));
    Settings::Save();
}

// Draws the cards from scratch, with fonts and pens set before each text because the painter keeps
// the last ones used.
void WorldClockUI::ClockCanvas_Paint(QPainter& p)
{
    const bool dark = Appearance::IsDark();
    const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    const QColor muted(140, 140, 146);
    const QColor fill = dark ? QColor(44, 44, 46) : QColor(255, 255, 255);
    const QColor border = dark ? QColor(70, 70, 74) : QColor(215, 215, 220);
    const QColor sun(255, 190, 20);
    const QColor moon(190, 195, 225);

    // One instant for every card.
    const double now = DateTimeUtil::NowSeconds();
    const bool hour24 = mHour24Check->isChecked();
    const qint64 width = mClockCanvas->width();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (qsizetype i = 0; i < mZones.size(); ++i) {
        // An unknown zone is skipped, but its index still counts: if the second of three is
        // unknown, the third is drawn in the third cell, where CloseBoxAt looks for it.
        const WorldClockCards::Face face = WorldClockCards::FaceFor(mZones.at(i), now, hour24);
        if (!face.valid)
            continue;
        const WorldClockCards::Cell c = WorldClockCards::CardRect(i, width);
        const qreal x = c.x, y = c.y, w = c.w, h = c.h;

        p.setPen(QPen(border, 1.0));
        p.setBrush(fill);
        // The half pixel centres the 1-pixel border on whole pixels. For a cell 230 wide at x = 0
        // the line runs at 0.5 and 229.5 and stays sharp and inside the cell.
        p.drawRoundedRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1), 8, 8);
        p.setBrush(Qt::NoBrush);

        p.setPen(text);
        p.setFont(CardFont(15, true));
        // The wrap width keeps the city clear of the sun or moon. On a 230-pixel card the text
        // wraps at x + 164, and the sun's rays begin at x + 172.
        DrawText(p, face.city, x + 14, y + 26, w - 80);
        p.setPen(muted);
        p.setFont(CardFont(12, false));
        DrawText(p, face.offset, x + 14, y + 45, w - 20);
        p.setPen(text);
        p.setFont(CardFont(36, true));
        DrawText(p, face.time, x + 14, y + 92, 0);
        if (!hour24) {
            // Measured while the 36-point font is still set; after the switch to 14 points the
            // width would come out too small and the marker would overlap the time. The marker
            // starts 6 pixels after the time.
            const qreal timeWidth = QFontMetricsF(p.font()).horizontalAdvance(face.time);
            p.setPen(muted);
            p.setFont(CardFont(14, false));
            DrawText(p, face.marker, x + 20 + timeWidth, y + 92, 0);
        }
        p.setPen(muted);
        p.setFont(CardFont(12, false));
        DrawText(p, face.date, x + 14, y + 118, w - 20);

        const qreal cx = x + w - 46, cy = y + 22;
        p.setPen(Qt::NoPen);
        if (face.day) {
            p.setBrush(sun);
            p.drawEllipse(QRectF(cx - 6, cy - 6, 12, 12));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(sun, 1.0));
            // Eight rays, 45 degrees apart, run from 9 to 12 pixels from the centre, which leaves
            // a gap of 3 around the disc of radius 6. For k = 2 the ray points straight down, as y
            // grows downward.
            for (int k = 0; k < 8; ++k) {
                const double a = k * M_PI / 4;
                p.drawLine(QPointF(cx + 9 * std::cos(a), cy + 9 * std::sin(a)),
                           QPointF(cx + 12 * std::cos(a), cy + 12 * std::sin(a)));
            }
        } else {
            p.setBrush(moon);
            p.drawEllipse(QRectF(cx - 8, cy - 8, 16, 16));
            // A second disc in the card's own colour covers the upper right of the moon and leaves
            // a crescent, so this brush has to match the card's fill.
            p.setBrush(fill);
            p.drawEllipse(QRectF(cx - 3, cy - 11, 15, 15));
        }
        p.setBrush(Qt::NoBrush);

        p.setPen(muted);
        p.setFont(CardFont(16, false));
        DrawText(p, QStringLiteral("x"), x + w - 22, y + 24, 0);
    }
}

// A hit is an index into mZones, because CloseBoxAt gets the same count and width as the painting.
// Later zones move up one index and so take the preceding cell at the next repaint. A click
// elsewhere, where the result is -1, changes nothing.
bool WorldClockUI::ClockCanvas_MouseDown(qint64 x, qint64 y)
{
    const qint64 hit = WorldClockCards::CloseBoxAt(mZones.size(), mClockCanvas->width(), x, y);
    if (hit >= 0) {
        mZones.removeAt(hit);
        SaveList();
        mClockCanvas->update();
    }
    return true;
}
