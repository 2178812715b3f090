// Writers whose output can grow far beyond their input find the size first
// and refuse past JsonCsv::MaxOutputBytes, without building the text.
#include "common/Exceptions.h"
#include "tools/json/JSONParser.h"
#include "tools/json/JsonCsv.h"
#include "tools/json/JsonCsvLogic.h"
#include "tools/json/JsonFormatterLogic.h"

#include <gtest/gtest.h>

namespace {

JSONNode Parse(const QByteArray& text, bool lenient = false)
{
    JSONParser parser;
    parser.SetLenient(lenient);
    return parser.Parse(text);
}

// depth nested arrays around count zeros: tiny input, output that grows
// with depth x count once indented.
QString DeepZeros(int depth, int count)
{
    QString s = QString(depth, QLatin1Char('['));
    s.reserve(depth * 2 + count * 2);
    for (int i = 0; i < count; ++i)
        s += i ? QStringLiteral(",0") : QStringLiteral("0");
    s += QString(depth, QLatin1Char(']'));
    return s;
}

} // namespace

TEST(JsonOutputLimitTest, SizeMatchesTheWrittenText)
{
    const struct {
        const char* json;
        bool lenient;
    } cases[] = {
        {"{}", false},
        {"[1, {\"b\": [true, null, \"x\"], \"a\": {}}, []]", false},
        {"{\"k\u00e9\": \"\\u00e9\\n\", \"z\": [[[[1.5e3]]]]}", false},
        {"[\"raw\ttab\nline\", {\"k\rey\": 1}] // note", true},
    };
    for (const auto& c : cases) {
        const JSONNode root = Parse(c.json, c.lenient);
        for (const char* unit : {"", "  ", "    ", "\t"}) {
            for (bool sort : {false, true}) {
                const qint64 written = root.ToJSONUtf8(unit, sort).size();
                EXPECT_EQ(root.JSONSize(unit, JsonCsv::MaxOutputBytes), written) << c.json << " unit " << unit;
                EXPECT_EQ(root.JSONSize(unit, written), written);
                EXPECT_EQ(root.JSONSize(unit, written - 1), written);   // limit + 1
            }
        }
    }
}

TEST(JsonOutputLimitTest, FormatterRefusesDeepIndentationPastTheCap)
{
    using namespace JsonFormatterLogic;
    // 499 levels around 110,000 zeros: 220 KB in, about 220 MB with four spaces.
    const QString input = DeepZeros(499, 110'000);
    const Result big = Reformat(input, FourSpaces, false, false);
    EXPECT_TRUE(big.isError);
    EXPECT_TRUE(big.isTooLarge);
    EXPECT_EQ(big.status, QStringLiteral("The formatted JSON would be larger than 200 MB, the most this tool "
                                         "writes. Minify writes it compactly."));
    EXPECT_EQ(big.output, big.status);

    // The same document compact, or with a narrower indent that fits, is written.
    const Result compact = Reformat(input, Minify, false, false);
    EXPECT_FALSE(compact.isError);
    EXPECT_EQ(compact.output.size(), input.size());
    const Result tabs = Reformat(input, Tab, false, false);
    EXPECT_FALSE(tabs.isError);
    EXPECT_FALSE(tabs.isTooLarge);

    // A parse error is no size error.
    const Result broken = Reformat(QStringLiteral("[1,"), TwoSpaces, false, false);
    EXPECT_TRUE(broken.isError);
    EXPECT_FALSE(broken.isTooLarge);
}

TEST(JsonOutputLimitTest, CsvToJsonRefusesALongHeaderRepeatedOnEveryRow)
{
    // 100,000-character header and 20,000 rows: about 2,000,000,000 bytes of JSON.
    QByteArray csv(100'000, 'h');
    for (int i = 0; i < 20'000; ++i)
        csv += "\nx";
    for (bool typed : {false, true}) {
        try {
            JsonCsv::ToJSONUtf8(csv, ",", true, typed, "  ");
            FAIL() << "no error";
        } catch (const Gearloft::InvalidArgumentException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The JSON would be larger than 200 MB, the most this tool writes."));
        }
    }
    // Without the header the rows are tiny arrays.
    EXPECT_EQ(JsonCsv::ToJSONUtf8(csv, ",", false, false, "").size(), 1 + (100'000 + 4) + 20'000 * 6 + 1);

    const JsonCsvLogic::Result r = JsonCsvLogic::Convert(QString::fromLatin1(csv), JsonCsvLogic::CsvToJson,
                                                         JsonCsvLogic::Comma, true, true, true);
    EXPECT_TRUE(r.isError);
    EXPECT_TRUE(r.output.isEmpty());
    EXPECT_EQ(r.status, QStringLiteral("The JSON would be larger than 200 MB, the most this tool writes."));
}

TEST(JsonOutputLimitTest, JsonToCsvRefusesOutputPastTheCap)
{
    const QString message = QStringLiteral("The CSV would be larger than 200 MB, the most this tool writes.");
    // Sparse rows under the cell cap, written with a long delimiter.
    QByteArray sparse = "[";
    for (int i = 0; i < 2000; ++i)
        sparse += (i ? ",{\"k" : "{\"k") + QByteArray::number(i) + "\":1}";
    sparse += "]";
    try {
        JsonCsv::ToCSVUtf8(sparse, QByteArray(100, ';'), true);
        FAIL() << "no error";
    } catch (const Gearloft::InvalidArgumentException& e) {
        EXPECT_EQ(e.Message(), message);
    }
    // The same rows with a comma fit: 2,000 x 2,000 cells.
    EXPECT_GT(JsonCsv::ToCSVUtf8(sparse, ",", true).size(), 2000 * 1999);

    // Flattened paths under long keys: every leaf's column name repeats its
    // ancestors' keys, so the header row alone would be gigabytes.
    QByteArray deep;
    const QByteArray longKey(20'000, 'k');
    for (int level = 0; level < 20; ++level) {
        deep += "{";
        for (int leaf = 0; leaf < 2000; ++leaf)
            deep += "\"" + QByteArray::number(leaf) + "\":1,";
        deep += "\"" + longKey + QByteArray::number(level) + "\":";
    }
    deep += "0" + QByteArray(20, '}');
    try {
        JsonCsv::ToCSVUtf8(deep, ",", true);
        FAIL() << "no error";
    } catch (const Gearloft::InvalidArgumentException& e) {
        EXPECT_EQ(e.Message(), message);
    }
}
