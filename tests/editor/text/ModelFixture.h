/*
 * Keeps a text buffer and its line table in step for tests and checks the one against the other.
 * Model applies each edit to the buffer first and then tells the table about it, while its
 * recorder collects the messages the table sends. MatchesNaive then splits the buffer's whole text
 * afresh and compares the result with the table. Tests should edit through Model, since a change
 * made to only one of the two leaves them apart.
 */
#pragma once
// A gap buffer with its line table, a message recorder, and a naive line
// splitter to compare against.
#include "editor/text/LineManager.h"
#include <gtest/gtest.h>
#include <memory>

namespace TestSupport {

using namespace SyntaxArea;

struct Received {
    qint64 Kind;
    qint64 A;
    qint64 B;
};

class Recorder : public MessageReceiver {
public:
    std::vector<Received> Got;
    void ReceiveMessage(Message& m) override
    {
        // -99 stands for an entry that is absent or, for entry 2, one that cannot be converted to
        // a number.
        Got.push_back({m.Kind(), m.Info(2).canConvert<qint64>() ? m.Info(2).toLongLong() : -99,
                       m.Info(3).isValid() ? m.Info(3).toLongLong() : -99});
    }
    std::vector<Received> OfKind(qint64 kind) const
    {
        std::vector<Received> out;
        for (const auto& r : Got)
            if (r.Kind == kind)
                out.push_back(r);
        return out;
    }
};

// Exposes the table's maintenance operations to tests.
class TestLineManager : public LineManager {
public:
    using LineManager::LineManager;
    using LineManager::RemoveLineSlice;
    using LineManager::RemoveLineSymbols;
    using LineManager::GetNumberOfAffectedLines;
    using LineManager::CalculateInvisibleLines;
};

// Length includes the delimiter, as it does for the table's lines.
struct NaiveLine {
    qint64 Offset, Length, Delimiter;
};

// Splits at CR, LF or the pair CR LF. For "a\r\nb" the result is {0, 3, 2} and {3, 1, 0}.
inline std::vector<NaiveLine> NaiveSplit(const Text& t)
{
    std::vector<NaiveLine> out;
    qint64 start = 0;
    const qint64 n = static_cast<qint64>(t.size());
    for (qint64 i = 0; i < n; ++i) {
        const char32_t c = t[static_cast<size_t>(i)];
        if (c != U'\r' && c != U'\n')
            continue;
        qint64 d = (c == U'\r' && i + 1 < n && t[static_cast<size_t>(i + 1)] == U'\n') ? 2 : 1;
        out.push_back({start, i + d - start, d});
        // Steps over the LF of a pair, which would otherwise count as an empty line of its own.
        i += d - 1;
        start = i + 1;
    }
    // The last line has no delimiter and is added even when empty, so empty text gives one line
    // and "a\r" gives two.
    out.push_back({start, n - start, 0});
    return out;
}

struct Model {
    std::shared_ptr<GapBuffer> Buffer = std::make_shared<GapBuffer>();
    // Declared after Buffer because its initializer uses it; members are initialized in order of
    // declaration.
    std::shared_ptr<TestLineManager> Lines = std::make_shared<TestLineManager>(Buffer, 4);
    Recorder Rec;

    Model() { RegisterForMessage(&Rec, Lines.get()); }
    ~Model() { UnregisterReceiver(&Rec); }

    void Set(const Text& t)
    {
        // The table is handed only a length, so the buffer must already hold the new text.
        Buffer->SetText(t);
        Lines->SetText(Buffer->Length());
    }
    void Replace(qint64 offset, qint64 length, const Text& t)
    {
        Buffer->Replace(offset, length, t);
        Lines->Replace(offset, length, t, true);
    }
    void Insert(qint64 offset, const Text& t) { Replace(offset, 0, t); }
    void Remove(qint64 offset, qint64 length)
    {
        // The table is told only if the buffer reports a removal; a refused one leaves both
        // unchanged.
        if (Buffer->Remove(offset, length))
            Lines->Remove(offset, length);
    }
    Text LineText(qint64 i) const
    {
        auto l = Lines->GetLine(i);
        // For "ab\r\n" the length is 4 and the delimiter 2, so two characters are returned.
        return Buffer->GetText(l->Offset(), l->Length() - l->DelimiterLength);
    }
};

// Compares the table with a naive split of the buffer's text.
inline ::testing::AssertionResult MatchesNaive(Model& m)
{
    const Text text = m.Buffer->GetAllText();
    const auto want = NaiveSplit(text);
    if (m.Lines->Count() != static_cast<qint64>(want.size()))
        return ::testing::AssertionFailure() << "count " << m.Lines->Count() << " want " << want.size();
    qint64 longest = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const qint64 off = m.Lines->LineOffset(static_cast<qint64>(i));
        // Asking for the object makes released lines again, so a check also raises the count of
        // made lines.
        auto l = m.Lines->GetLine(static_cast<qint64>(i));
        if (off != want[i].Offset || l->Offset() != want[i].Offset || l->Length() != want[i].Length ||
            l->DelimiterLength != want[i].Delimiter)
            return ::testing::AssertionFailure()
                   << "line " << i << ": (" << l->Offset() << "," << l->Length() << "," << l->DelimiterLength
                   << ") want (" << want[i].Offset << "," << want[i].Length << "," << want[i].Delimiter << ")";
        longest = std::max(longest, want[i].Length);
    }
    // Lengths are compared, not line numbers, so it doesn't matter which of several equally long
    // lines the table picks. No longest line is accepted only when the text is empty.
    auto ll = m.Lines->GetLongestLine();
    if ((ll && ll->Length() != longest) || (!ll && longest != 0))
        return ::testing::AssertionFailure() << "longest line " << (ll ? ll->Length() : -1) << " want " << longest;
    return ::testing::AssertionSuccess();
}

} // namespace TestSupport
