#pragma once
// A view that makes new output on request: the option card with its
// Generate button (the default button), a read-only output area, Copy (and
// Save) and the status line.
#include "toolkit/KitView.h"

class QPlainTextEdit;
class QPushButton;

class GeneratorView : public KitView {
    Q_OBJECT
public:
    explicit GeneratorView(QWidget* parent = nullptr);

    // Runs the generator and shows its output and status.
    virtual void Generate() = 0;

    QPushButton* GenerateButton() const { return mGenerateButton; }
    QPlainTextEdit* OutputArea() const { return mOutputArea; }
    // The output exactly as generated.
    QString OutputText() const { return mOutput; }

protected:
    // The option card at (4, 4, 736, height).
    ToolCard* AddOptionsCard(int height);
    // The Generate button in the option card (caption "Generate" unless given).
    QPushButton* AddGenerateButton(const QRect& design, const QString& caption = QStringLiteral("Generate"));
    // The output area; it fills the view between `design`'s edges.
    QPlainTextEdit* AddOutputArea(const QRect& design, bool wrap = true);
    // The copy row (see KitView::CopyRow); Copy and Save take the output
    // unless the row says otherwise.
    void AddCopyRow(CopyRow row);

    void SetOutput(const QString& text);

private:
    QPushButton* mGenerateButton = nullptr;
    QPlainTextEdit* mOutputArea = nullptr;
    QString mOutput;
};
