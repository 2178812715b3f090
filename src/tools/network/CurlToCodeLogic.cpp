/*
 * Turns a pasted cURL command into a code snippet plus a one-line status. Convert parses the text
 * with RestSupport, turns away what cannot be carried, resolves the spec into a request and has
 * CurlCodeGen write it in the chosen language. Each early return leaves the output empty and sets
 * either a status or the cancelled flag. The two atomic counters are the only state shared between
 * calls, so conversions may overlap on several threads.
 */
#include "tools/network/CurlToCodeLogic.h"
#include "tools/network/CurlCodeGen.h"
#include "tools/network/RestSpec.h"
#include "common/Format.h"
#include <algorithm>
#include <QUrl>

namespace CurlToCodeLogic {

namespace {
// The message for an incomplete snippet in Convert spells this limit out as 100 MB, so change both
// together.
constexpr qsizetype MaxOutputChars = 100LL * 1024 * 1024;

constexpr qsizetype PreviewFieldChars = 2000;

std::atomic<int> gRunning{0};
std::atomic<int> gStoppedReading{0};

// Counts a run for as long as it is in scope, so every return path in Convert lowers gRunning
// again. Copying is deleted because a copy would subtract a second time.
struct CountedRun {
    CountedRun() { gRunning.fetch_add(1); }
    ~CountedRun() { gRunning.fetch_sub(1); }
    CountedRun(const CountedRun&) = delete;
    CountedRun& operator=(const CountedRun&) = delete;
};

// Text of up to 2000 UTF-16 units comes back unchanged; 2001 units become the first 2000 plus an
// ellipsis.
QString Shortened(const QString& text)
{
    if (text.size() <= PreviewFieldChars)
        return text;
    qsizetype cut = PreviewFieldChars;
    // A cut between the two halves of a surrogate pair would leave a lone surrogate, so the cut
    // moves back to 1999.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString HostOf(const QString& url)
{
    const QString host = QUrl(url).host();
    return host.isEmpty() ? url : host;
}
} // namespace

int RunningConversions()
{
    return gRunning.load();
}

int StoppedWhileReading()
{
    return gStoppedReading.load();
}

Result Convert(const QString& input, int language, const std::atomic<bool>* cancel)
{
    const CountedRun counted;
    Result r;
    // Without trimmed(): that would copy a command of 50 MB.
    if (std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c.isSpace(); })) {
        r.status = QStringLiteral("Paste a cURL command to turn it into code.");
        return r;
    }
    RestSupport::CurlImportNotes notes;
    const std::optional<RestSpec> spec =
        RestSupport::LooksLikeCurl(input) ? RestSupport::ParseCurl(input, &notes, cancel) : std::nullopt;
    // Tested before the empty spec, so that a stopped parse is not reported as text that is not a
    // cURL command.
    if (notes.cancelled) {
        gStoppedReading.fetch_add(1);
        r.cancelled = true;
        return r;
    }
    if (!spec) {
        r.status = QStringLiteral("That is not a cURL command. It should start with \"curl\".");
        r.isError = true;
        return r;
    }
    // A problem noted by the parser takes precedence over the missing URL and is reported further
    // down.
    if (spec->NormalizedUrl().isEmpty() && notes.problem.isEmpty()) {
        r.status = QStringLiteral("That cURL command has no URL.");
        r.isError = true;
        return r;
    }
    // Refused as the REST Client's import refuses it: the snippets would send
    // U+FFFD for bytes that are not UTF-8, a folded header only up to its
    // line break, or fail.
    QString problem = notes.problem;
    if (problem.isEmpty())
        problem = spec->ControlCharacterProblem();
    if (problem.isEmpty())
        problem = RestSupport::HeaderProblem(spec->Headers);
    if (!problem.isEmpty()) {
        r.status = QStringLiteral("Could not convert the cURL command: ") + problem;
        r.isError = true;
        return r;
    }
    // Must come before the LanguageNames() lookup below, which indexes the list with this row: 12
    // becomes 0, JavaScript.
    language = CurlCodeGen::ClampLanguage(language);
    CurlCodeGen::Limits limits;
    limits.maxChars = MaxOutputChars;
    limits.cancel = cancel;
    const CurlCodeGen::Request request = CurlCodeGen::Resolve(*spec);
    if (cancel && cancel->load()) {
        r.cancelled = true;
        return r;
    }
    CurlCodeGen::Output out = CurlCodeGen::Generate(request, language, limits);
    if (!out.complete) {
        // An incomplete result means a cancel or the size limit; the flag tells which.
        if (cancel && cancel->load()) {
            r.cancelled = true;
            return r;
        }
        r.status = QStringLiteral("The code would be larger than 100 MB, the most this tool writes.");
        r.isError = true;
        return r;
    }
    r.output = std::move(out.code);
    const QString codeNote = out.note;
    if (r.output.size() > PreviewChars) {
        // Shortens a copy, so the full output and the request named in the status keep their whole
        // texts.
        RestSpec shortened = *spec;
        for (QString* field : {&shortened.Url, &shortened.Headers, &shortened.AuthUser, &shortened.AuthPass,
                               &shortened.AuthToken, &shortened.Body})
            *field = Shortened(*field);
        r.preview = CurlCodeGen::Generate(shortened, language, limits).code;
    }
    r.status = CurlCodeGen::LanguageNames()[language] + QStringLiteral(" (") + CurlCodeGen::ApiName(language)
        + QStringLiteral("): ") + request.method + QLatin1Char(' ') + HostOf(request.url);
    QStringList notesText;
    // What the request (and so the code) does not carry: files cURL would
    // read, options left out, a changed time-out.
    if (const QString note = RestSupport::CurlImportNoteText(notes); !note.isEmpty())
        notesText << note;
    if (const QString note = RestSupport::CurlImportDifferenceText(notes); !note.isEmpty())
        notesText << note;
    if (!codeNote.isEmpty())
        notesText << codeNote;
    if (!r.preview.isEmpty())
        notesText << QStringLiteral("Long texts are cut short here; Copy and Save\u2026 give all ")
            + Gearloft::FormatCount(r.output.size()) + QStringLiteral(" characters.");
    if (!notesText.isEmpty())
        r.status += QStringLiteral(". ") + notesText.join(QLatin1Char(' '));
    return r;
}

QString Sample()
{
    return QStringLiteral(
        "curl -X POST 'https://api.example.com/v1/orders?source=web' \\\n"
        "  -H 'Accept: application/json' \\\n"
        "  -H 'Content-Type: application/json' \\\n"
        "  -u 'demo:s3cret' \\\n"
        "  -m 20 \\\n"
        "  --data-raw '{\"item\": \"Caf\u00E9 cr\u00E8me\", \"qty\": 2, \"note\": \"Say \\\"hi\\\" $USER\"}'\n");
}

} // namespace CurlToCodeLogic
