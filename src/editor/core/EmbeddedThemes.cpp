// The embedded editor themes.
#include "editor/core/EmbeddedThemes.h"
#include "common/Exceptions.h"
#include "editor/toml/TCParser.h"
#include "editor/toml/TCWriter.h"

#include <QFile>
#include <QStringList>
#include <array>
#include <atomic>
#include <mutex>

namespace SyntaxArea::EmbeddedThemes {

using TomlCodec::TCDictionary;
using TomlCodec::TCDictionaryPtr;
using TomlCodec::TCValue;

namespace {

std::atomic<int> gParseCount{0};

// The theme document with every style filled up from a plain TokenStyle.
TCDictionaryPtr CompletedDocument(bool dark)
{
    QFile file(dark ? QStringLiteral(":/gearloft/themes/nova-dark.toml")
                    : QStringLiteral(":/gearloft/themes/nova-light.toml"));
    if (!file.open(QIODevice::ReadOnly))
        throw Gearloft::IOException(QStringLiteral("The theme resource ") + file.fileName()
                                    + QStringLiteral(" is missing."));
    const TCDictionaryPtr doc = TomlCodec::ParseTOML(file.readAll());
    const TCDictionaryPtr plain = TokenStyle().ToDictionary();
    auto fill = [&plain](const TCValue* style) {
        if (!style || !style->IsTable())
            return;
        for (const auto& [key, value] : plain->Entries())
            if (!style->AsTable()->HasKey(key))
                style->AsTable()->SetValue(key, value);
    };
    fill(doc->Find(QStringLiteral("defaultStyle")));
    if (const TCValue* styles = doc->Find(QStringLiteral("styles")); styles && styles->IsTable())
        for (const auto& [name, style] : styles->AsTable()->Entries())
            fill(&style);
    return doc;
}

// Theme documents hold strings, Booleans and tables only.
void Write(const TCDictionary& table, const QString& path, QStringList& lines)
{
    for (const auto& [key, value] : table.Entries()) {
        if (value.IsString())
            lines << TomlCodec::KeyValue(key, value.AsString());
        else if (value.IsBoolean())
            lines << TomlCodec::KeyValue(key, value.AsBoolean());
        else if (!value.IsTable())
            throw Gearloft::UnsupportedFormatException(QStringLiteral("Unexpected value for `") + key
                                                       + QStringLiteral("` in a theme."));
    }
    for (const auto& [key, value] : table.Entries()) {
        if (!value.IsTable())
            continue;
        const QString sub = (path.isEmpty() ? QString() : path + QLatin1Char('.')) + TomlCodec::QuoteKey(key);
        lines << QString() << QLatin1Char('[') + sub + QLatin1Char(']');
        Write(*value.AsTable(), sub, lines);
    }
}

} // namespace

QString Document(bool dark)
{
    QStringList lines;
    Write(*CompletedDocument(dark), QString(), lines);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::shared_ptr<const EditorTheme> Theme(bool dark)
{
    static std::array<std::once_flag, 2> once;
    static std::array<std::shared_ptr<const EditorTheme>, 2> themes;
    std::call_once(once[dark ? 1 : 0], [dark] {
        themes[dark ? 1 : 0] = EditorTheme::FromDocument(*CompletedDocument(dark));
        ++gParseCount;
    });
    return themes[dark ? 1 : 0];
}

int ParseCount()
{
    return gParseCount.load();
}

} // namespace SyntaxArea::EmbeddedThemes
