#pragma once
// A list of JSON rows with expandable rows: indentation by depth and a
// disclosure arrow in the "Key" column; the arrow, a double click and the
// Left/Right keys expand and collapse through the model.
#include <QTreeView>

class JsonTreeModel;

class JsonTreeView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int IndentStep = 16;
    static constexpr int ArrowWidth = 16;

    explicit JsonTreeView(JsonTreeModel* model, QWidget* parent = nullptr);

    JsonTreeModel* RowsModel() const { return mModel; }
    int SelectedRow() const;
    // -1 clears the selection.
    void SelectRow(int row);
    // Index of the top visible row.
    int ScrollPosition() const;
    void SetScrollPosition(int row);
    // The arrow's rectangle of a row in viewport coordinates (empty when the
    // row cannot expand).
    QRect ArrowRect(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The value column takes the width the other two leave ("260,*,80").
    void FitValueColumn();
    void FitTypeColumn();
    bool Toggle(int row);

    JsonTreeModel* mModel;
    bool mFitting = false;
};
