/*
 * Registers the Fractal Explorer tool's name, category, description and search words, and hands
 * the caller a new, parentless view on each CreateView call.
 */
#include "tools/fun/ui/FractalTool.h"
#include "tools/fun/ui/FractalUI.h"

FractalTool::FractalTool()
    : ToolBase(QStringLiteral("Fractal Explorer"),
               QStringLiteral("Fun Stuff"),
               QStringLiteral("Explore the Mandelbrot, Julia and Burning Ship fractals"),
               QStringLiteral("fractal mandelbrot julia burning ship zoom math art fun"),
               QStringLiteral("Fx"))
{
}

ToolView* FractalTool::CreateView()
{
    return new FractalUI();
}
