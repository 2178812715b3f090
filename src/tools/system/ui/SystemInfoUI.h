/*
 * Declares the view that shows the system report; GatherFacts is static and needs no view, so
 * facts can be collected apart from the widgets, while Refresh and copying work on the info area.
 */
#pragma once
#include "toolkit/KitView.h"
#include "tools/system/SystemReport.h"

class QPlainTextEdit;
class QPushButton;

class SystemInfoUI : public KitView {
    Q_OBJECT
public:
    explicit SystemInfoUI(QWidget* parent = nullptr);

    QPushButton* RefreshButton() const { return mRefreshButton; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QPlainTextEdit* InfoArea() const { return mInfoArea; }

    void Refresh();
    // The facts of this computer, as the report needs them.
    static SystemReport::Facts GatherFacts();

protected:
    void Event_Opening() override;

private:
    void CopyButton_Pressed();

    QPushButton* mRefreshButton;
    QPushButton* mCopyButton;
    QPlainTextEdit* mInfoArea;
};
