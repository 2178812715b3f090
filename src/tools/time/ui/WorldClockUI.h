/*
 * Declares a KitView that combines controls for editing a list, a 24-hour check box, a painted
 * canvas and a timer. The control handlers are private, while the canvas's paint and mouse entry
 * points and the timer slot are public, so code outside the class can drive them. Callers reach
 * the widgets and both string lists through const getters.
 */
#pragma once
// The World Clock's view: one live card per chosen zone, repainted every
// second while the view is shown.
#include "toolkit/KitView.h"
#include "tools/time/WorldClockCards.h"
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QTimer;

class WorldClockUI : public KitView {
    Q_OBJECT
public:
    explicit WorldClockUI(QWidget* parent = nullptr);

    QLabel* AddLabel() const { return mAddLabel; }
    QComboBox* AddMenu() const { return mAddMenu; }
    QPushButton* AddButton() const { return mAddButton; }
    QPushButton* ResetButton() const { return mResetButton; }
    QCheckBox* Hour24Check() const { return mHour24Check; }
    QLabel* HintLabel() const { return mHintLabel; }
    QWidget* ClockCanvas() const { return mClockCanvas; }
    QTimer* ClockTimer() const { return mClockTimer; }
    // Returned by reference: the list belongs to the view, so copy it if it must outlive the view
    // or a later change.
    const QStringList& Ids() const { return mIds; }
    const QStringList& Zones() const { return mZones; }

    static QString DefaultList();

    // The canvas's events.
    void ClockCanvas_Paint(QPainter& p);
    bool ClockCanvas_MouseDown(qint64 x, qint64 y);

public slots:
    // Once a second while the view is shown.
    void ClockTimer_Action();

protected:
    void Event_Opening() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void AddButton_Pressed();
    void ResetButton_Pressed();
    void Hour24Check_ValueChanged();
    void SaveList();

    // These pointers have no default value, unlike mReady, so the constructor has to set them
    // before a getter is used.
    QLabel* mAddLabel;
    QComboBox* mAddMenu;
    QPushButton* mAddButton;
    QPushButton* mResetButton;
    QCheckBox* mHour24Check;
    QLabel* mHintLabel;
    QWidget* mClockCanvas;
    QTimer* mClockTimer;
    QStringList mIds;
    bool mReady = false;
    QStringList mZones;
};
