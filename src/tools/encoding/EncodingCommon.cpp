/*
 * Supplies the size-limit message, the piece boundaries and the code-point counts for text
 * conversions.
 */
#include "tools/encoding/EncodingCommon.h"
#include "common/Format.h"
#include "textutil/UnicodeUtil.h"

namespace EncodingLogic {

QString TooLargeMessage()
{
    return QStringLiteral("The result is too large to show (the limit is 100 MB).");
}

qsizetype ChunkEnd(QStringView text, qsizetype start)
{
    qsizetype end = start + ChunkChars;
    if (end >= text.size())
        return text.size();
    // With start 0 and a high surrogate at 1048575, end becomes 1048575 and the whole pair opens
    // the next piece.
    if (text[end - 1].isHighSurrogate())
        --end;
    return end;
}

QString CountsStatus(QStringView input, QStringView output)
{
    return Gearloft::FormatCount(UnicodeUtil::CodePointCount(input)) + QStringLiteral(" characters in, ")
           + Gearloft::FormatCount(UnicodeUtil::CodePointCount(output)) + QStringLiteral(" out.");
}

} // namespace EncodingLogic
