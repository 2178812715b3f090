/*
 * Loads one JSON text into a tree and lets the user expand, search and copy from it. Text from a
 * paste, another tool or the built-in sample goes through LoadText, which replaces the root node,
 * the model's rows and the match list together. A search collects matches from the whole document,
 * including nodes that have no row yet, and GoToMatch expands the tree step by step until the
 * match has one. Status messages mostly follow the selection, so the order of selecting a row and
 * setting a status matters.
 */
#include "tools/json/ui/JSONViewerUI.h"
#include "tools/json/JsonViewerLogic.h"
#include "tools/json/ui/JsonTreeModel.h"
#include "tools/json/ui/JsonTreeView.h"
#include "ui/ToolWidgets.h"
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace ToolWidgets;
using E = AnchorLayout::Edge;

JSONViewerUI::JSONViewerUI(QWidget* parent)
    : KitView(parent)
{
    SetOpensFiles(true);
    mCard1 = AddCard(QRect(4, 4, 736, 40));
    mOpenButton = MakeButton(mCard1, QStringLiteral("OpenButton"), QStringLiteral("Open File\u2026"));
    mCard1->Add(mOpenButton, QRect(12, 12, 80, 20));
    mPasteButton = MakeButton(mCard1, QStringLiteral("PasteButton"), QStringLiteral("Paste"));
    mCard1->Add(mPasteButton, QRect(100, 12, 70, 20));
    mExpandAllButton = MakeButton(mCard1, QStringLiteral("ExpandAllButton"), QStringLiteral("Expand All"));
    mCard1->Add(mExpandAllButton, QRect(178, 12, 90, 20));
    mCollapseAllButton = MakeButton(mCard1, QStringLiteral("CollapseAllButton"), QStringLiteral("Collapse All"));
    mCard1->Add(mCollapseAllButton, QRect(276, 12, 96, 20));
    mFindField = new QLineEdit(mCard1);
    mFindField->setObjectName(QStringLiteral("FindField"));
    mFindField->setPlaceholderText(QStringLiteral("Find in JSON"));
    mFindField->setClearButtonEnabled(true);
    mCard1->Add(mFindField, QRect(420, 12, 230, 22), E::Left | E::Top | E::Right);

    mModel = new JsonTreeModel(this);
    mTree = new JsonTreeView(mModel, this);
    mTree->setObjectName(QStringLiteral("JSONTree"));
    Place(mTree, QRect(12, 46, 720, 688), Fill);

    mNextButton = MakeButton(mCard1, QStringLiteral("NextButton"), QStringLiteral("Next"));
    mCard1->Add(mNextButton, QRect(658, 12, 74, 20), E::Top | E::Right);
    AddStatusLine(QRect(12, 744, 520, 20), BottomWide);
    mCopyPathButton = MakeButton(this, QStringLiteral("CopyPathButton"), QStringLiteral("Copy Path"));
    Layout()->Add(mCopyPathButton, QRect(540, 744, 90, 20), E::Right | E::Bottom);
    mCopyValueButton = MakeButton(this, QStringLiteral("CopyValueButton"), QStringLiteral("Copy Value"));
    Layout()->Add(mCopyValueButton, QRect(638, 744, 94, 20), E::Right | E::Bottom);

    setTabOrder(mOpenButton, mPasteButton);
    setTabOrder(mPasteButton, mExpandAllButton);
    setTabOrder(mExpandAllButton, mCollapseAllButton);
    setTabOrder(mCollapseAllButton, mFindField);
    setTabOrder(mFindField, mTree);
    setTabOrder(mTree, mNextButton);
    setTabOrder(mNextButton, mCopyPathButton);
    setTabOrder(mCopyPathButton, mCopyValueButton);

    connect(mOpenButton, &QPushButton::clicked, this, [this] { OpenTextFile(); });
    connect(mPasteButton, &QPushButton::clicked, this, [this] { PasteButton_Pressed(); });
    connect(mExpandAllButton, &QPushButton::clicked, this, [this] { ExpandAll(); });
    connect(mCollapseAllButton, &QPushButton::clicked, this, [this] { CollapseAll(); });
    connect(mFindField, &QLineEdit::textChanged, this, [this] { FindField_TextChanged(); });
    connect(mNextButton, &QPushButton::clicked, this, [this] { NextButton_Pressed(); });
    connect(mCopyPathButton, &QPushButton::clicked, this, [this] { CopyPathButton_Pressed(); });
    connect(mCopyValueButton, &QPushButton::clicked, this, [this] { CopyValueButton_Pressed(); });
    // The tree gets its selection model when its constructor sets the item model, so this
    // connection must come after that. Setting another model on the tree later would leave the
    // connection on the old selection model.
    connect(mTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { JSONTree_SelectionChanged(); });
}

