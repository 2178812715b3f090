/*
 * Checks the decoder for compressed response bodies. Input goes in with Add, End marks that no
 * more will come, and Step is called while HasWork is true to take out a limited number of bytes.
 * One table of streams with their expected results is run at several input and step sizes, and its
 * gzip part is also compared with Python. Separate tests cover the coding names and bodies that
 * grow past the size cap.
 */
#include "CodedBodies.h"
#include "tools/network/ContentDecoder.h"
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
using State = ContentDecoder::State;

using CodedBodies::Deflated;
using CodedBodies::Gzip;

// What is left after a full run: the final state, the bytes decoded up to then and the error text.
struct Result {
    State state;
    QByteArray out;
    QString error;
};

// Adds the input in pieces of `piece` bytes and decodes `step` bytes at a
// time, as a transfer would.
Result Decode(ContentDecoder::Kind kind, const QByteArray& input, qsizetype piece, qsizetype step,
              qint64 cap = 1 << 20)
{
    ContentDecoder decoder(kind, cap);
    Result r;
    // Each piece is used up before the next is added, so the decoder has to keep its place across
    // piece borders, even inside a header. Empty input adds nothing and goes straight to End.
    for (qsizetype at = 0; at < input.size(); at += piece) {
        decoder.Add(QByteArrayView(input).sliced(at, qMin(piece, input.size() - at)));
        while (decoder.HasWork()) {
            const qsizetype n = decoder.Step(r.out, step);
            EXPECT_LE(n, step);
        }
    }
    // Some results are settled only now: without End, a cut stream looks like one that still waits
    // for data.
    decoder.End();
    while (decoder.HasWork())
        EXPECT_LE(decoder.Step(r.out, step), step);
    r.state = decoder.GetState();
    r.error = decoder.ErrorText();
    // The decoder's own count must agree with the bytes it handed out, also after a failure.
    EXPECT_EQ(decoder.OutputSize(), r.out.size());
    return r;
}

// One input with its expected end. The name appears in the trace of a failed check.
struct Case {
    const char* name;
    ContentDecoder::Kind kind;
    QByteArray input;
    State state;
    QByteArray out; // all of it when Done, what came before the fault otherwise
    const char* error = "";
};

std::vector<Case> Cases()
{
    using K = ContentDecoder::Kind;
    const QByteArray first = "first member, first member; ";
    const QByteArray second = "second member";
    const QByteArray a = Gzip(first);
    // The case that cuts 5 bytes from this member still expects its whole text: a gzip member ends
    // with 8 bytes of checksum and length, so the cut hits those and not the data.
    const QByteArray b = Gzip(second);
    // The same text with a zlib wrapper and without one. Both forms must decode under the one
    // deflate kind.
    const QByteArray zlib = Deflated(first, MAX_WBITS);
    const QByteArray raw = Deflated(first, -MAX_WBITS);
    // Zero bytes are allowed after a gzip member, but a single one after raw deflate is a fault.
    // After a member, "\x1f" alone counts as other bytes, while "\x1f\x8b" counts as the start of
    // a new member, which then ends early.
    return {
        {"one member", K::Gzip, a, State::Done, first},
        {"two members", K::Gzip, a + b, State::Done, first + second},
        {"three members, one empty", K::Gzip, a + Gzip("") + b, State::Done, first + second},
        {"zero padding", K::Gzip, a + QByteArray(5, '\0'), State::Done, first},
        {"padding between members", K::Gzip, a + QByteArray(3, '\0') + b, State::Done, first + second},
        {"junk after the member", K::Gzip, a + "JUNK", State::Failed, first,
         "the gzip data is followed by other bytes."},
        {"junk after padding", K::Gzip, a + QByteArray(2, '\0') + "x", State::Failed, first,
         "the gzip data is followed by other bytes."},
        {"a lone magic byte", K::Gzip, a + "\x1f", State::Failed, first, "the gzip data is followed by other bytes."},
        {"the magic and nothing else", K::Gzip, a + "\x1f\x8b", State::Failed, first, "the gzip data ends early."},
        {"second member cut", K::Gzip, a + b.chopped(5), State::Failed, first + second,
         "the gzip data ends early."},
        {"empty", K::Gzip, "", State::Done, ""},
        {"deflate, zlib", K::Deflate, zlib, State::Done, first},
        {"deflate, raw", K::Deflate, raw, State::Done, first},
        {"deflate, junk after", K::Deflate, zlib + "JUNK", State::Failed, first,
         "the deflate data is followed by other bytes."},
        {"deflate, raw, junk after", K::Deflate, raw + QByteArray(1, '\0'), State::Failed, first,
         "the deflate data is followed by other bytes."},
        {"deflate, one byte", K::Deflate, "x", State::Failed, "", "the deflate data ends early."},
        {"deflate, empty", K::Deflate, "", State::Done, ""},
    };
}
} // namespace

