/*
 * Hands ToolBase the fixed strings that present the picture-to-text tool.
 */
#include "tools/fun/AsciiArtTool.h"

AsciiArtTool::AsciiArtTool()
    : ToolBase(QStringLiteral("ASCII Art"),
               QStringLiteral("Fun Stuff"),
               QStringLiteral("Turn an image into text characters"),
               QStringLiteral("ascii art image picture text convert fun"),
               QStringLiteral("Aa+"))
{
}
