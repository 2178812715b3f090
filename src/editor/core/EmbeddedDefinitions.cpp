// The embedded language definitions. Each resource holds the TOML text that
// the definition reader receives; regexes are stored exactly.
#include "editor/core/EmbeddedDefinitions.h"
#include "common/Exceptions.h"
#include "editor/toml/TCParser.h"

#include <QFile>
#include <array>
#include <atomic>
#include <mutex>

namespace SyntaxArea::EmbeddedDefinitions {

namespace {

constexpr std::array<const char*, 9> kKeys = {"json", "markdown", "html", "javascript", "xml",
                                              "php",  "java",     "c",    "sql"};

std::atomic<int> gParseCount{0};

qsizetype IndexOf(const QString& key)
{
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (key.compare(QLatin1String(kKeys[i]), Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    return -1;
}

QByteArray Read(qsizetype index)
{
    QFile file(QStringLiteral(":/gearloft/definitions/%1.toml").arg(QLatin1String(kKeys[size_t(index)])));
    if (!file.open(QIODevice::ReadOnly))
        throw Gearloft::IOException(QStringLiteral("The definition resource ") + file.fileName()
                                    + QStringLiteral(" is missing."));
    return file.readAll();
}

} // namespace

const QStringList& Keys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const char* key : kKeys)
            list << QLatin1String(key);
        return list;
    }();
    return keys;
}

QString Document(const QString& key)
{
    const qsizetype index = IndexOf(key);
    return index < 0 ? QString() : QString::fromUtf8(Read(index));
}

std::shared_ptr<const TomlCodec::TCDictionary> Parsed(const QString& key)
{
    const qsizetype index = IndexOf(key);
    if (index < 0)
        return nullptr;
    static std::array<std::once_flag, kKeys.size()> once;
    static std::array<std::shared_ptr<const TomlCodec::TCDictionary>, kKeys.size()> documents;
    std::call_once(once[size_t(index)], [index] {
        documents[size_t(index)] = TomlCodec::ParseTOML(Read(index));
        ++gParseCount;
    });
    return documents[size_t(index)];
}

int ParseCount()
{
    return gParseCount.load();
}

} // namespace SyntaxArea::EmbeddedDefinitions
