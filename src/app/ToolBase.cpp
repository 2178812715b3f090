/*
 * Stores a tool's descriptive texts and supplies default behaviour for detection and received
 * text.
 */
#include "app/ITool.h"
#include "app/ToolView.h"

ToolBase::ToolBase(QString name, QString category, QString description, QString keywords, QString iconText)
    : mCategory(std::move(category)),
      mDescription(std::move(description)),
      mIconText(std::move(iconText)),
      mKeywords(std::move(keywords)),
      mToolName(std::move(name))
{
}

qint64 ToolBase::Detect(const QString&)
{
    // Below the floor in ToolRegistry::DetectBest, so a tool that keeps this default is not
    // picked.
    return 0;
}

void ToolBase::ReceiveText(ToolView* view, const QString& text)
{
    if (view)
        view->ReceiveText(text);
}
