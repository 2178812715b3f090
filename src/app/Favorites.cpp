/*
 * Keeps the favourites in one string setting that Names splits afresh for each query, so there is
 * no cached copy to go stale. SetFavorite rewrites the whole string and saves at once; a name must
 * not contain "|", the separator.
 */
#include "app/Favorites.h"
#include "app/Settings.h"
#include "app/ToolRegistry.h"
#include <algorithm>

namespace Favorites {

QStringList Names()
{
    const QString stored = Settings::GetString(QStringLiteral("favorites"), QString());
    if (stored.isEmpty())
        return {};
    QStringList names;
    for (const QString& piece : stored.split(QLatin1Char('|'))) {
        // Empty pieces are dropped: "A||B" gives A and B.
        if (!piece.isEmpty())
            names << piece;
    }
    return names;
}

bool IsFavorite(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QString& n : Names()) {
        if (n == name) // favourites compare exactly
            return true;
    }
    return false;
}

void SetFavorite(const QString& name, bool on)
{
    // Dropping the name first keeps it single; switching it on again moves it to the end.
    QStringList kept;
    for (const QString& n : Names()) {
        if (n != name)
            kept << n;
    }
    if (on)
        kept << name;
    Settings::SetString(QStringLiteral("favorites"), kept.join(QLatin1Char('|')));
    Settings::Save();
}

void Toggle(const QString& name)
{
    SetFavorite(name, !IsFavorite(name));
}

QStringList SortedNames()
{
    QStringList names;
    // Starting from the registry leaves out stored names that have no registered tool.
    for (ITool* t : ToolRegistry::All()) {
        if (IsFavorite(t->ToolName()))
            names << t->ToolName();
    }
    // One sort rule for the sidebar, the Tools menu and the tray: by name,
    // ignoring letter case.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

} // namespace Favorites
