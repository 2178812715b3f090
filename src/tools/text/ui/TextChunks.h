#pragma once
// A text held as pieces of shared strings that are never changed in place.
// An edit replaces the few pieces it touches: it costs what it puts in and a
// walk over the pieces, never a move of the rest of the text. A copy shares
// every piece, so a reader (a worker) holds an unchanging text for the price
// of the list, and makes the flat string itself.
//
// Small neighbours are merged, so the pieces stay few: two side by side
// always hold more than MergeUnits units together.
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class TextChunks {
public:
    static constexpr qsizetype MergeUnits = 4096;

    TextChunks() = default;
    // The whole string, shared.
    explicit TextChunks(const QString& whole);

    qsizetype size() const { return mSize; }
    bool isEmpty() const { return mSize == 0; }
    QChar at(qsizetype i) const;
    size_t Count() const { return mPieces.size(); }

    // Adds buffer[from, from + length) at the end, shared.
    void Append(const QString& buffer, qsizetype from, qsizetype length);
    void Append(const QString& whole) { Append(whole, 0, whole.size()); }
    void Append(const TextChunks& more);
    // Replaces [from, from + length) by put.
    void Replace(qsizetype from, qsizetype length, QStringView put);
    // [from, from + s.size()) is s.
    bool Equals(qsizetype from, QStringView s) const;
    // Appends [from, to) to out.
    void AppendTo(QString& out, qsizetype from, qsizetype to) const;
    QString Mid(qsizetype from, qsizetype to) const;
    // [from, to) as pieces of its own, shared.
    TextChunks Sub(qsizetype from, qsizetype to) const;
    // The whole text as one string (shared when one piece holds all of a
    // string).
    QString Flat() const;

private:
    struct Piece {
        QString buffer;
        qsizetype from = 0;
        qsizetype length = 0;
        QStringView View() const { return QStringView(buffer).mid(from, length); }
    };
    // The piece that holds offset i (the last one for the end).
    size_t Find(qsizetype i) const;
    qsizetype Start(size_t k) const { return k == 0 ? 0 : mEnds[k - 1]; }
    void Merge(size_t first, size_t last);
    void Recount(size_t from);

    std::vector<Piece> mPieces;
    std::vector<qsizetype> mEnds; // where each piece ends in the text
    qsizetype mSize = 0;
};

// The characters of a text as pieces, as the area holds them.
struct ExactText {
    TextChunks plain;

    qsizetype size() const { return plain.size(); }
    void Append(const ExactText& more);
    QString Flat() const;
};
