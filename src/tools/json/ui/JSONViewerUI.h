/*
 * Declares the viewer's state and controls. The root node, the model's rows and the match list
 * describe the same document, and LoadText is where they are replaced together. The accessors
 * expose the state and the controls for reading from outside, while the private handlers react to
 * the buttons, the find field and the tree selection.
 */
#pragma once
// The JSON Viewer: a lazily expanded key/value/type tree of one document,
// with find, match navigation and copying of paths and values.
#include "toolkit/KitView.h"
#include "tools/json/JSONNode.h"
#include <QStringList>

class JsonTreeModel;
class JsonTreeView;
class QLabel;
class QLineEdit;
class QPushButton;

class JSONViewerUI : public KitView {
    Q_OBJECT
public:
    explicit JSONViewerUI(QWidget* parent = nullptr);

    void LoadText(const QString& text);
    void ExpandAll();
    void CollapseAll();
    // Ignores an index outside the match list and does nothing while the tree is empty.
    void GoToMatch(qint64 index);

    const JSONNode& Root() const { return mRoot; }
    const QStringList& Matches() const { return mMatches; }
    qint64 MatchIndex() const { return mMatchIndex; }

    ToolCard* Card1() const { return mCard1; }
    QPushButton* OpenButton() const { return mOpenButton; }
    QPushButton* PasteButton() const { return mPasteButton; }
    QPushButton* ExpandAllButton() const { return mExpandAllButton; }
    QPushButton* CollapseAllButton() const { return mCollapseAllButton; }
    QLineEdit* FindField() const { return mFindField; }
    JsonTreeView* JSONTree() const { return mTree; }
    JsonTreeModel* TreeModel() const { return mModel; }
    QPushButton* NextButton() const { return mNextButton; }
    QPushButton* CopyPathButton() const { return mCopyPathButton; }
    QPushButton* CopyValueButton() const { return mCopyValueButton; }

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;

private:
    void FindField_TextChanged();
    void NextButton_Pressed();
    void PasteButton_Pressed();
    void CopyPathButton_Pressed();
    void CopyValueButton_Pressed();
    void JSONTree_SelectionChanged();
    // Runs a tree change that may move rows, keeping the selected node and
    // the top row without a selection status.
    template <typename F> void KeepSelection(F change);

    // Nil while no document is loaded, which is also how the search knows to do nothing.
    JSONNode mRoot;
    // Each entry encodes the child positions from the root to one match, which TrailSteps turns
    // into numbers.
    QStringList mMatches;
    // Position in mMatches that Next advances from; a new search sets it back to 0.
    qint64 mMatchIndex = 0;
    // True only while KeepSelection reselects a row, to silence the selection status.
    bool mQuietSelection = false;

    ToolCard* mCard1;
    QPushButton* mOpenButton;
    QPushButton* mPasteButton;
    QPushButton* mExpandAllButton;
    QPushButton* mCollapseAllButton;
    QLineEdit* mFindField;
    JsonTreeModel* mModel;
    JsonTreeView* mTree;
    QPushButton* mNextButton;
    QPushButton* mCopyPathButton;
    QPushButton* mCopyValueButton;
};
