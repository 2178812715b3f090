/*
 * Turns SQL text and the view's options into an outcome: the output, a status line and an error
 * flag. Reformat sets up a fresh SqlFormatter for each call, runs it and then reads its flags, so
 * runs share no formatter state. SqlFormatJob calls Reformat on a worker thread and hands the
 * outcome back through a queued call. Each run has its own Run object, which carries the cancel
 * flag and also tells the newest run from older ones.
 */
#include "tools/database/SqlFormatterLogic.h"

#include "common/Format.h"
#include "tools/database/SqlFormatter.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>

namespace SqlFormatterLogic {

QString IndentUnit(int index)
{
    if (index == 0)
        return QStringLiteral("  ");
    if (index == 2)
        return QStringLiteral("\t");
    return QStringLiteral("    ");
}

// Brings a stored choice into 0 to 2: 7 becomes 2 and -1 becomes 0. The clamp works on 64 bits,
// before narrowing to int could wrap a large value.
int ClampIndex(qint64 stored)
{
    return int(std::clamp<qint64>(stored, 0, 2));
}

// Counts line endings plus one, taking CR LF as a single ending: "a\r\nb" gives 2, and so does
// "a\n".
qsizetype CountLines(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qsizetype lines = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++lines;
        } else if (c == u'\r') {
            ++lines;
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        }
    }
    return lines;
}

QString Summary(qint64 statements, qsizetype lines, bool minify)
{
    QString s = Gearloft::FormatCount(statements) + (statements == 1 ? QStringLiteral(" statement, ")
                                                                      : QStringLiteral(" statements, "))
                + Gearloft::FormatCount(lines) + (lines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
    if (minify)
        s += QStringLiteral(" (comments removed)");
    return s;
}

Outcome Reformat(const QString& source, const Options& options, const std::atomic_bool* cancel)
{
    Outcome out;
    if (source.trimmed().isEmpty()) {
        out.status = QStringLiteral("Paste or type some SQL to format it.");
        return out;
    }
    SqlFormatter f;
    f.SetCancelFlag(cancel);
    // Deep nesting indents every line further: stop well before the result
    // could outgrow memory.
    const qsizetype limit = std::max<qsizetype>(source.size() * 4, 4 * 1024 * 1024);
    // The 4 Mi floor governs inputs below 1 Mi units; an input of 2 Mi units gets a limit of 8 Mi.
    f.SetOutputLimit(limit);
    const bool minify = options.mode != 0;
    out.output = minify ? f.Minify(source, options.caseMode)
                        : f.Format(source, IndentUnit(options.indent), options.caseMode);
    // Tested before the summary is built, because a stopped run returns an empty string that would
    // otherwise be reported as a normal result.
    if (f.Cancelled()) {
        out.cancelled = true;
        return out;
    }
    if (f.LimitReached()) {
        out.output.clear();
        out.status = QStringLiteral("The formatted SQL would be more than four times as long as the input (it nests "
                                    "very deeply), so it is not shown.");
        out.isError = true;
        return out;
    }
    const QString summary = Summary(f.StatementCount(), CountLines(out.output), minify);
    const QString warning = f.Warning();
    if (warning.isEmpty()) {
        out.status = summary;
    } else {
        // A warning does not withhold the output: the text stays, and the warning goes ahead of
        // the summary.
        out.status = warning + QLatin1Char(' ') + summary;
        out.isError = true;
    }
    return out;
}

QString Sample()
{
    return QStringLiteral(
        "with recent as (select id, customer_id, total, created_at from orders where created_at > '2026-01-01' and "
        "status in ('paid','shipped')) select c.name, count(*) as order_count, sum(r.total) as revenue, case when "
        "sum(r.total) > 1000 then 'vip' else 'regular' end as tier from customers c left join recent r on "
        "r.customer_id = c.id and r.total > 0 where c.active = 1 and (c.country = 'US' or c.country = 'CA') and c.id "
        "not in (select customer_id from blocked) group by c.name having count(*) > 1 order by revenue desc, c.name "
        "limit 20; update customers set last_seen = now(), visits = visits + 1 where id = :id;");
}

} // namespace SqlFormatterLogic

struct SqlFormatJob::Run {
    std::atomic_bool cancel{false};
};

SqlFormatJob::~SqlFormatJob()
{
    Cancel();
    // Runs check their flag every thousand tokens, so this wait is short; it
    // also keeps this object alive for as long as any run can reach it.
    for (const QPointer<QThread>& t : std::as_const(mThreads)) {
        if (t)
            t->wait();
    }
}

// Only signals and does not wait. The worker holds its own reference to the Run, so it can still
// read the flag after mCurrent is dropped here.
void SqlFormatJob::Cancel()
{
    if (mCurrent)
        mCurrent->cancel = true;
    mCurrent.reset();
    mRunning = false;
}

void SqlFormatJob::Start(const QString& source, const SqlFormatterLogic::Options& options)
{
    Cancel();
    auto run = std::make_shared<Run>();
    mCurrent = run;
    mRunning = true;
    QThread* thread = QThread::create([this, run, source, options] {
        SqlFormatterLogic::Outcome outcome = SqlFormatterLogic::Reformat(source, options, &run->cancel);
        if (run->cancel)
            return;
        // Queued to this object: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, run, outcome] {
                // Catches a cancel or a newer Start that came after the worker's own check, when
                // this call was already queued.
                if (mCurrent != run)
                    return;
                mRunning = false;
                mCurrent.reset();
                emit Finished(outcome);
            },
            Qt::QueuedConnection);
    });
    // The QPointers turn null once deleteLater has destroyed their threads; dropping them keeps
    // the list from growing with each run.
    mThreads.removeAll(nullptr);
    mThreads.append(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}
