#pragma once
// The Contrast Checker: a light-mode and a dark-mode text/background pair,
// each with a preview panel, its ratio, a rating and five WCAG criteria.
#include "toolkit/KitView.h"
#include <QList>

class ColorPanel;
class QLabel;
class QLineEdit;
class QPushButton;

class ContrastCheckerUI : public KitView {
    Q_OBJECT
public:
    explicit ContrastCheckerUI(QWidget* parent = nullptr);

    // One pair's controls; index 0 is the light pair, 1 the dark pair.
    struct PairControls {
        QLineEdit* fore = nullptr;
        QLineEdit* back = nullptr;
        QPushButton* foreButton = nullptr;
        QPushButton* backButton = nullptr;
        QPushButton* swapButton = nullptr;
        QPushButton* fixButton = nullptr;
        ColorPanel* rect = nullptr;
        QLabel* samples[3] = {};
        QLabel* ratio = nullptr;
        QLabel* rating = nullptr;
        QLabel* names[5] = {};
        QLabel* results[5] = {};
    };
    const PairControls& Pair(bool dark) const { return mPairs[dark ? 1 : 0]; }
    ToolCard* Card1() const { return mCard1; }
    QLineEdit* Target() const { return mTarget; }

    void Update(bool dark);
    void Choose(bool dark, bool background);
    void Swap(bool dark);
    void FixText(bool dark);

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;

private:
    ToolCard* mCard1;
    PairControls mPairs[2];
    // The result labels, gathered when the view opens; Update waits for it.
    QList<QLabel*> mResults[2];
    QLineEdit* mTarget = nullptr;
};
