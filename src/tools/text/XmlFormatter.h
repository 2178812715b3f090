#pragma once
// The XML engine: a lexical tokenizer, a well-formedness check (the
// tokenizer's own findings and tag nesting first, then the rest of XML 1.0
// with namespaces, see XmlWellFormed) and a pretty-printer / minifier. Bad
// input is reported through ErrorMessage and an empty result, never an
// exception. Every step is linear in the input.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <vector>

namespace XmlWellFormed {
class Checker;
}

struct XmlToken {
    enum Kinds : qint64 { TextRun = 0, StartTag = 1, EndTag = 2, EmptyTag = 3, Comment = 4, CData = 5, Pi = 6, Declaration = 7 };
    qint64 Kind = TextRun;
    QString Name;
    QStringList AttrList;
    QStringView Text; // kinds 0 and 4 to 7: the source slice (valid while the input lives)
    QStringView Source; // every kind: the whole construct as in the source
    qint64 Line = 1;
};

// The tokenizer as a stream: one token at a time, so that a run holds only
// the few tokens it looks at, never the whole document's.
class XmlScanner {
public:
    // Without attributes, tags get no AttrList (the checks read Source).
    explicit XmlScanner(QStringView text, bool attributes = true) : s(text), withAttributes(attributes) {}

    // The next token; false at the end and after a failure, which sets error.
    bool Next(XmlToken& t, QString& error);

private:
    QStringView s;
    bool withAttributes;
    qsizetype pos = 0;
    qint64 line = 1;
};

class XmlFormatter {
public:
    // Results larger than this (in UTF-16 units, 256 MB of memory) are refused:
    // deep nesting makes indentation grow with the square of the depth.
    static constexpr qsizetype MaxOutputUnits = qsizetype(128) * 1024 * 1024;

    virtual ~XmlFormatter() = default;
    virtual QString ErrorMessage() const { return mError; }
    virtual QString Format(const QString& text, const QString& indentUnit, bool minify, bool attributePerLine,
                           bool removeComments);

    // Polled every few hundred tokens while Format runs; once it is set,
    // Format stops and returns an empty string with no error, and
    // Cancelled() says so.
    void SetCancelFlag(const std::atomic_bool* flag) { mCancel = flag; }
    bool Cancelled() const { return mCancelled; }

    // Exposed for tests; the tool uses Format only.
    std::vector<XmlToken> Tokenize(QStringView text);
    bool Validate(const std::vector<XmlToken>& tokens);
    static QStringList NormalizeAttributes(QStringView rest);
    static QString CollapseSpace(QStringView text);
    static bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

private:
    friend class XmlScanner;
    class Nesting;

    // The first reason the text is not well-formed XML, or an empty string.
    // body is the text without a leading byte-order mark.
    QString Check(QStringView body);
    // Whether the run is cancelled: Stop reads the flag, Poll only every
    // few hundred calls.
    bool Poll();
    bool Stop();
    static qsizetype FindClose(QStringView chars, qsizetype start, QStringView delimiter);
    static qsizetype FindDoctypeEnd(QStringView chars, qsizetype start);
    static qsizetype FindTagEnd(QStringView chars, qsizetype start);
    QString TagText(const XmlToken& token, QStringView closing, qint64 depth, const QString& unit, bool ownLines) const;
    // What xml:space says on a start tag, or by its element's declared
    // default: 1 "preserve", 0 "default", -1 nothing.
    int SpaceOf(const XmlToken& token) const;
    static QString WithoutSubsetComments(QStringView doctype);

    QString mError;
    // The check of the document being formatted, kept for what its
    // declarations say about xml:space.
    std::shared_ptr<XmlWellFormed::Checker> mRules;
    const std::atomic_bool* mCancel = nullptr;
    bool mCancelled = false;
    int mPollCount = 0;
};

// The XML Formatter view's run, without widgets.
namespace XmlFormatterLogic {

struct Result {
    QString output;
    QString status;
    bool isError = false;
    bool isEmpty = false;
    bool cancelled = false; // the cancel flag stopped the run; nothing to show
};

// 0: two spaces, 2: a tab, anything else: four spaces.
QString IndentUnit(int index);
Result Reformat(const QString& text, int indentIndex, bool minify, bool attributePerLine, bool removeComments,
                const std::atomic_bool* cancel = nullptr);
QString Sample();
QString EmptyPrompt();

} // namespace XmlFormatterLogic
