/*
 * Interns line states so that equal ones share one number. Intern finds or adds an entry through a
 * hash beside the entry vector, and Compact drops unused entries and renumbers both together.
 */
#include "editor/text/LineStates.h"

namespace SyntaxArea {

bool LineState::IsNew() const
{
    // Flags must match exactly, so a state with Highlighted or any other extra flag gets an entry.
    return Flags == ChangedIndentState && !Context && Indent == 0;
}

bool LineState::operator==(const LineState& other) const
{
    return Flags == other.Flags && Indent == other.Indent && BlockIndent == other.BlockIndent &&
           Context == other.Context && StartRule == other.StartRule && EndRule == other.EndRule &&
           StateIn == other.StateIn && StateOut == other.StateOut;
}

size_t qHash(const LineState& state, size_t seed)
{
    return qHashMulti(seed, state.Flags, state.Indent, state.BlockIndent, quintptr(state.Context.get()),
                      quintptr(state.StartRule.get()), quintptr(state.EndRule.get()), state.StateIn, state.StateOut);
}

quint32 LineStateTable::Intern(const LineState& state)
{
    if (state.IsNew())
        return kNone;
    if (auto it = mNumbers.constFind(state); it != mNumbers.cend())
        return it.value();
    // The cap keeps each number within the 24 bits above LineSlot::kStateShift.
    if (mEntries.size() >= kMaxEntries)
        return kNone;
    mEntries.push_back(state);
    const quint32 number = quint32(mEntries.size());
    mNumbers.insert(state, number);
    return number;
}

void LineStateTable::Clear()
{
    mEntries.clear();
    mNumbers.clear();
}

// With three entries and used marking 1 and 3, the result is {0, 1, 0, 2}; numbers held elsewhere
// must be mapped through it.
std::vector<quint32> LineStateTable::Compact(const std::vector<bool>& used)
{
    std::vector<quint32> renumber(mEntries.size() + 1, kNone);
    std::vector<LineState> kept;
    mNumbers.clear();
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (i + 1 >= used.size() || !used[i + 1])
            continue;
        kept.push_back(std::move(mEntries[i]));
        renumber[i + 1] = quint32(kept.size());
        mNumbers.insert(kept.back(), quint32(kept.size()));
    }
    mEntries = std::move(kept);
    return renumber;
}

} // namespace SyntaxArea
