#pragma once
// The REST client's history of sent requests: a JSON array kept in one
// setting, newest first, at most 50 entries. Secrets never reach it.
#include "tools/network/RestSpec.h"
#include <QList>
#include <QString>

namespace RestHistory {
constexpr int MaxEntries = 50;

// True for a header, query or field name that looks like it holds a
// secret: it contains token, key, secret, password, passwd, auth, session,
// signature or credential, letter case ignored.
bool LooksSecretName(QStringView name);
// The request as it may be stored: no password or token, no
// Authorization, Proxy-Authorization or Cookie header line (also not one
// turned off with "#"), no user name or password in the address, and no
// value for a header, URL query parameter or top-level form or JSON body
// field whose name looks secret (the name stays, its value is emptied).
// `leftOut`, when given, receives those names.
RestSpec Sanitized(const RestSpec& spec, QStringList* leftOut = nullptr);
// The saved requests of the stored text; an empty, unreadable or non-array
// text gives none.
QList<RestSpec> Load(const QString& stored);
// The stored text with the request added as the newest entry: an equal
// earlier entry is dropped and the list is cut to MaxEntries.
QString Add(const QString& stored, const RestSpec& spec);
// A menu row's title: method ("GET" when absent), two blanks, address; cut
// to 59 characters and "…" when longer than 60.
QString MenuTitle(const RestSpec& spec);
}