// Every gzip member is decoded; bytes after the stream are a fault that
// keeps what was decoded, however the input arrives and however small the
// steps.
TEST(ContentDecoder, DecodesEveryMember)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The last size is larger than the input, so everything arrives in one piece. With three
        // step sizes, each case runs 9 times and must give the same result.
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), c.input.size() + 1}) {
            for (const qsizetype step : {qsizetype(1), qsizetype(5), ContentDecoder::StepBytes}) {
                SCOPED_TRACE(std::to_string(piece) + " " + std::to_string(step));
                const Result r = Decode(c.kind, c.input, piece, step);
                EXPECT_EQ(r.state, c.state);
                EXPECT_EQ(r.out, c.out);
                EXPECT_EQ(r.error, QString::fromUtf8(c.error));
            }
        }
    }
    // Only the start of the message is compared, since the detail in the brackets is left open.
    EXPECT_TRUE(Decode(ContentDecoder::Kind::Gzip, "not gzip at all", 100, 100).error.startsWith(
        QStringLiteral("the gzip data is broken (")));
}

// Python's gzip module as the reference for what a gzip body holds.
TEST(ContentDecoder, AgreesWithPythonsGzip)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 here";
    for (const Case& c : Cases()) {
        // Python's gzip module does not read deflate bodies, so those cases have no reference
        // here.
        if (c.kind != ContentDecoder::Kind::Gzip)
            continue;
        SCOPED_TRACE(c.name);
        QProcess p;
        // The script prints "ok " and the data, or "error". The prefix tells an empty result from
        // a failure, and decompression ends before anything is written, so a failure cannot leave
        // half an "ok" answer.
        p.start(python, {QStringLiteral("-c"),
                         QStringLiteral("import gzip, sys\n"
                                        "data = sys.stdin.buffer.read()\n"
                                        "try:\n"
                                        "    sys.stdout.buffer.write(b'ok ' + gzip.decompress(data))\n"
                                        "except Exception:\n"
                                        "    sys.stdout.buffer.write(b'error')\n")});
        ASSERT_TRUE(p.waitForStarted(-1));
        p.write(c.input);
        // The script reads to the end of its input. Without this close it would wait for more, and
        // the wait below has no time limit.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        const QByteArray theirs = p.readAllStandardOutput();
        const Result ours = Decode(c.kind, c.input, c.input.size() + 1, ContentDecoder::StepBytes);
        if (theirs.startsWith("ok ")) {
            EXPECT_EQ(ours.state, State::Done);
            // Skips the three characters of "ok ".
            EXPECT_EQ(ours.out, theirs.mid(3));
        } else {
            EXPECT_EQ(theirs, "error");
            // Only the failure is compared: Python gives no partial output to hold against ours.
            EXPECT_EQ(ours.state, State::Failed);
        }
    }
}

TEST(ContentDecoder, Codings)
{
    // Case and surrounding spaces do not matter.
    EXPECT_EQ(ContentDecoder::ForCoding(" GZip "), ContentDecoder::Kind::Gzip);
    EXPECT_EQ(ContentDecoder::ForCoding("x-gzip"), ContentDecoder::Kind::Gzip);
    EXPECT_EQ(ContentDecoder::ForCoding("Deflate"), ContentDecoder::Kind::Deflate);
    // A list of codings is refused as a whole, even when one of its names is known.
    for (const char* other : {"", "br", "zstd", "identity", "gzip, br"})
        EXPECT_FALSE(ContentDecoder::ForCoding(other).has_value()) << other;
}

// A bomb (a small body that inflates far past the cap) is decoded a bounded
// step at a time, and ends over the cap; nothing is inflated as it arrives.
TEST(ContentDecoder, BombsAreDecodedInBoundedSteps)
{
    const qint64 cap = 50LL * 1024 * 1024;
    // gzip, zlib and raw deflate, in that order. Only the first is above MAX_WBITS, so the other
    // two use the deflate kind.
    for (const int bits : {16 + MAX_WBITS, MAX_WBITS, -MAX_WBITS}) {
        SCOPED_TRACE(bits);
        // A quarter more than the cap: 65,536,000 bytes against 52,428,800.
        const QByteArray bomb = CodedBodies::Bomb(cap + cap / 4, bits);
        ContentDecoder decoder(bits > MAX_WBITS ? ContentDecoder::Kind::Gzip : ContentDecoder::Kind::Deflate, cap);
        decoder.Add(bomb);
        decoder.End();
        // The whole body has been added and ended, yet no output exists: inflating is left to
        // Step.
        EXPECT_EQ(decoder.OutputSize(), 0);
        qint64 steps = 0;
        while (decoder.HasWork()) {
            // A new buffer for each step keeps the test's memory small and lets the size be
            // compared with the returned count.
            QByteArray out;
            const qsizetype n = decoder.Step(out);
            ASSERT_LE(n, ContentDecoder::StepBytes);
            ASSERT_EQ(out.size(), n);
            ++steps;
        }
        EXPECT_EQ(decoder.GetState(), State::TooLarge);
        // One byte past the cap is enough to know that the body is too large, so decoding goes no
        // further.
        EXPECT_LE(decoder.OutputSize(), cap + 1);
        // A step yields at most StepBytes, so getting past the cap takes at least this many. Fewer
        // would mean that a step went over its limit.
        EXPECT_GE(steps, cap / ContentDecoder::StepBytes);
    }
}
