#pragma once
// The error of the JSON reader: its message and where the fault lies.
#include "common/Exceptions.h"

class JSONParseException : public Gearloft::RuntimeException {
public:
    JSONParseException() = default;
    JSONParseException(QString message, qint64 line, qint64 column, qint64 offset)
        : RuntimeException(std::move(message)), mLine(line), mColumn(column), mOffset(offset) {}

    QString ClassName() const override { return QStringLiteral("JSONParseException"); }

    // Line from 1 (only LF ends a line); column from 1 in characters (code
    // points) since the line start, a leading byte-order mark not counted;
    // byte offset in the parsed UTF-8 (a byte-order mark counts).
    qint64 Line() const { return mLine; }
    qint64 Column() const { return mColumn; }
    qint64 Offset() const { return mOffset; }

    // Code points in the first Offset bytes of source; 0 for a negative
    // Offset. A character cut by the offset does not count, so the caret
    // stands under it.
    qint64 CharOffset(const QString& source) const;
    // Up to 50 characters on either side of the fault on one line, then LF
    // and a caret line under the fault.
    QString Context(const QString& source) const;
    // "Line L, column C: message".
    QString Description() const;

private:
    qint64 mLine = 0;
    qint64 mColumn = 0;
    qint64 mOffset = -1;
};
