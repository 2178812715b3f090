/*
 * Inflates a gzip or deflate body piece by piece through zlib, as a state machine driven by its
 * caller. Add queues input, Step moves through the phases (choose the wrapper, inflate, then look
 * at what follows the stream), and End lets a later Step turn missing input into a verdict. The
 * stall flag ties them together: Step sets it when it runs out of input, Add clears it, and
 * HasWork reads it to tell the caller whether another Step is worthwhile. Once the state leaves
 * Working, Add and Step do nothing.
 */
#include "tools/network/ContentDecoder.h"
#include <zlib.h>

struct ContentDecoder::Stream {
    // Zeroed, so zlib uses its default allocators and inflateEnd after a failed init finds no
    // state to free.
    z_stream z{};
    ~Stream() { inflateEnd(&z); }
};

std::optional<ContentDecoder::Kind> ContentDecoder::ForCoding(QByteArrayView coding)
{
    const QByteArray name = coding.trimmed().toByteArray().toLower();
    if (name == "gzip" || name == "x-gzip")
        return Kind::Gzip;
    if (name == "deflate")
        return Kind::Deflate;
    return std::nullopt;
}

ContentDecoder::ContentDecoder(Kind kind, qint64 maxOutput) : mKind(kind), mMaxOutput(maxOutput)
{
    mStalled = true; // nothing to do before the first input
}

ContentDecoder::~ContentDecoder() = default;

QString ContentDecoder::Name() const
{
    return mKind == Kind::Gzip ? QStringLiteral("gzip") : QStringLiteral("deflate");
}

void ContentDecoder::Fail(const QString& text)
{
    mState = State::Failed;
    mError = text;
}

void ContentDecoder::Add(QByteArrayView bytes)
{
    if (mState != State::Working || mEnded || bytes.isEmpty())
        return;
    // What zlib has read is dropped once it is most of the queue.
    if (mRead > 0 && mRead >= mInput.size() / 2) {
        // Waiting for half the queue limits copying: with 60 of 100 bytes read, 40 move down; with
        // 40 read, nothing moves.
        mInput.remove(0, mRead);
        mRead = 0;
    }
    mInput.append(bytes);
    mStalled = false;
}

void ContentDecoder::End()
{
    mEnded = true;
}

bool ContentDecoder::HasWork() const
{
    // After End this holds even when stalled, so the caller steps once more and gets the verdict.
    return mState == State::Working && (mEnded || !mStalled);
}

bool ContentDecoder::NextMember()
{
    // Zero bytes after a member are padding, as gzip itself reads them.
    while (mRead < mInput.size() && mInput.at(mRead) == '\0')
        ++mRead;
    if (Queued() == 0) {
        if (mEnded)
            mState = State::Done;
        else
            mStalled = true;
        return false;
    }
    // A lone 0x1F may be a magic number cut by a chunk boundary, so it passes here and waits
    // below, unless the input has ended. The bytes are only peeked at; zlib reads the header
    // itself.
    const bool magic = uchar(mInput.at(mRead)) == 0x1F && (Queued() < 2 || uchar(mInput.at(mRead + 1)) == 0x8B);
    if (!magic || (Queued() < 2 && mEnded)) {
        Fail(QStringLiteral("the gzip data is followed by other bytes."));
        return false;
    }
    if (Queued() < 2) {
        mStalled = true;
        return false;
    }
    // Another member: its text follows the first one's.
    inflateReset(&mStream->z);
    // The reset keeps the gzip mode chosen at the start. mOutput is not reset, so the cap covers
    // all members together.
    mPhase = Phase::Member;
    return true;
}

