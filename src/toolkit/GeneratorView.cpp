#include "toolkit/GeneratorView.h"
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;

GeneratorView::GeneratorView(QWidget* parent) : KitView(parent) {}

ToolCard* GeneratorView::AddOptionsCard(int height)
{
    return AddCard(QRect(4, 4, 736, height));
}

QPushButton* GeneratorView::AddGenerateButton(const QRect& design, const QString& caption)
{
    mGenerateButton = MakeButton(Card1() ? static_cast<QWidget*>(Card1()) : this, QStringLiteral("GenerateButton"), caption);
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

void GeneratorView::AddCopyRow(CopyRow row)
{
    if (!row.text)
        row.text = [this] { return mOutput; };
    KitView::AddCopyRow(row);
}

void GeneratorView::SetOutput(const QString& text)
{
    mOutput = text;
    if (mOutputArea)
        mOutputArea->setPlainText(text);
}
