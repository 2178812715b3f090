// Editor: the document symbols found by the highlighter, reported with
// document offsets.
#include "editor/control/Editor.h"

namespace SyntaxArea {

namespace {

// The line's symbols in offset order (document offsets), or none.
std::vector<DocumentSymbol> SymbolsOfLine(const TextLine& line)
{
    std::vector<DocumentSymbol> out;
    const SymbolDictionaryPtr table = line.LineSymbols;
    if (!table)
        return out;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        const DocumentSymbol s = it.value().value<DocumentSymbol>();
        // The dictionary keeps offsets relative to the line, so the line's start is added: a
        // symbol at 4 in a line starting at 120 is reported at 124.
        out.emplace_back(s.Name, line.Offset() + s.Offset, s.Type);
    }
    // Symbols at the same offset are ordered by name, so the result doesn't depend on the order in
    // which the dictionary is walked.
    std::stable_sort(out.begin(), out.end(), [](const DocumentSymbol& a, const DocumentSymbol& b) {
        return a.Offset < b.Offset || (a.Offset == b.Offset && a.Name < b.Name);
    });
    return out;
}

// Gives the symbol with the lowest offset. A null line yields none, which lets SymbolAtLine pass
// in GetLine results unchecked.
std::optional<DocumentSymbol> FirstSymbol(const TextLinePtr& line)
{
    if (!line || !line->LineSymbols || line->LineSymbols->isEmpty())
        return std::nullopt;
    auto all = SymbolsOfLine(*line);
    if (all.empty())
        return std::nullopt;
    return all.front();
}

} // namespace

std::vector<DocumentSymbol> Editor::DocumentSymbols()
{
    std::vector<DocumentSymbol> result;
    auto lines = Lines();
    // Held until the return, so the offsets settled below are the ones the loop reads.
    LinesLock lock(*lines);
    // Held lines read their current start.
    lines->SettleLineOffsets();
    for (const TextLinePtr& line : CurrentDocumentSymbolLines()) {
        if (!line)
            continue;
        auto symbols = SymbolsOfLine(*line);
        result.insert(result.end(), symbols.begin(), symbols.end());
    }
    return result;
}

std::optional<DocumentSymbol> Editor::SymbolAtLine(qint64 line)
{
    auto lines = Lines();
    LinesLock lock(*lines);
    // Climbs out of nested blocks; every step asks for a smaller index.
    while (line >= 0) {
        const TextLinePtr L = lines->GetLine(line);
        if (auto s = FirstSymbol(L))
            return s;
        // A block start without a symbol of its own may have it on the line above, as when the
        // brace stands below the declaration.
        if (L && L->IsBlockStart()) {
            if (auto s = FirstSymbol(lines->GetLine(line - 1)))
                return s;
        }
        const qint64 o = L ? OpeningBlockLineForLine(line) : -1;
        if (o < 0)
            return std::nullopt;
        const TextLinePtr B = lines->GetLine(o);
        if (!B)
            return std::nullopt;
        if (auto s = FirstSymbol(B))
            return s;
        if (auto s = FirstSymbol(lines->GetLine(o - 1)))
            return s;
        line = o - 1;
    }
    return std::nullopt;
}

qint64 Editor::SymbolCount()
{
    return qint64(CurrentDocumentSymbolLines().size());
}

} // namespace SyntaxArea
