/*
 * Passes the descriptive strings of the placeholder text tool to ToolBase and creates a new
 * LoremIpsumUI on each CreateView call, keeping no pointer to it.
 */
#include "tools/generators/ui/LoremIpsumTool.h"
#include "tools/generators/ui/LoremIpsumUI.h"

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
