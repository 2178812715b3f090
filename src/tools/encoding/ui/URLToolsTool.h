/*
 * Declares the tool entry that scores text and opens the view.
 */
#pragma once
#include "app/ITool.h"

class URLToolsTool : public ToolBase {
public:
    URLToolsTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
