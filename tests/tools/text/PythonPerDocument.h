#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Runs a python3 script that reads NUL-separated documents from standard
// input and prints one line for each; `lines` gets those lines, `errors`
// what the script wrote to standard error. Call inside
// ASSERT_NO_FATAL_FAILURE. No limit of its own: python3 may take long to
// start on a busy machine, and ctest's time-out ends a run that hangs.
inline void RunPythonPerDocument(const QString& python, const QString& script, const QStringList& docs,
                                 QStringList* lines, QString* errors)
{
    QProcess p;
    p.start(python, {"-c", script});
    ASSERT_TRUE(p.waitForStarted(-1)) << p.errorString().toStdString();
    p.write(docs.join(QChar(0)).toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(-1)) << p.errorString().toStdString();
    *lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    *errors = QString::fromUtf8(p.readAllStandardError());
}
