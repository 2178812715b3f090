/*
 * Declares the tool entry that creates the Time Zone Converter's view.
 */
#pragma once
#include "app/ITool.h"

class TimeZoneConverterTool : public ToolBase {
public:
    TimeZoneConverterTool();
    ToolView* CreateView() override;
};
