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

    ToolCard* Card1() const { return mCard1; }
    QPushButton* GenerateButton() const { return mGenerateButton; }
    QPlainTextEdit* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    // The output exactly as generated.
    QString OutputText() const { return mOutput; }

protected:
    // The option card at (4, 4, 736, height).
    ToolCard* AddOptionsCard(int height);
    // The Generate button in the option card (caption "Generate" unless given).
    QPushButton* AddGenerateButton(const QRect& design, const QString& caption = QStringLiteral("Generate"));
    // The output area; it fills the view between `design`'s edges.
    QPlainTextEdit* AddOutputArea(const QRect& design, bool wrap = true);
    // The bottom row: Copy, and Save... when saveName is not empty, then the
    // status line.
    struct CopyRow {
        int top = BottomRowTop;
        int statusTop = StatusTop;
        int statusLeft = -1;       // -1: 8 px after the last button
        int buttonWidth = 80;
        QString saveName;          // the name Save suggests; empty: no Save button
        QString saveCaption = QStringLiteral("Save\u2026");
        bool copyReports = false;  // Copy says "Copied." in the status line
    };
    void AddCopyRow(const CopyRow& row);

    void SetOutput(const QString& text);

private:
    ToolCard* mCard1 = nullptr;
    QPushButton* mGenerateButton = nullptr;
    QPlainTextEdit* mOutputArea = nullptr;
    QPushButton* mCopyButton = nullptr;
    QPushButton* mSaveButton = nullptr;
    QString mOutput;
};
