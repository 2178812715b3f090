/*
 * Converts a token's drawing style to and from a table, writes it as TOML lines, and keeps styles
 * under case-insensitive names. TokenStyle starts from its defaults and lets each key found
 * override one field, so a partial table is enough. TokenStyleTable holds styles in a vector while
 * two hashes map names to positions in it, so the three must change together.
 */
#include "editor/syntax/TokenStyle.h"

#include "editor/syntax/SyntaxUtil.h"
#include "editor/toml/TCWriter.h"

#include <QStringList>

namespace SyntaxArea {

TokenStylePtr TokenStyle::FromDictionary(const TomlCodec::TCDictionary* d)
{
    if (!d)
        throw Gearloft::NilObjectException(QStringLiteral("A token style needs a table."));
    auto style = std::make_shared<TokenStyle>();
    if (const auto* v = d->Find(QStringLiteral("textColor")))
        style->TextColor = ValueToColor(*v);
    if (const auto* v = d->Find(QStringLiteral("backColor")))
        style->BackColor = ValueToColor(*v);
    if (const auto* v = d->Find(QStringLiteral("hasBackColor")))
        style->HasBackColor = v->ToBoolean();
    if (const auto* v = d->Find(QStringLiteral("bold")))
        style->Bold = v->ToBoolean();
    if (const auto* v = d->Find(QStringLiteral("italic")))
        style->Italic = v->ToBoolean();
    if (const auto* v = d->Find(QStringLiteral("underline")))
        style->Underline = v->ToBoolean();
    return style;
}

TomlCodec::TCDictionaryPtr TokenStyle::ToDictionary() const
{
    auto d = std::make_shared<TomlCodec::TCDictionary>();
    d->SetValue(QStringLiteral("textColor"), ColorToText(TextColor));
    d->SetValue(QStringLiteral("backColor"), ColorToText(BackColor));
    d->SetValue(QStringLiteral("hasBackColor"), HasBackColor);
    d->SetValue(QStringLiteral("bold"), Bold);
    d->SetValue(QStringLiteral("italic"), Italic);
    d->SetValue(QStringLiteral("underline"), Underline);
    return d;
}

// Keys and colour texts match those of ToDictionary, so a new field has to go into both and into
// FromDictionary.
QString TokenStyle::ToTOML() const
{
    using TomlCodec::KeyValue;
    const QStringList lines = {
        KeyValue(QStringLiteral("textColor"), ColorToText(TextColor)),
        KeyValue(QStringLiteral("backColor"), ColorToText(BackColor)),
        KeyValue(QStringLiteral("hasBackColor"), HasBackColor),
        KeyValue(QStringLiteral("bold"), Bold),
        KeyValue(QStringLiteral("italic"), Italic),
        KeyValue(QStringLiteral("underline"), Underline),
    };
    return lines.join(QLatin1Char('\n'));
}

TokenStylePtr TokenStyleTable::Lookup(const QString& name) const
{
    // A spelling that SetValue has stored is found without folding; for others the folded key
    // decides whether the name exists.
    auto exact = mExact.constFind(name);
    if (exact != mExact.constEnd())
        return mEntries[size_t(*exact)].second;
    auto it = mIndex.constFind(name.toCaseFolded());
    return it == mIndex.constEnd() ? nullptr : mEntries[size_t(*it)].second;
}

void TokenStyleTable::SetValue(const QString& name, TokenStylePtr style)
{
    const QString key = name.toCaseFolded();
    auto it = mIndex.constFind(key);
    if (it != mIndex.constEnd()) {
        mEntries[size_t(*it)].second = std::move(style);
        // If "Comment" is stored first and "COMMENT" next, both spellings lead to entry 0, whose
        // name stays "Comment".
        mExact.insert(name, *it);
        return;
    }
    // The size before the append is the position the new entry gets.
    mIndex.insert(key, qsizetype(mEntries.size()));
    mExact.insert(name, qsizetype(mEntries.size()));
    mEntries.emplace_back(name, std::move(style));
}

void TokenStyleTable::Clear()
{
    mEntries.clear();
    mIndex.clear();
    mExact.clear();
}

} // namespace SyntaxArea
