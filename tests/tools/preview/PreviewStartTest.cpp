// HTML Preview started as the program starts, with what a user may give it:
// as root the engine must be started without its sandbox however the user
// passed their own switches, or the engine ends the whole process. Where
// the engine cannot start, the preview says so and the program runs on.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome RunChild(const QStringList& args, const QList<std::pair<QString, QString>>& set)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("QTWEBENGINE_")))
            env.remove(name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : set)
        env.insert(name, value);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(GEARLOFT_PREVIEW_START_CHILD), args);
    Outcome o;
    if (!p.waitForStarted(-1)) {
        o.err = p.errorString();
        return o;
    }
    p.waitForFinished(-1);
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

struct Given {
    const char* name;
    QStringList args;
    QList<std::pair<QString, QString>> env;
};

class AsRoot : public ::testing::TestWithParam<Given> {};

} // namespace

TEST_P(AsRoot, HtmlPreviewShowsItsPage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the engine's sandbox is left on for a user who is not root: nothing to check here";
    const Given& given = GetParam();
    const Outcome o = RunChild(given.args, given.env);
    if (o.exitCode == 3 && !o.out.contains(QLatin1String("--no-sandbox")) &&
        !o.out.contains(QLatin1String("Running as root")))
        GTEST_SKIP() << "the web engine cannot start here: " << o.out.toStdString();
    EXPECT_EQ(o.exitCode, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains(QLatin1String("shown\n"))) << o.out.toStdString() << o.err.toStdString();
    // The engine's variable as the user gave it, for every child.
    for (const auto& [name, value] : given.env)
        if (name == QLatin1String("QTWEBENGINE_CHROMIUM_FLAGS"))
            EXPECT_TRUE(o.out.contains(QStringLiteral("kept %1\n").arg(value))) << o.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Switches, AsRoot,
    ::testing::Values(
        Given{"PlainNoSandbox", {QStringLiteral("--no-sandbox")}, {}},
        Given{"EngineArgs", {QStringLiteral("--webEngineArgs"), QStringLiteral("--disable-gpu")}, {}},
        Given{"PlainNoSandboxAndEngineArgs",
              {QStringLiteral("--no-sandbox"), QStringLiteral("--webEngineArgs"), QStringLiteral("--disable-gpu")},
              {}},
        Given{"OwnEngineFlags", {}, {{QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu")}}},
        Given{"OwnEngineFlagsEmpty", {QStringLiteral("--webEngineArgs"), QStringLiteral("--disable-gpu")},
              {{QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString()}}}),
    [](const ::testing::TestParamInfo<Given>& info) { return std::string(info.param.name); });

TEST(PreviewStart, WhereTheEngineCannotStartThePreviewSaysSoAndTheProgramRunsOn)
{
    // An engine without its resources ends the process it starts in.
    const Outcome o = RunChild({}, {{QStringLiteral("QTWEBENGINE_RESOURCES_PATH"),
                                     QStringLiteral("/nonexistent/gearloft-no-engine-resources")}});
    // 3: the child ran on after the view was made, and said why.
    EXPECT_EQ(o.exitCode, 3) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains(QLatin1String("status The page engine cannot start here"))) << o.out.toStdString();
    // What failed comes first, whole (the engine says it over several
    // lines), and how the check ended after it.
    EXPECT_TRUE(o.out.contains(QLatin1String(
        "status The page engine cannot start here: The following paths were searched for Qt WebEngine resources: "
        "/nonexistent/gearloft-no-engine-resources but could not find any. Its check ended by signal 6 (Aborted).")))
        << o.out.toStdString();
}
