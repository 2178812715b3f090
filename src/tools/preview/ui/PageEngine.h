#pragma once
// The web engine the previews draw with, before it starts: its switches, and
// whether it can start at all. The engine reads its switches once, when it
// starts, and some failures at its start end the whole process (Chromium
// ends it when, as root, its sandbox is on); so the start is tried first in
// a process of its own, and a preview whose engine cannot start says so.
//
// Nothing here waits for that check: it runs in a process group of its own
// while the window goes on, and its verdict comes as an event. The check
// and every engine process it started end when the program ends, however
// it ends (see the check program for the part it takes itself).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace PageEngine {

// Adds the switches the program's engine needs where the engine reads them;
// once, before the engine starts. Never to the environment the programs
// started from here get.
void SetSwitches();

// Sets the switches and starts the check, once a process, from the UI
// thread (a check dies with the thread that started it, so never from a
// passing one). Its verdict comes later, as Events()'s Decided.
void StartCheck();

enum class Verdict { Unknown, Starts, CannotStart };

// The verdict as the UI thread has heard it: Unknown until Decided was sent.
Verdict CurrentVerdict();

// Why the engine cannot start here, in words (empty unless CannotStart).
QString Problem();

// Words for the time the check runs: the engine has not started yet.
QString WaitingWords();

// Sends Decided once, on the UI thread, when the check's verdict is known.
class CheckEvents : public QObject {
    Q_OBJECT
signals:
    void Decided();
};
CheckEvents* Events();

// Ends the check and every process of its group now (the program quits);
// safe to call more than once, and where no check ran.
void EndCheck();

// What the check wrote, kept as it comes and bounded however much it writes:
// the lines that say what failed (those the check program tags, the
// engine's fatal lines, its errors), and the last line.
class CheckOutput {
public:
    void Feed(const char* data, qsizetype size);
    // The last line, where it did not end with a line break.
    void Finish();
    // What failed, in words of a bounded length: what the check said of it,
    // else the engine's fatal lines, else its errors, else the last line.
    QString Reason() const;

private:
    static void Keep(QStringList& lines, const QString& line);
    static QString Bounded(const QStringList& lines);
    void Take(QByteArray line);

    QByteArray mPartial;
    bool mSkipping = false;
    QStringList mFailures;
    QStringList mFatal;
    QStringList mErrors;
    QString mLast;
};

// The check program run.
QString CheckProgramPath();

} // namespace PageEngine
