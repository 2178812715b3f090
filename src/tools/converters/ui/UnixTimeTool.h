/*
 * Declares the Unix time tool entry, which creates its own view.
 */
#pragma once
#include "app/ITool.h"

class UnixTimeTool : public ToolBase {
public:
    UnixTimeTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
