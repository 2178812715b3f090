#pragma once
// One token of the SQL Formatter: a slice of the source text with its kind
// and, after merging, its vocabulary flags.
#include <QString>
#include <QStringView>

struct SqlToken {
    enum : qint64 {
        KindWord = 0,
        KindString = 1,
        KindQuotedName = 2,
        KindNumber = 3,
        KindOperator = 4,
        KindOpenParen = 5,
        KindCloseParen = 6,
        KindComma = 7,
        KindSemicolon = 8,
        KindDot = 9,
        KindLineComment = 10,
        KindBlockComment = 11,
        KindParameter = 12,
    };

    qint64 Kind = KindWord;
    // The token's characters in the source text. The view points into the
    // text handed to the formatter, which must outlive the token.
    QStringView Source;
    // Only a merged phrase owns its text (its words joined by single spaces).
    QString Phrase;
    QString Upper;
    bool IsKeyword = false;
    bool IsFunction = false;
    bool SpaceBefore = false;
    // A line break stood between the previous token and this one.
    bool LineBreakBefore = false;

    QStringView Text() const { return Phrase.isNull() ? Source : QStringView(Phrase); }
};
