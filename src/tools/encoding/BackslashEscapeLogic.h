#pragma once
// The Backslash Escape tool's conversion, option states and setting. QtCore
// only.
#include "tools/encoding/EncodingCommon.h"
#include <QStringList>

namespace BackslashEscapeLogic {

enum Mode : int { Escape = 0, Unescape = 1 };

// The setting that keeps the chosen target.
inline constexpr char StyleSettingKey[] = "escapeStyle";

// Escape or unescape for the target row; wrap is "Add quotes" or "Remove quotes".
EncodingLogic::Result Convert(QStringView input, int mode, int style, bool nonAscii, bool wrap,
                              const std::atomic<bool>* cancel = nullptr);

// A stored target row clamped into 0 to 5.
int ClampStyle(qint64 stored);

// "Escape non-ASCII" applies in Escape mode to rows 0 to 2 only.
bool NonAsciiEnabled(int mode, int style);

// "Add quotes" in Escape mode, "Remove quotes" otherwise.
QString WrapCaption(int mode);

// The mode after text arrives from outside: Unescape when it looks escaped,
// else the current mode.
int ModeForReceivedText(QStringView text, int currentMode);

QStringList StyleRows();

QString Sample();

} // namespace BackslashEscapeLogic
