/*
 * Declares the Base64 tool, which overrides view creation and text detection.
 */
#pragma once
#include "app/ITool.h"

class Base64Tool : public ToolBase {
public:
    Base64Tool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
