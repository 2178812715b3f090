/*
 * Declares the tool that scores texts for invisible characters and creates their view.
 */
#pragma once
#include "app/ITool.h"

class StringInspectorTool : public ToolBase {
public:
    StringInspectorTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
