#pragma once
#include "app/ITool.h"

class JWTTool : public ToolBase {
public:
    JWTTool();
    qint64 Detect(const QString& text) override;
    ToolView* CreateView() override;
};
