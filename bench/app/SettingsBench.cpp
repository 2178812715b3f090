// How long Settings::Save keeps the calling (UI) thread with a settings file
// that holds a 100 MB member the program does not use. The write itself runs
// on the background writer and is waited for outside the timing.
#include "app/Settings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void PrepareBigFile()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Gearloft");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QJsonObject obj{{QStringLiteral("unknownBig"), QString(100 * 1024 * 1024, QLatin1Char('b'))},
                    {QStringLiteral("lastTool"), QStringLiteral("Base64")}};
    QFile f(folder + QStringLiteral("/settings.json"));
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(obj).toJson(QJsonDocument::Indented));
}

// One tool switch: one changed key, one save.
void BM_SaveWithA100MBUnknownMember(benchmark::State& state)
{
    PrepareBigFile();
    Settings::ResetForTesting();
    Settings::EnsureLoaded();
    Settings::Save(); // the writer makes the big member's text once
    Settings::WaitForSaves();
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        Settings::SetString(QStringLiteral("lastTool"), QStringLiteral("Tool %1").arg(++n));
        Settings::Save();
        state.PauseTiming();
        Settings::WaitForSaves();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    Settings::ResetForTesting();
}
BENCHMARK(BM_SaveWithA100MBUnknownMember)->Unit(benchmark::kMillisecond)->Iterations(10);

// A small settings file: written at once on the calling thread.
void BM_SaveSmall(benchmark::State& state)
{
    QStandardPaths::setTestModeEnabled(true);
    Settings::ResetForTesting();
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Gearloft")).removeRecursively();
    int n = 0;
    for (auto _ : state) {
        Settings::SetString(QStringLiteral("lastTool"), QStringLiteral("Tool %1").arg(++n));
        Settings::Save();
    }
    Settings::ResetForTesting();
}
BENCHMARK(BM_SaveSmall)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
