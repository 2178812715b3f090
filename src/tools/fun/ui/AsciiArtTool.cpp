/*
 * Registers the ASCII Art tool's name, category, description and search words, and hands the
 * caller a new, parentless view on each CreateView call.
 */
#include "tools/fun/ui/AsciiArtTool.h"
#include "tools/fun/ui/AsciiArtUI.h"

AsciiArtTool::AsciiArtTool()
    : ToolBase(QStringLiteral("ASCII Art"),
               QStringLiteral("Fun Stuff"),
               QStringLiteral("Turn an image into text characters"),
               QStringLiteral("ascii art image picture text convert fun"),
               QStringLiteral("Aa+"))
{
}

ToolView* AsciiArtTool::CreateView()
{
    return new AsciiArtUI();
}
