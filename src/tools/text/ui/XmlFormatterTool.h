/*
 * Declares the XML tool, which also scores how XML-like texts are.
 */
#pragma once
#include "app/ITool.h"

class XmlFormatterTool : public ToolBase {
public:
    XmlFormatterTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
