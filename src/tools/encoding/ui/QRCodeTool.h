/*
 * Declares the barcode tool, which overrides view creation but not detection.
 */
#pragma once
#include "app/ITool.h"

class QRCodeTool : public ToolBase {
public:
    QRCodeTool();
    ToolView* CreateView() override;
};
