/*
 * Declares a ToolBase tool with its own Detect over a text.
 */
#pragma once
#include "app/ITool.h"

class Base64Tool : public ToolBase {
public:
    Base64Tool();
    qint64 Detect(const QString& text) override;
};
