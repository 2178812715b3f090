// What the page engine's check wrote, read for the words that say why the
// engine cannot start: the lines naming what failed come first, whatever
// else the engine wrote after them, and what is kept stays small however
// much it writes.
#include "tools/preview/ui/PageEngine.h"

#include <gtest/gtest.h>

namespace {

struct Said {
    const char* name;
    QByteArray output;
    QString reason;
};

class CheckSaid : public ::testing::TestWithParam<Said> {};

QByteArray Many(const QByteArray& line, int times)
{
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += line;
    return all;
}

} // namespace

TEST_P(CheckSaid, TheReasonNamesWhatFailed)
{
    const Said& said = GetParam();
    PageEngine::CheckOutput whole;
    whole.Feed(said.output.constData(), said.output.size());
    whole.Finish();
    EXPECT_EQ(whole.Reason(), said.reason);
    // The same, a byte at a time, as a pipe may hand it over.
    PageEngine::CheckOutput bytes;
    for (char c : said.output)
        bytes.Feed(&c, 1);
    bytes.Finish();
    EXPECT_EQ(bytes.Reason(), said.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, CheckSaid,
    ::testing::Values(
        // A failure the check program tags (a fatal message of several
        // lines, on one), with the engine's noise after it.
        Said{"Tagged",
             "WebEngineContext used before QtWebEngineCore::initialize()\n"
             "gearloft-check-failure: The following paths were searched for Qt WebEngine resources: /x but could not "
             "find any.\nThe following paths were searched for Qt WebEngine resources:\n  /x\nbut could not find any.",
             QStringLiteral("The following paths were searched for Qt WebEngine resources: /x but could not find any.")},
        Said{"EngineFatalLineBeforeOthers",
             "[1:1:1217/1.1:INFO:a.cc(1)] starting\n[1:1:1217/1.1:FATAL:zygote.cc(9)] Cannot fork the zygote\n"
             "[1:1:1217/1.1:ERROR:b.cc(2)] lost the GPU\nbye\n",
             QStringLiteral("Cannot fork the zygote")},
        Said{"EngineErrorsJoined",
             "[1:1:1217/1.1:ERROR:a.cc(1)] first error\n[2:2:1217/1.1:ERROR:b.cc(2)] second error\nlast words\n",
             QStringLiteral("first error second error")},
        Said{"OnlyTheLastLine", "one\ntwo\n\n", QStringLiteral("two")},
        Said{"LastLineWithoutItsBreak", "one\ntwo", QStringLiteral("two")},
        Said{"Nothing", "", QString()},
        // However much is written, a bounded reason, cut at a word.
        Said{"EndlessLine", Many("word ", 200000),
             Many("word ", 80).trimmed() + QStringLiteral("\u2026")},
        Said{"ManyErrors", Many("[1:1:1217/1.1:ERROR:a.cc(1)] the same failure again\n", 20000) +
                               "[1:1:1217/1.1:ERROR:a.cc(1)] another\n",
             QStringLiteral("the same failure again another")}),
    [](const ::testing::TestParamInfo<Said>& info) { return std::string(info.param.name); });
