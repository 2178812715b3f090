#pragma once
// The Base64 tool's conversions: text to standard or URL-safe Base64 over its
// UTF-8 bytes, and lenient decoding back to text. QtCore only.
#include "tools/encoding/EncodingCommon.h"

namespace Base64Logic {

enum Mode : int { Encode = 0, Decode = 1 };

inline constexpr qsizetype DecodePieceChars = 1 << 16;

// Standard alphabet with "=" padding, or URL-safe without padding.
EncodingLogic::Result EncodeText(QStringView text, bool urlSafe, const std::atomic<bool>* cancel = nullptr);

// Ignores spaces, tabs and line breaks, accepts both alphabets and restores
// the padding; reports the first character outside the alphabet. The bytes
// are turned into text as they are decoded, DecodePieceChars characters of
// input at a time.
EncodingLogic::Result DecodeText(QStringView text, const std::atomic<bool>* cancel = nullptr);

// The mode for text handed to the tool (Paste and Detect): Decode when the
// text is valid Base64 of well-formed UTF-8 text without control characters
// (tab and line breaks allowed), else Encode.
int ModeForReceivedText(QStringView text);

// Empty input gives the prompt; otherwise EncodeText or DecodeText.
EncodingLogic::Result Convert(QStringView input, int mode, bool urlSafe, const std::atomic<bool>* cancel = nullptr);

// The sample input.
QString Sample();

} // namespace Base64Logic
