#pragma once
// The Time Zone Converter's view: a time typed in a source zone, shown as
// local time in a kept list of zones.
#include "toolkit/KitView.h"
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

class TimeZoneConverterUI : public KitView {
    Q_OBJECT
public:
    explicit TimeZoneConverterUI(QWidget* parent = nullptr);

    QLabel* TimeLabel() const { return mTimeLabel; }
    QLineEdit* TimeField() const { return mTimeField; }
    QLabel* InLabel() const { return mInLabel; }
    QComboBox* SourceMenu() const { return mSourceMenu; }
    QPushButton* NowButton() const { return mNowButton; }
    QCheckBox* Hour24Check() const { return mHour24Check; }
    QLabel* AddLabel() const { return mAddLabel; }
    QComboBox* AddMenu() const { return mAddMenu; }
    QPushButton* AddButton() const { return mAddButton; }
    QPushButton* RemoveButton() const { return mRemoveButton; }
    QPushButton* ResetButton() const { return mResetButton; }
    QTreeWidget* ZoneList() const { return mZoneList; }
    const QStringList& Ids() const { return mIds; }
    const QStringList& Zones() const { return mZones; }

    // Rebuilds the list and the status line from the inputs.
    void Convert();

    static QString DefaultList();

protected:
    void Event_Opening() override;
    // A narrow panel takes the room for the Hours column from the Zone column.
    void Arrange() override;
    void TextReceived(const QString& text) override;

private:
    void SourceMenu_SelectionChanged();
    void NowButton_Pressed();
    void AddButton_Pressed();
    void RemoveButton_Pressed();
    void ResetButton_Pressed();
    void SaveList();
    void SetNow();
    QString SourceId() const;

    QLabel* mTimeLabel;
    QLineEdit* mTimeField;
    QLabel* mInLabel;
    QComboBox* mSourceMenu;
    QPushButton* mNowButton;
    QCheckBox* mHour24Check;
    QLabel* mAddLabel;
    QComboBox* mAddMenu;
    QPushButton* mAddButton;
    QPushButton* mRemoveButton;
    QPushButton* mResetButton;
    QTreeWidget* mZoneList;
    QStringList mIds;
    QStringList mZones;
    bool mReady = false;
};
