#pragma once
// The nine language definitions the program carries: the TOML documents in
// data/definitions, compiled in as Qt resources.
#include "editor/toml/TCTypes.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace SyntaxArea::EmbeddedDefinitions {

// The keys in lookup order: json, markdown, html, javascript, xml, php, java, c, sql.
const QStringList& Keys();
// The document for a key (compared ignoring case), or "" for none.
QString Document(const QString& key);
// The document for a key, parsed once per process and shared by every
// editor (safe from any thread); null for an unknown key.
std::shared_ptr<const TomlCodec::TCDictionary> Parsed(const QString& key);
// Documents parsed so far in this process (tests).
int ParseCount();

} // namespace SyntaxArea::EmbeddedDefinitions