qsizetype ContentDecoder::Step(QByteArray& out, qsizetype maxBytes)
{
    qsizetype produced = 0;
    if (mState != State::Working)
        return 0;
    mStalled = false;
    char buffer[65536];
    while (mState == State::Working) {
        switch (mPhase) {
        case Phase::Start: {
            // Adding 16 makes zlib expect a gzip wrapper.
            int bits = 16 + MAX_WBITS;
            if (mKind == Kind::Deflate) {
                // A zlib wrapper starts with CMF FLG, a multiple of 31 with
                // method 8; anything else is a raw stream (servers send both).
                if (Queued() < 2) {
                    if (!mEnded)
                        mStalled = true;
                    else if (Queued() == 0)
                        mState = State::Done;
                    else
                        Fail(QStringLiteral("the deflate data ends early."));
                    return produced;
                }
                const uchar cmf = uchar(mInput.at(mRead));
                const uchar flg = uchar(mInput.at(mRead + 1));
                // For 0x78 0x9C, the low nibble is 8 and 120 * 256 + 156 = 30876 = 31 * 996, so it
                // is a zlib wrapper. Negative bits select a raw stream.
                bits = ((cmf & 0x0F) == 8 && (cmf * 256 + flg) % 31 == 0) ? MAX_WBITS : -MAX_WBITS;
            } else if (Queued() == 0) {
                if (mEnded)
                    mState = State::Done; // an empty body
                else
                    mStalled = true;
                return produced;
            }
            mStream = std::make_unique<Stream>();
            if (inflateInit2(&mStream->z, bits) != Z_OK) {
                mStream.reset();
                Fail(QStringLiteral("the decompressor could not start."));
                return produced;
            }
            mPhase = Phase::Member;
            break;
        }
        case Phase::Member: {
            // Returns with mStalled still false, so HasWork stays true and the next step resumes
            // here.
            if (produced >= maxBytes)
                return produced;
            // One byte past the cap is room enough to see that it was passed.
            const qint64 room = qMin<qint64>(qMin<qint64>(maxBytes - produced, qint64(sizeof buffer)),
                                             mMaxOutput - mOutput + 1);
            z_stream& z = mStream->z;
            const qsizetype queued = Queued();
            // Set anew each round, since Add can move or reallocate the queue between steps.
            z.next_in = reinterpret_cast<Bytef*>(mInput.data() + mRead);
            // zlib counts in uInt; a longer queue is offered over several rounds.
            z.avail_in = uInt(qMin<qsizetype>(queued, 1 << 30));
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = uInt(room);
            const uInt offered = z.avail_in;
            const int result = inflate(&z, Z_NO_FLUSH);
            const qsizetype consumed = qsizetype(offered - z.avail_in);
            const qsizetype written = qsizetype(room - z.avail_out);
            mRead += consumed;
            mOutput += written;
            // With a cap of 100 and 90 bytes out, room is at most 11, and an 11th byte makes 101.
            // This round's bytes are counted in mOutput but not appended; earlier ones stay in
            // `out`.
            if (mOutput > mMaxOutput) {
                mState = State::TooLarge;
                return produced;
            }
            out.append(buffer, written);
            produced += written;
            if (result == Z_STREAM_END) {
                // Gzip allows several members in a row, while a deflate body is a single stream.
                mPhase = mKind == Kind::Gzip ? Phase::Between : Phase::After;
                break;
            }
            // Z_BUF_ERROR is not listed because it only means no progress was possible, which the
            // check below handles.
            if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_STREAM_ERROR || result == Z_MEM_ERROR) {
                const QString why = z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("error %1").arg(result);
                Fail(QStringLiteral("the %1 data is broken (%2).").arg(Name(), why));
                return produced;
            }
            if (consumed == 0 && written == 0) {
                // No progress with room to write: it wants more input.
                if (mEnded)
                    Fail(QStringLiteral("the %1 data ends early.").arg(Name()));
                else
                    mStalled = true;
                return produced;
            }
            break;
        }
        case Phase::Between:
            if (!NextMember())
                return produced;
            break;
        case Phase::After:
            // Extra bytes fail at once, but success must wait for End, as more could still arrive.
            if (Queued() > 0)
                Fail(QStringLiteral("the deflate data is followed by other bytes."));
            else if (mEnded)
                mState = State::Done;
            else
                mStalled = true;
            return produced;
        }
    }
    return produced;
}
