#pragma once
// Favourite tool names, kept in the "favorites" setting joined by "|".
#include <QString>
#include <QStringList>

namespace Favorites {

QStringList Names();
bool IsFavorite(const QString& name);
void SetFavorite(const QString& name, bool on);
void Toggle(const QString& name);
// The favourites among the registered tools, sorted by name.
QStringList SortedNames();

} // namespace Favorites
