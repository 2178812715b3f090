/*
 * Registers the clipboard inspector with the tool framework: the constructor hands ToolBase its
 * texts, and CreateView builds the view that does the work, so no clipboard access happens here.
 */
#include "tools/system/ui/ClipboardInspectorTool.h"
#include "tools/system/ui/ClipboardInspectorUI.h"

ClipboardInspectorTool::ClipboardInspectorTool()
    : ToolBase(QStringLiteral("Clipboard Inspector"),
               QStringLiteral("System"),
               QStringLiteral("See every format on the clipboard, and copy it back as plain text"),
               QStringLiteral("clipboard inspector paste formats rtf html plain text pasteboard uti picture copy plain"),
               QStringLiteral("Cb"))
{
}

ToolView* ClipboardInspectorTool::CreateView()
{
    return new ClipboardInspectorUI();
}
