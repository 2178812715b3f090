#pragma once
#include <QString>

namespace LineEnds {

// The editor ends lines with a lone CR. Engines read LF as the line break
// (SQLite ends a "--" comment only at LF), so each lone CR becomes LF; a CR LF
// pair stays. The length is kept, so offsets still match the editor's text.
// Shares the text when it has no CR.
QString LoneCRsToLF(const QString& text);

} // namespace LineEnds
