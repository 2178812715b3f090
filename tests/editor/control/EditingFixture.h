#pragma once
// Shared set-up for the editing tests: an editor in an offscreen window
// with an undo manager, a hand-driven tick clock, and a keystroke-script
// runner ("S-Left C-Home 'abc' BS" ...).
#include "common/Ticks.h"
#include "editor/control/Editor.h"
#include "editor/text/UndoManager.h"
#include "../core/HighlightWait.h"
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace EditingTest {

// A tick clock driven by hand; with advance, every read moves it one tick
// on (so that each command gets its own undo group identifier).
class Clock {
public:
    explicit Clock(bool advance = false)
    {
        Ticks::SetClock([this, advance] { return advance ? now++ : now; });
    }
    ~Clock() { Ticks::SetClock({}); }
    qint64 now = 100000;
};

inline std::unique_ptr<SyntaxArea::Editor> MakeEditor(const QString& text = QString(), int width = 600,
                                                      int height = 400)
{
    auto e = std::make_unique<SyntaxArea::Editor>();
    e->resize(width, height);
    e->SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    e->show();
    QGuiApplication::processEvents();
    // Let the background pass parse the lines, then paint as a shown
    // editor would.
    ChangeAndWaitForHighlighting(*e, [&] { e->SetText(text); });
    e->viewport()->repaint();
    return e;
}

// Text with CR shown as "\r" for readable failures.
inline QString Visible(QString s)
{
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return s;
}

// Runs a script of space-separated tokens: 'text' types text (no spaces
// inside; use _ for a space), otherwise [mods-]Key with mods from
// S (Shift), C (Control), A (Alt).
inline void RunKeys(QWidget* w, const QString& script)
{
    static const QHash<QString, Qt::Key> keys = {
        {QStringLiteral("Left"), Qt::Key_Left},       {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Up"), Qt::Key_Up},           {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Home"), Qt::Key_Home},       {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("PgUp"), Qt::Key_PageUp},     {QStringLiteral("PgDn"), Qt::Key_PageDown},
        {QStringLiteral("BS"), Qt::Key_Backspace},    {QStringLiteral("Del"), Qt::Key_Delete},
        {QStringLiteral("Ret"), Qt::Key_Return},      {QStringLiteral("Tab"), Qt::Key_Tab},
        {QStringLiteral("BTab"), Qt::Key_Backtab},    {QStringLiteral("Esc"), Qt::Key_Escape},
        {QStringLiteral("Space"), Qt::Key_Space},     {QStringLiteral("Z"), Qt::Key_Z},
        {QStringLiteral("Y"), Qt::Key_Y},             {QStringLiteral("C"), Qt::Key_C},
        {QStringLiteral("X"), Qt::Key_X},             {QStringLiteral("V"), Qt::Key_V},
        {QStringLiteral("A"), Qt::Key_A},
    };
    const QStringList tokens = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        if (token.startsWith(QLatin1Char('\''))) {
            QString text = token.mid(1, token.size() - 2);
            text.replace(QLatin1Char('_'), QLatin1Char(' '));
            for (QChar c : text) {
                if (c == QLatin1Char(' '))
                    QTest::keyClick(w, Qt::Key_Space, Qt::NoModifier);
                else
                    QTest::keyClick(w, c.toLatin1());
            }
            continue;
        }
        Qt::KeyboardModifiers mods;
        QString name = token;
        const qsizetype dash = token.indexOf(QLatin1Char('-'));
        if (dash > 0) {
            for (QChar m : token.left(dash)) {
                if (m == QLatin1Char('S'))
                    mods |= Qt::ShiftModifier;
                else if (m == QLatin1Char('C'))
                    mods |= Qt::ControlModifier;
                else if (m == QLatin1Char('A'))
                    mods |= Qt::AltModifier;
            }
            name = token.mid(dash + 1);
        }
        if (!keys.contains(name)) {
            ADD_FAILURE() << "unknown key in script: " << name.toStdString();
            continue;
        }
        QTest::keyClick(w, keys.value(name), mods);
    }
}

// The line-break forms a text can be written in, the same text in one of
// them, and an offset of the LF form as the offset of the same place there.
inline const char* const kBreakForms[] = {"\n", "\r", "\r\n"};

inline QString InForm(const QString& lfText, const QString& lineBreak)
{
    return QString(lfText).replace(QLatin1Char('\n'), lineBreak);
}

inline qint64 FormOffset(const QString& text, qint64 lfAt)
{
    qint64 at = 0;
    for (qint64 n = 0; n < lfAt && at < text.size(); ++n)
        at += text.mid(at, 2) == QStringLiteral("\r\n") ? 2 : 1;
    return at;
}

} // namespace EditingTest
