#pragma once
// cURL to Code: a cURL command in, a snippet in the chosen language out.
// QtCore only.
#include <QString>
#include <atomic>

namespace CurlToCodeLogic {

// The setting that keeps the language menu's row.
inline constexpr const char* LanguageSettingKey = "curlLanguage";

// Code longer than this is shown shortened (see Result::preview).
inline constexpr qsizetype PreviewChars = 1 << 20;

struct Result {
    QString output;
    // For long code: the same snippet with every long text cut short, to show
    // in place of `output` (an editor line of millions of characters would
    // stall the window). Empty when `output` is short enough to show.
    QString preview;
    QString status;
    bool isError = false;
    bool cancelled = false; // a cancel stopped the run: show nothing of it
};

// Why the REST Client refuses a command's header lines; empty when it takes
// them. The view hands in the REST Client's own check (this library does
// not link the views).
using HeaderCheck = QString (*)(const QString& headers);

// Reads the command and writes the snippet for `language` (a CurlCodeGen
// row). Never reads files the command names. A command that the REST
// Client would refuse to send (RestSpec::ControlCharacterProblem, and
// `refusedHeaders` when given) gets no code either.
Result Convert(const QString& input, int language, const std::atomic<bool>* cancel = nullptr,
               HeaderCheck refusedHeaders = nullptr);

QString Sample();

} // namespace CurlToCodeLogic
