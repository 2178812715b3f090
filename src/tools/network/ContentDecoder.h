#pragma once
// Undoes a gzip or deflate content coding in bounded steps: input is only
// queued when it arrives, and each step inflates at most a given number of
// bytes, so a small body that inflates to the cap never holds its caller
// for long. QtCore and zlib.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class ContentDecoder {
public:
    enum class Kind { Gzip, Deflate };
    enum class State {
        Working,  // more input may follow, or queued input waits for a step
        Done,     // the input ended with the end of a stream
        Failed,   // the data is broken, ends early or is followed by other bytes
        TooLarge, // the decoded body passed the cap
    };
    // The output of one step when the caller names no bound.
    static constexpr qsizetype StepBytes = 64 * 1024;

    // The decoder for a Content-Encoding value ("gzip", "x-gzip", "deflate",
    // letter case and blanks ignored); nothing for any other coding.
    static std::optional<Kind> ForCoding(QByteArrayView coding);

    ContentDecoder(Kind kind, qint64 maxOutput);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Queues coded bytes; nothing is inflated here.
    void Add(QByteArrayView bytes);
    // No more input follows: the next step gives the verdict on what is left.
    void End();
    // Inflates queued input and appends at most `maxBytes` decoded bytes to
    // `out`; returns the number appended.
    qsizetype Step(QByteArray& out, qsizetype maxBytes = StepBytes);
    // True while a step can make progress: queued input it has not read
    // yet, or an end not yet judged.
    bool HasWork() const;

    State GetState() const { return mState; }
    // Why it failed, as a phrase for "The response could not be decoded: ".
    QString ErrorText() const { return mError; }
    qint64 OutputSize() const { return mOutput; }
    QString Name() const;

private:
    struct Stream;
    void Fail(const QString& text);
    // Between gzip members: skips zero padding and starts the next member;
    // false when it must wait for input or failed.
    bool NextMember();
    qsizetype Queued() const { return mInput.size() - mRead; }

    enum class Phase { Start, Member, Between, After };
    Kind mKind;
    qint64 mMaxOutput;
    State mState = State::Working;
    Phase mPhase = Phase::Start;
    QString mError;
    QByteArray mInput;
    qsizetype mRead = 0;      // bytes of mInput already given to zlib
    bool mEnded = false;
    bool mStalled = false;    // the last step stopped for want of input
    qint64 mOutput = 0;
    std::unique_ptr<Stream> mStream;
};
