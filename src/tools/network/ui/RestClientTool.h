/*
 * Declares the REST client's tool object, which scores text and creates the view.
 */
#pragma once
#include "app/ITool.h"

class RestClientTool : public ToolBase {
public:
    RestClientTool();
    qint64 Detect(const QString& text) override;
    ToolView* CreateView() override;
};
