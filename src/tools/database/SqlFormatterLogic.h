#pragma once
// What the SQL Formatter view does with its input and options, without
// widgets: one run of the formatter and the status line it leads to, and a
// job that runs big inputs on a worker thread.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>
#include <atomic>
#include <memory>

namespace SqlFormatterLogic {

struct Options {
    int mode = 0;     // 0 Format, 1 Minify
    int indent = 0;   // 0 two spaces, 1 four spaces, 2 tab
    int caseMode = 0; // 0 upper, 1 lower, 2 as typed
};

struct Outcome {
    QString output;
    QString status;
    bool isError = false;
    bool cancelled = false;
};

// Inputs up to this size (UTF-16 units) are formatted at once on the UI
// thread; larger ones on a worker.
constexpr qsizetype BackgroundThreshold = 256 * 1024;

QString IndentUnit(int index);
int ClampIndex(qint64 stored);
// Lines of a result: CR LF, CR and LF each end one; an empty result has none.
qsizetype CountLines(const QString& text);
// "2 statements, 14 lines" (+ " (comments removed)" when minifying).
QString Summary(qint64 statements, qsizetype lines, bool minify);
// The whole run of the view's Reformat.
Outcome Reformat(const QString& source, const Options& options, const std::atomic_bool* cancel = nullptr);
QString Sample();

} // namespace SqlFormatterLogic

// Runs Reformat on a worker thread. Starting a new run cancels the one
// before; only the newest run reports, through Finished on this object's
// thread.
class SqlFormatJob : public QObject {
    Q_OBJECT
public:
    explicit SqlFormatJob(QObject* parent = nullptr) : QObject(parent) {}
    ~SqlFormatJob() override;

    void Start(const QString& source, const SqlFormatterLogic::Options& options);
    void Cancel();
    bool Running() const { return mRunning; }

signals:
    void Finished(const SqlFormatterLogic::Outcome& outcome);

private:
    struct Run;
    std::shared_ptr<Run> mCurrent;
    QList<QPointer<QThread>> mThreads;
    bool mRunning = false;
};
