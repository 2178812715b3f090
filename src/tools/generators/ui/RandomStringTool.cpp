/*
 * Passes the descriptive strings of the random string tool to ToolBase and creates a new
 * RandomStringUI on each CreateView call, keeping no pointer to it.
 */
#include "tools/generators/ui/RandomStringTool.h"
#include "tools/generators/ui/RandomStringUI.h"

RandomStringTool::RandomStringTool()
    : ToolBase(QStringLiteral("Random String Generator"),
               QStringLiteral("Generators"),
               QStringLiteral("Make passwords, tokens and other random strings"),
               QStringLiteral("random string password token generator secret key pin hex"),
               QStringLiteral("Rs"))
{
}

ToolView* RandomStringTool::CreateView()
{
    return new RandomStringUI();
}
