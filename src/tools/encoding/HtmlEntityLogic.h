#pragma once
// The HTML Entities tool's conversion with its status line. QtCore only.
#include "tools/encoding/EncodingCommon.h"
#include <QStringList>

namespace HtmlEntityLogic {

enum Mode : int { Encode = 0, Decode = 1 };

// Encode in style (the StyleMenu row) when mode is Encode, else decode.
EncodingLogic::Result Convert(QStringView input, int mode, int style, const std::atomic<bool>* cancel = nullptr);

// Decode when decoding would change the text, else Encode.
int ModeForReceivedText(QStringView text);

// The rows of the style menu, in style order.
QStringList StyleRows();

QString Sample();

} // namespace HtmlEntityLogic
