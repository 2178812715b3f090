#pragma once
// Shared pieces of the encoding engines: the outcome of one conversion, the
// output bound and cooperative cancellation for runs off the UI thread.
#include <QString>
#include <QStringView>
#include <atomic>

namespace EncodingLogic {

// Outputs that can grow faster than their input stop at this many UTF-16
// units (about 100 MB of ASCII text).
inline constexpr qsizetype MaxOutputChars = 104857600;

// Status for an output that would pass MaxOutputChars.
QString TooLargeMessage();

// What one conversion shows: the output text and the status line.
struct Result {
    QString output;
    QString status;
    bool isError = false;
};

// Thrown by an engine when its cancel flag is raised; the caller drops the run.
struct Cancelled {};

inline void CheckCancel(const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw Cancelled{};
}

// Work is cut into pieces of about this many UTF-16 units so a cancelled
// run stops quickly.
inline constexpr qsizetype ChunkChars = 1 << 20;

// End of the piece that starts at start: at most ChunkChars on, never
// between the two halves of a surrogate pair.
qsizetype ChunkEnd(QStringView text, qsizetype start);

// The "Type or paste..." prompts and counts shared by the text tools:
// "<in> characters in, <out> out." with code-point counts.
QString CountsStatus(QStringView input, QStringView output);

} // namespace EncodingLogic
