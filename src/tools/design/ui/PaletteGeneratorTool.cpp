/*
 * Hands ToolBase the fixed texts that describe the Color Palette Generator, and makes a new
 * PaletteGeneratorUI on each CreateView call, so that each view starts with its own state.
 */
#include "tools/design/ui/PaletteGeneratorTool.h"
#include "tools/design/ui/PaletteGeneratorUI.h"

PaletteGeneratorTool::PaletteGeneratorTool()
    : ToolBase(QStringLiteral("Color Palette Generator"),
               QStringLiteral("Design"),
               QStringLiteral("Build matching color schemes from one color, with copyable hex values and CSS"),
               QStringLiteral("palette color colour scheme complementary analogous triadic shades tints harmony generator design css"),
               QStringLiteral("Pal"))
{
}

ToolView* PaletteGeneratorTool::CreateView()
{
    return new PaletteGeneratorUI();
}
