/*
 * Describes the number base converter to the tool list and hands the work on: CreateView builds a
 * NumberBaseUI, and Detect leaves the scoring to NumberBaseLogic.
 */
#include "tools/converters/ui/NumberBaseTool.h"
#include "tools/converters/NumberBaseLogic.h"
#include "tools/converters/ui/NumberBaseUI.h"

NumberBaseTool::NumberBaseTool()
    : ToolBase(QStringLiteral("Number Base"),
               QStringLiteral("Converters"),
               QStringLiteral("Convert numbers between decimal, hex, binary, octal and any base up to 36"),
               QStringLiteral("radix binary hex hexadecimal octal decimal convert"),
               QStringLiteral("0x"))
{
}

ToolView* NumberBaseTool::CreateView()
{
    // A fresh view is made on each call, with no parent yet.
    return new NumberBaseUI();
}

qint64 NumberBaseTool::Detect(const QString& text)
{
    return NumberBaseLogic::DetectScore(text);
}
