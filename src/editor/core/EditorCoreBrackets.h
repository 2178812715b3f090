#pragma once
// Bracket partner search over the gap buffer.
#include "editor/text/GapBuffer.h"
#include <array>
#include <vector>

namespace SyntaxArea {

// Plain scans. Forward: the first `partner` after `offset` at depth 0,
// `bracket` adding one level and `partner` taking one off; backward: the
// same over the text before `offset`. -1 when the text ends first.
qint64 ScanNextBracket(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 offset);
qint64 ScanPreviousBracket(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 offset);

// Same answers as the plain scans for the pairs (), [] and {}, but keeps a
// depth summary per chunk of text so that chunks without the partner are
// skipped. The owner reports every change of the text through Replaced
// (a change of length it was not told about drops the summaries).
class BracketIndex {
public:
    static constexpr qint64 kChunk = 8192;

    qint64 Next(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 offset);
    qint64 Previous(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 offset);
    // `removed` characters at `offset` became `inserted` characters.
    void Replaced(qint64 offset, qint64 removed, qint64 inserted);
    void Reset();
    // Summarises the whole text now, so that no later search pays for it.
    void Build(const GapBuffer& text);
    // Number of chunks, for tests.
    qint64 ChunkCount() const { return qint64(mChunks.size()); }

private:
    struct Pair {
        qint32 net = 0;       // opening minus closing brackets
        qint32 minPrefix = 0; // lowest running value of net over the chunk's prefixes
    };
    struct Chunk {
        qint64 start = 0;
        qint64 length = 0;
        bool valid = false;
        std::array<Pair, 3> pairs{};
    };
    void Layout(const GapBuffer& text);
    // Summarises chunk i, splitting it first when it grew long; answers
    // the number of chunks it became.
    size_t Validate(const GapBuffer& text, size_t i);
    size_t ChunkAt(qint64 offset) const;

    std::vector<Chunk> mChunks;
    qint64 mLength = -1;
};

} // namespace SyntaxArea
