#pragma once
// Rewrites text, line by line, into one of fourteen case styles.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <string>

namespace CaseConverter {

QStringList StyleNames();

// Every line converted on its own; lines are joined with LF whatever the
// input used. A style outside 0..13 leaves non-blank lines unchanged.
// cancel, when given, is polled between lines; a set flag ends the run with
// an empty result.
QString Convert(const QString& text, qint64 style, const std::atomic<bool>* cancel = nullptr);
QString ConvertLine(const QString& line, qint64 style);

QStringList Words(const QString& text);
QString ExpandIdentifiers(const QString& text);
QString TitleCase(const QString& text);
QString SentenceCase(const QString& text);
QString Capitalize(const QString& word);

bool IsSeparator(char32_t ch);
bool IsCased(char32_t ch);
bool IsUpper(char32_t ch);
bool IsLowerOrDigit(char32_t ch);

QString Sample();

} // namespace CaseConverter
