#pragma once
// A row of exclusive, checkable buttons that take no focus. Index -1 means
// no segment is selected; Pressed fires for user presses only.
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

class SegmentedButton : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedButton(const QStringList& captions, QWidget* parent = nullptr);

    int SelectedSegmentIndex() const;
    // Any value is accepted; one outside the segments selects none.
    void SetSelectedSegmentIndex(int index);
    int SegmentCount() const;
    QString SegmentCaption(int index) const;
    void SetSegmentCaption(int index, const QString& caption);
    QToolButton* Segment(int index) const;

signals:
    void Pressed(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutSegments();
    QButtonGroup* mGroup;
    QList<QToolButton*> mButtons;
};
