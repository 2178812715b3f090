#pragma once
// Cuts an SQL script into statements for the SQL Query tool and names each
// statement's first keyword. Knows quotes, bracketed names, comments and the
// semicolon; whether a semicolon ends the statement (trigger bodies) is asked
// of SQLite's own rule. Every rule tests ASCII characters only, so scanning
// UTF-16 units cuts text exactly as scanning code points would.
#include <QString>
#include <QStringList>

namespace SqlSplitter {

QStringList Split(const QString& script);
// Each lone CR becomes LF, so that a CR typed in the editor ends a "--"
// comment for SQLite, except inside quoted names ("...", `...`, [...]),
// whose characters are part of the name. String literals are rewritten too.
// The length is kept; the text is shared when it has no CR.
QString LoneCRsToLFOutsideNames(const QString& script);
QString FirstKeyword(QStringView text);
bool HasContent(QStringView text);
QString StripComments(QStringView text);
QString JoinChars(QStringView text, qsizetype first, qsizetype stop);

} // namespace SqlSplitter
