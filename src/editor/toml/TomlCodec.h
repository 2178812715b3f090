#pragma once
// TOML reader and key/value writer.
#include "editor/toml/TCDateTime.h"
#include "editor/toml/TCParser.h"
#include "editor/toml/TCTypes.h"
#include "editor/toml/TCWriter.h"
