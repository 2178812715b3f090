/*
 * Keeps the tools in one process-wide State, with raw pointers in display order beside the owning
 * pointers. The first EnsureLoaded, which All, Find and Search reach by themselves, runs the
 * loader, whose Register calls append tools, and then sorts the pointer list once. A tool
 * registered later therefore stays at the end. DetectBest works only on the list it is given.
 */
#include "app/ToolRegistry.h"
#include <QStringList>
#include <algorithm>
#include <numeric>

namespace ToolRegistry {
namespace {
struct State {
    bool loaded = false;
    ToolList tools;
    std::vector<std::unique_ptr<ITool>> owned;
    std::function<void()> loader;
    std::function<void()> testLoader;
};
State& S()
{
    static State state;
    return state;
}
} // namespace

void Register(std::unique_ptr<ITool> tool)
{
    // The raw pointer is taken first, because the move in the next step leaves `tool` null.
    S().tools.push_back(tool.get());
    S().owned.push_back(std::move(tool));
}

void EnsureLoaded()
{
    auto& s = S();
    if (s.loaded)
        return;
    // Set before the loader runs, so a loader that calls All or Find does not start a second load.
    s.loaded = true;
    if (s.testLoader)
        s.testLoader();
    else if (s.loader)
        s.loader();
    // Sort by "category|name" in lower case, comparing code units; every
    // key is distinct, so the order is fully determined.
    std::vector<QString> keys;
    keys.reserve(s.tools.size());
    for (ITool* t : s.tools)
        keys.push_back(t->Category().toLower() + QLatin1Char('|') + t->ToolName().toLower());
    // Sorts indexes rather than tools, so each key is built only once.
    std::vector<size_t> order(s.tools.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return QString::compare(keys[a], keys[b], Qt::CaseSensitive) < 0;
    });
    ToolList sorted;
    sorted.reserve(order.size());
    for (size_t i : order)
        sorted.push_back(s.tools[i]);
    s.tools = std::move(sorted);
}

const ToolList& All()
{
    EnsureLoaded();
    return S().tools;
}

ITool* Find(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (ITool* t : All()) {
        if (QString::compare(t->ToolName(), name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return nullptr;
}

ToolList Search(const QString& query)
{
    QStringList terms;
    // Doubled spaces yield empty pieces, which are dropped; with no term left, as for an empty
    // query, every tool matches.
    const QStringList pieces = query.toLower().trimmed().split(QLatin1Char(' '));
    for (const QString& p : pieces) {
        if (!p.isEmpty())
            terms << p;
    }
    ToolList result;
    for (ITool* t : All()) {
        const QString text = (t->ToolName() + QLatin1Char(' ') + t->Category() + QLatin1Char(' ')
                              + t->Keywords() + QLatin1Char(' ') + t->Description()).toLower();
        bool all = true;
        for (const QString& term : terms) {
            if (!text.contains(term, Qt::CaseInsensitive)) {
                all = false;
                break;
            }
        }
        if (all)
            result.push_back(t);
    }
    return result;
}

ITool* DetectBest(const ToolList& tools, const QString& text)
{
    ITool* winner = nullptr;
    // A score must beat this, so 19 wins nothing and 20 does; on a tie the earlier tool stays.
    qint64 best = 19;
    for (ITool* tool : tools) {
        const qint64 score = tool->Detect(text);
        if (score > best) {
            best = score;
            winner = tool;
        }
    }
    return winner;
}

void ResetForTesting(bool markLoaded)
{
    S().loaded = markLoaded;
    S().tools.clear();
    // Destroys the tools, so pointers handed out earlier by All, Find or Search must not be used
    // any more. Both loaders stay installed.
    S().owned.clear();
}

} // namespace ToolRegistry

namespace ToolRegistry {
void SetLoaderForTesting(std::function<void()> loader)
{
    ResetForTesting(false);
    S().testLoader = std::move(loader);
}

void SetLoader(std::function<void()> loader)
{
    S().loader = std::move(loader);
}
} // namespace ToolRegistry
