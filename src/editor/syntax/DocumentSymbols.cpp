// Document symbols: named declarations found by the symbol rules.
#include "editor/syntax/HighlightDefinition.h"

#include "editor/syntax/SyntaxUtil.h"

namespace SyntaxArea {

using Gearloft::InvalidArgumentException;

// Only `regex` is required. A trim key that is absent leaves its field as constructed, and
// ScanSymbols skips a trim that is empty.
void HighlightDefinition::ParseTOMLSymbol(const QString& name, const TomlCodec::TCDictionary& table)
{
    SymbolsDefinition symbol;
    symbol.Type = name;
    const TomlCodec::TCValue* regex = table.Find(QStringLiteral("regex"));
    if (!regex)
        throw InvalidArgumentException(QStringLiteral("The `") + name
                                       + QStringLiteral("` symbol table is missing the required `regex` key."));
    symbol.EntryRegex = regex->ToText();
    if (const auto* v = table.Find(QStringLiteral("lTrim")))
        symbol.LTrim = v->ToText();
    if (const auto* v = table.Find(QStringLiteral("rTrim")))
        symbol.RTrim = v->ToText();
    AddSymbol(symbol);
}

void HighlightDefinition::AddSymbol(const SymbolsDefinition& symbol)
{
    // The rule is checked alone before any member changes, so the error can name this symbol
    // rather than the joined pattern.
    RequireValid(MakeRegex(symbol.EntryRegex, false, false),
                 QStringLiteral("the `") + symbol.Type + QStringLiteral("` symbol"));
    mSymbols.push_back(symbol);
    ++mSymbolCount;
    // Records the number of the group that wraps this rule. From a count of 0, `a(b)` gets 1 and
    // its inner group raises the count to 2, so the next rule gets 3.
    mSymbolIndex.push_back(mSymbolCount);
    if (!mSymbolPattern.isEmpty())
        mSymbolPattern += QLatin1Char('|');
    mSymbolPattern += QLatin1Char('(') + symbol.EntryRegex + QLatin1Char(')');
    mSymbolCount += CountCaptureGroups(symbol.EntryRegex);
    mSymbolRegex = MakeRegex(mSymbolPattern, false, false);
    mSymbolRegex.optimize();
}

SymbolDictionaryPtr HighlightDefinition::ScanSymbols(TextView text)
{
    if (mSymbols.empty())
        return nullptr;
    return ScanSymbols(ToQString(text.substr(0, static_cast<size_t>(kMaxHighlightedLength))));
}

SymbolDictionaryPtr HighlightDefinition::ScanSymbols(const QString& text)
{
    if (mSymbols.empty())
        return nullptr;
    const CodePointMap map(text);
    auto result = std::make_shared<SymbolDictionary>();
    QHash<QString, QString> spelling; // case-folded name -> key stored
    // The text is checked once here, so valid text need not be checked again on each match.
    const QRegularExpression::MatchOptions options = QStringView(text).isValidUtf16()
                                                         ? QRegularExpression::DontCheckSubjectStringMatchOption
                                                         : QRegularExpression::NoMatchOption;
    qsizetype from = 0;
    while (from <= text.size()) {
        const QRegularExpressionMatch m = mSymbolRegex.match(text, from, QRegularExpression::NormalMatch, options);
        if (!m.hasMatch())
            break;
        // A wrapping group opens before the groups inside it, so the lowest one that took part
        // identifies the rule.
        const int group = LowestParticipatingGroup(m);
        auto it = std::find(mSymbolIndex.begin(), mSymbolIndex.end(), qint64(group));
        if (it == mSymbolIndex.end())
            break;
        const SymbolsDefinition& rule = mSymbols[size_t(it - mSymbolIndex.begin())];

        QString name = m.captured(0).trimmed();
        if (!name.isEmpty()) {
            // Every string starts with an empty one, so without this test the loop would never
            // end. Repeats are stripped too: a trim of `x` turns `xXFoo` into `Foo`.
            if (!rule.LTrim.isEmpty())
                while (name.startsWith(rule.LTrim, Qt::CaseInsensitive))
                    name.remove(0, rule.LTrim.size());
            if (!rule.RTrim.isEmpty())
                while (name.endsWith(rule.RTrim, Qt::CaseInsensitive))
                    name.chop(rule.RTrim.size());
        }
        // Tested again because trimming may have used up the whole name.
        if (!name.isEmpty()) {
            // Names differing only in case are one entry; the later wins.
            const QString folded = name.toCaseFolded();
            auto old = spelling.constFind(folded);
            if (old != spelling.constEnd())
                result->remove(*old);
            spelling.insert(folded, name);
            // The position is where the match starts, before any trimming.
            result->insert(name, QVariant::fromValue(DocumentSymbol(name, map.At(m.capturedStart(0)), rule.Type)));
        }
        const qsizetype end = m.capturedEnd(0);
        // An empty match would be found again at the same place, so the scan steps past one
        // character.
        from = end > m.capturedStart(0) ? end : NextCodePoint(text, end);
    }
    if (result->isEmpty())
        return nullptr;
    return result;
}

} // namespace SyntaxArea
