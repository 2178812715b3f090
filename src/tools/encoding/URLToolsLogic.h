#pragma once
// The URL Tools tool's conversion: encode, decode or parse the input, with
// the status line. QtCore only.
#include "tools/encoding/EncodingCommon.h"

namespace URLToolsLogic {

enum Mode : int { Encode = 0, Decode = 1, Parse = 2 };

// mode: the selected ModeMenu segment; fullUrl: ScopeMenu on "Full URL";
// plusAsSpace: the plus option (Decode only).
EncodingLogic::Result Convert(QStringView input, int mode, bool fullUrl, bool plusAsSpace,
                              const std::atomic<bool>* cancel = nullptr);

// The mode text from outside selects: Parse for a web or FTP address,
// Decode for percent-encoded text, else Encode.
int ModeForReceivedText(QStringView text);

QString Sample();

} // namespace URLToolsLogic
