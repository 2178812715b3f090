// These tests look at the real catalogue, as the program's start-up loads it.
#include "tools/catalog/ToolCatalog.h"

namespace {
const bool kInstalled = (ToolCatalog::Install(), true);
}
