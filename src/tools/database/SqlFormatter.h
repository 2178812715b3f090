#pragma once
// SQL pretty-printer and minifier: a one-pass token layout, not a parser. It
// never rejects input; an unclosed comment or quote is reported by Warning().
//
// Tokenize, Merge and the layout run as one stream, so memory stays in
// proportion to the output even for very large scripts. Tokenize() and
// Merge() are also available on lists for callers that want the tokens.
#include "tools/database/SqlToken.h"

#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>

class SqlFormatter {
public:
    virtual ~SqlFormatter() = default;

    virtual QString Format(const QString& text, const QString& unit, qint64 caseMode);
    virtual QString Minify(const QString& text, qint64 caseMode);
    virtual qint64 StatementCount() const { return mStatements; }
    virtual QString Warning() const { return mWarning; }

    // The stages. Tokens point into text, which must outlive them.
    QList<SqlToken> Tokenize(QStringView text);
    QList<SqlToken> Merge(const QList<SqlToken>& tokens);

    // Work on large inputs can be stopped from another thread; a stopped run
    // returns an empty string and Cancelled() says so.
    void SetCancelFlag(const std::atomic_bool* flag) { mCancel = flag; }
    bool Cancelled() const { return mCancelled; }
    // Deep nesting can make the formatted text much longer than its input.
    // With a limit (in UTF-16 units, 0 = none) a run that would pass it stops
    // and returns an empty string; LimitReached() says so.
    void SetOutputLimit(qsizetype units) { mOutputLimit = units; }
    bool LimitReached() const { return mLimitReached; }

    static bool IsLetterCode(qint64 code) { return (code >= 65 && code <= 90) || (code >= 97 && code <= 122); }
    static bool IsSpace(QChar c)
    {
        const char16_t u = c.unicode();
        return u == 32 || u == 9 || u == 10 || u == 13;
    }

private:
    enum : qint64 { CtxSubquery = 0, CtxInline = 1, CtxTableDef = 2 };

    class Lexer;
    class Merger;

    void Load();
    bool Stopped();

    // Layout (Format).
    qint64 Base() const { return mCtx.isEmpty() ? 0 : mCtx.last().Base; }
    qint64 CtxKind() const { return mCtx.isEmpty() ? -1 : mCtx.last().Kind; }
    void PushContext(qint64 base, qint64 kind, const QString& clause);
    QString PopContext();
    void ClearContexts()
    {
        mCtx.clear();
        mCtxDepth = 0;
    }
    void BreakLine(qint64 depth);
    void Emit(QStringView text, bool spaced, bool keepCRs = false);
    void EmitToken(const SqlToken& tok, bool spaced);
    void CommitLine(QStringView line);
    bool IsClauseStart(const QString& word, const SqlToken* prev) const;
    static bool IsJoin(QStringView word);
    void PrintWord(const SqlToken& tok);
    void PrintOpenParen(const SqlToken& tok, const SqlToken* next);
    void PrintCloseParen();
    void PrintPlain(const SqlToken& tok);
    void TakePendingBreak();

    // Shared by Format and Minify.
    bool NeedSpace(const SqlToken* prev, const SqlToken& cur) const;
    bool SpaceByRule(const SqlToken* prev, const SqlToken& cur) const;
    bool IsUnaryPosition(const SqlToken* prev) const;
    QString ApplyCase(const SqlToken& tok) const;

    QSet<QString> mKeywords;
    QSet<QString> mFunctions;
    QSet<QString> mPhrases;
    QSet<QString> mPhraseStarts;
    bool mLoaded = false;

    QString mUnit;
    qint64 mCase = 0;
    QString mWarning;
    qint64 mStatements = 0;

    QString mOut;
    qsizetype mOutLines = 0;
    qsizetype mEmptyLinesPending = 0;
    QString mCur;
    bool mAtLineStart = true;
    qint64 mLineIndent = 0;
    // The open bracket contexts, run-length coded: deep nesting of alike
    // brackets on one line ("((((1))))") costs one entry, not one per level.
    struct Context {
        qint64 Base = 0;
        qint64 Kind = 0;
        QString Clause; // the clause word before the bracket, restored after it
        qint64 Count = 1;
    };
    QList<Context> mCtx;
    qsizetype mCtxDepth = 0;
    QList<qint64> mCaseIndents;
    QString mClause;
    bool mPendingBreak = false;
    qsizetype mPendingLevel = 0;
    bool mBetween = false;
    bool mForceBreak = false;
    bool mTopNumber = false;
    bool mPrevUnary = false;
    SqlToken mPrevStore;
    const SqlToken* mPrev = nullptr;

    const std::atomic_bool* mCancel = nullptr;
    bool mCancelled = false;
    qsizetype mOutputLimit = 0;
    bool mLimitReached = false;
};
