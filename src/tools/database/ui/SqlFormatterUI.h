/*
 * Transform is the centre of the class: it formats small inputs in place and gives big ones to the
 * job, with the options taken from the three menus.
 */
#pragma once
// The SQL Formatter: formats or minifies the input editor's SQL into the
// output editor with the chosen indent unit and keyword case.
#include "toolkit/TransformView.h"
#include "tools/database/SqlFormatterLogic.h"

class QComboBox;
class SegmentedButton;

class SqlFormatterUI : public TransformView {
    Q_OBJECT
public:
    explicit SqlFormatterUI(QWidget* parent = nullptr);

    // Handed to TransformView as the delayMs of its design.
    static constexpr int ReformatDelayMs = 300;

    // The mode, indent and case menus all come here after a change.
    void Reformat() { Process(false); }
    QString IndentUnit() const;
    SqlFormatterLogic::Options CurrentOptions() const;
    SqlFormatJob* Job() const { return mJob; }

    SegmentedButton* ModeMenu() const { return mModeMenu; }
    SegmentedButton* IndentMenu() const { return mIndentMenu; }
    QComboBox* CaseMenu() const { return mCaseMenu; }

protected:
    Result Transform(const QString& input) override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override { return QStringLiteral("query.sql"); }
    void CopyRequested() override;
    void SaveRequested() override;
    void Event_Opening() override;

private:
    void IndentMenu_Pressed(int index);
    void CaseMenu_SelectionChanged(int row);
    void JobFinished(const SqlFormatterLogic::Outcome& outcome);

    SegmentedButton* mModeMenu;
    SegmentedButton* mIndentMenu;
    QComboBox* mCaseMenu;
    // A child of this view, so Qt deletes it along with the view.
    SqlFormatJob* mJob;
};
