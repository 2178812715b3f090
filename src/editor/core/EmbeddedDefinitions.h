#pragma once
// The nine language definitions the program carries, as TOML documents.
#include <QString>
#include <QStringList>

namespace SyntaxArea::EmbeddedDefinitions {

// The keys in lookup order: json, markdown, html, javascript, xml, php, java, c, sql.
const QStringList& Keys();
// The document for a key (compared ignoring case), or "" for none.
QString Document(const QString& key);

} // namespace SyntaxArea::EmbeddedDefinitions
