/*
 * Holds the view's controls and the little state kept between calculations: the text to copy, a
 * guard flag and a counter. The accessors hand out the controls themselves, so changing one
 * through them triggers the same handlers as a user would.
 */
#pragma once
// The Cron Parser view: an expression in; its explanation, fields and next
// runs out.
#include "toolkit/KitView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class SegmentedButton;

class CronParserUI : public KitView {
    Q_OBJECT
public:
    explicit CronParserUI(QWidget* parent = nullptr);

    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QComboBox* ExamplesMenu() const { return mExamplesMenu; }
    SegmentedButton* DialectMenu() const { return mDialectMenu; }
    QComboBox* ZoneMenu() const { return mZoneMenu; }
    SegmentedButton* CountMenu() const { return mCountMenu; }
    QLineEdit* ExprField() const { return mExprField; }
    QLabel* ExplainLabel() const { return mExplainLabel; }
    QTreeWidget* FieldsList() const { return mFieldsList; }
    QTreeWidget* RunsList() const { return mRunsList; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QString CopyText() const { return mCopyText; }
    // Counts calls, not user actions: picking an example that differs from the current text adds
    // two.
    int RecalculateCount() const { return mRecalculations; }

    void Recalculate();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    void ClearRequested() override;

private:
    void ExamplesMenu_SelectionChanged();

    // The constructor assigns these pointers; they have no value before that.
    QPushButton* mClipboardButton;
    QPushButton* mClearButton;
    QComboBox* mExamplesMenu;
    SegmentedButton* mDialectMenu;
    QComboBox* mZoneMenu;
    SegmentedButton* mCountMenu;
    QLineEdit* mExprField;
    QLabel* mExplainLabel;
    QTreeWidget* mFieldsList;
    QTreeWidget* mRunsList;
    QPushButton* mCopyButton;
    QString mCopyText;
    // True only while code fills or resets the menus; set it back afterwards, or later choices are
    // ignored.
    bool mUpdatingMenus = false;
    int mRecalculations = 0;
};