void JSONViewerUI::Event_Opening()
{
    AcceptFileDrops(mTree);
    LoadText(JsonViewerLogic::Sample());
}

void JSONViewerUI::TextReceived(const QString& text)
{
    LoadText(text);
}

void JSONViewerUI::LoadText(const QString& text)
{
    // Drop the old document first, so a failed load leaves no trace of it.
    mModel->Clear();
    mRoot = JSONNode();
    mMatches.clear();

    JsonViewerLogic::LoadResult result = JsonViewerLogic::Load(text);
    // A nil root means there is nothing to show. The reason goes to the status line and the tree
    // stays empty.
    if (result.root.IsNil()) {
        SetStatus(result.status, result.isError);
        return;
    }
    mRoot = result.root;
    mModel->Load(mRoot);
    // The root starts expanded so that its direct children are visible. Deeper levels get rows
    // only when they are opened.
    mModel->Expand(0);
    mTree->SetScrollPosition(0);
    // Selecting the root also fills the status line, through JSONTree_SelectionChanged. A
    // successful load sets no status itself.
    mTree->SelectRow(0);
}

void JSONViewerUI::JSONTree_SelectionChanged()
{
    // KeepSelection raises this flag while it reselects the same node in its new row, which is no
    // choice by the user and must not replace the status.
    if (mQuietSelection)
        return;
    const int row = mTree->SelectedRow();
    if (row < 0)
        return;
    const JsonTreeRows::Row& r = mModel->Rows().At(row);
    if (!r.IsNodeRow())
        return;
    SetStatus(JsonViewerLogic::SelectionStatus(r.path, r.node.KindName()), false);
}

template <typename F> void JSONViewerUI::KeepSelection(F change)
{
    // This refers to the model's own row list, so after the change it shows the new rows. The
    // nodes below are copied instead, because the rows they come from may be gone by then.
    const JsonTreeRows& rows = mModel->Rows();
    const int selected = mTree->SelectedRow();
    const int top = mTree->ScrollPosition();
    const JSONNode selectedNode = selected >= 0 ? rows.At(selected).node : JSONNode();
    const JSONNode topNode = top >= 0 && top < rows.Count() ? rows.At(top).node : JSONNode();

    change();

    // Row numbers shift when rows are added or removed, so the node is looked up by identity from
    // the top. The cost grows with the number of rows.
    auto find = [&rows](const JSONNode& node) {
        if (node.IsNil())
            return -1;
        for (qint64 i = 0; i < rows.Count(); ++i) {
            if (rows.At(i).node.SameNode(node))
                return int(i);
        }
        return -1;
    };
    // A node inside a collapsed branch no longer has a row. The selection is then not restored,
    // and if the top node is hidden the view scrolls to row 0.
    const int newSelected = find(selectedNode);
    if (newSelected >= 0) {
        // The selection signal is delivered during SelectRow, so the flag needs to be up only
        // around this call.
        mQuietSelection = true;
        mTree->SelectRow(newSelected);
        mQuietSelection = false;
    }
    const int newTop = find(topNode);
    mTree->SetScrollPosition(newTop >= 0 ? newTop : 0);
}

void JSONViewerUI::ExpandAll()
{
    if (mModel->rowCount() == 0)
        return;
    bool stopped = false;
    KeepSelection([&] { stopped = mModel->ExpandAll(); });
    if (stopped)
        SetStatus(JsonViewerLogic::ExpandAllStoppedStatus(), false);
}

