/*
 * Holds one process-wide lookup function that Item forwards names to; setting another replaces it,
 * and nullptr removes it.
 */
#include "ui/MenuRouting.h"

namespace MenuRouting {
namespace {
const QAction* (*gLookup)(const QString&) = nullptr;
}

const QAction* Item(const QString& itemName)
{
    return gLookup ? gLookup(itemName) : nullptr;
}

void SetItemLookup(const QAction* (*lookup)(const QString& itemName))
{
    gLookup = lookup;
}
} // namespace MenuRouting
