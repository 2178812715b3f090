/*
 * Describes the placeholder text tool to ToolBase through five fixed strings and builds a new
 * LoremIpsumUI, without a parent, on each CreateView call.
 */
#include "tools/generators/LoremIpsumTool.h"
#include "tools/generators/LoremIpsumUI.h"

LoremIpsumTool::LoremIpsumTool()
    : ToolBase(QStringLiteral("Lorem Ipsum"),
               QStringLiteral("Generators"),
               QStringLiteral("Generate placeholder text in paragraphs, sentences or words"),
               QStringLiteral("lorem ipsum placeholder dummy text filler latin paragraph"),
               QStringLiteral("Lo"))
{
}

ToolView* LoremIpsumTool::CreateView()
{
    return new LoremIpsumUI();
}