void JSONViewerUI::CollapseAll()
{
    if (mModel->rowCount() == 0)
        return;
    KeepSelection([&] { mModel->CollapseAll(); });
}

// Restarts the search on every edit. The needle length is counted in code points through toUcs4,
// so a character that takes two QString units counts as one. Clearing the matches first means that
// a short needle or an empty view leaves nothing for Next to step through.
void JSONViewerUI::FindField_TextChanged()
{
    mMatches.clear();
    mMatchIndex = 0;
    if (mRoot.IsNil())
        return;
    // CollectMatches trims, lower-cases and ignores needles under 2 characters.
    if (JsonViewerLogic::Needle(mFindField->text()).toUcs4().size() < JsonViewerLogic::MinNeedleLength)
        return;
    mMatches = JsonViewerLogic::CollectMatches(mRoot, mFindField->text());
    if (mMatches.isEmpty())
        SetStatus(JsonViewerLogic::NoMatchesStatus(), false);
    else
        GoToMatch(0);
}

void JSONViewerUI::NextButton_Pressed()
{
    if (mMatches.isEmpty())
        return;
    // Wraps from the last match to the first: with 3 matches, index 2 becomes (2 + 1) % 3 = 0.
    mMatchIndex = (mMatchIndex + 1) % mMatches.size();
    GoToMatch(mMatchIndex);
}

// Walks from the root row to the match, one child position per step. The steps 2, 0 mean the third
// child of the root and then the first child of that node. The caller keeps mMatchIndex up to
// date; this method does not change it.
void JSONViewerUI::GoToMatch(qint64 index)
{
    if (index < 0 || index >= mMatches.size() || mModel->rowCount() == 0)
        return;
    const JsonTreeRows& rows = mModel->Rows();
    int current = 0;
    for (qint64 target : JsonViewerLogic::TrailSteps(mMatches[index])) {
        // Children have rows only while their parent is expanded. The new rows go in below
        // current, so its number stays valid.
        if (rows.At(current).expandable && !rows.At(current).expanded)
            mModel->Expand(current);
        const qint64 depth = rows.At(current).depth;
        qint64 seen = 0;
        int found = -1;
        // Only rows deeper than current belong to its branch, and only those exactly one level
        // deeper are its children. With depths 0, 1, 2, 2, 1 and target 1, row 1 is counted first,
        // rows 2 and 3 are skipped, and row 4 is found.
        for (int j = current + 1; j < rows.Count() && rows.At(j).depth > depth; ++j) {
            if (rows.At(j).depth != depth + 1)
                continue;
            // The summary row after the 5,000th child is never a child.
            if (!rows.At(j).IsNodeRow())
                break;
            if (seen == target) {
                found = j;
                break;
            }
            ++seen;
        }
        // The wanted child has no row. The selection and status stay as they were, but branches
        // opened on the way remain open.
        if (found < 0)
            return;
        current = found;
    }
    mTree->SelectRow(current);
    // Leaves up to three rows visible above the match: row 10 puts row 7 on top, row 2 puts row 0
    // there.
    mTree->SetScrollPosition(std::max(0, current - 3));
    // Must follow SelectRow, whose selection handler writes the plain node status that this
    // message replaces.
    SetStatus(JsonViewerLogic::MatchStatus(index, mMatches.size(), rows.At(current).path), false);
}

void JSONViewerUI::PasteButton_Pressed()
{
    QString text;
    // When no text is obtained, the current document stays loaded.
    if (ClipboardText(text))
        LoadText(text);
}

void JSONViewerUI::CopyPathButton_Pressed()
{
    const int row = mTree->SelectedRow();
    // A summary row stands for no single node, so it has no path to copy.
    if (row < 0 || !mModel->Rows().At(row).IsNodeRow())
        return;
    CopyText(mModel->Rows().At(row).path);
}

void JSONViewerUI::CopyValueButton_Pressed()
{
    const int row = mTree->SelectedRow();
    if (row < 0 || !mModel->Rows().At(row).IsNodeRow())
        return;
    CopyText(JsonViewerLogic::CopyValueText(mModel->Rows().At(row).node));
}
