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

// Reads the command and writes the snippet for `language` (a CurlCodeGen
// row). Never reads files the command names. A command that the REST
// Client's import refuses (bytes that are not UTF-8 text, a header it
// cannot carry, RestSpec::ControlCharacterProblem) gets no code either; the
// status names, as the import does, every option the code does not carry.
Result Convert(const QString& input, int language, const std::atomic<bool>* cancel = nullptr);

// How many Convert calls are under way on any thread.
int RunningConversions();
// How many Convert calls a cancel stopped while they read the command,
// before any code was written.
int StoppedWhileReading();

QString Sample();

} // namespace CurlToCodeLogic
