#pragma once
// cURL to Code: a cURL command in, a snippet in the chosen language out.
// QtCore only.
#include <QString>
#include <atomic>

namespace CurlToCodeLogic {

// The setting that keeps the language menu's row.
inline constexpr const char* LanguageSettingKey = "curlLanguage";

struct Result {
    QString output;
    QString status;
    bool isError = false;
    bool cancelled = false; // a cancel stopped the run: show nothing of it
};

// Reads the command and writes the snippet for `language` (a CurlCodeGen
// row). Never reads files the command names.
Result Convert(const QString& input, int language, const std::atomic<bool>* cancel = nullptr);

QString Sample();

} // namespace CurlToCodeLogic
