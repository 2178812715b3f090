#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Runs a python3 script that reads NUL-separated documents from standard
// input and prints one line for each; `lines` gets those lines, `errors`
// what the script wrote to standard error. Call inside
// ASSERT_NO_FATAL_FAILURE.
inline void RunPythonPerDocument(const QString& python, const QString& script, const QStringList& docs,
                                 QStringList* lines, QString* errors)
{
    QProcess p;
    p.start(python, {"-c", script});
    ASSERT_TRUE(p.waitForStarted());
    p.write(docs.join(QChar(0)).toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    *lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    *errors = QString::fromUtf8(p.readAllStandardError());
}
