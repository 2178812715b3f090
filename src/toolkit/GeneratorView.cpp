/*
 * Builds the pieces of a generator screen and keeps the generated text in mOutput, which Copy and
 * Save read at the time of the click instead of asking the output area. AddOptionsCard has to come
 * before AddGenerateButton if the button is to sit in the card.
 */
#include "toolkit/GeneratorView.h"
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;

GeneratorView::GeneratorView(QWidget* parent) : KitView(parent) {}

ToolCard* GeneratorView::AddOptionsCard(int height)
{
    mCard1 = AddCard(QRect(4, 4, 736, height));
    return mCard1;
}

QPushButton* GeneratorView::AddGenerateButton(const QRect& design, const QString& caption)
{
    mGenerateButton = MakeButton(mCard1 ? static_cast<QWidget*>(mCard1) : this, QStringLiteral("GenerateButton"), caption);
    Place(mGenerateButton, design);
    SetDefaultButton(mGenerateButton);
    connect(mGenerateButton, &QPushButton::clicked, this, [this] { Generate(); });
    return mGenerateButton;
}

QPlainTextEdit* GeneratorView::AddOutputArea(const QRect& design, bool wrap)
{
    mOutputArea = MakeOutputArea(this, QStringLiteral("OutputArea"), wrap);
    Place(mOutputArea, design, Fill);
    return mOutputArea;
}

void GeneratorView::AddCopyRow(const CopyRow& row)
{
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    // Copied out of row because the click comes after this call, when row may be gone.
    const bool copyReports = row.copyReports;
    connect(mCopyButton, &QPushButton::clicked, this, [this, copyReports] {
        CopyText(mOutput);
        if (copyReports)
            SetStatus(QStringLiteral("Copied."), false);
    });
    if (!row.saveName.isEmpty()) {
        mSaveButton = MakeButton(this, QStringLiteral("SaveButton"), row.saveCaption);
        const QString name = row.saveName;
        connect(mSaveButton, &QPushButton::clicked, this, [this, name] { SaveTextFile(mOutput, name); });
    }
    // Without a save name mSaveButton is null and skipped: at the default widths the status then
    // starts at 12 + 80 + 8 = 100 instead of 188.
    AddBottomRow({{mCopyButton, row.buttonWidth}, {mSaveButton, row.buttonWidth}}, row.top, row.statusTop, row.statusLeft);
}

void GeneratorView::SetOutput(const QString& text)
{
    mOutput = text;
    if (mOutputArea)
        mOutputArea->setPlainText(text);
}
