/*
 * Parses, orders and prints three-part version numbers. Text is split at the dots and each part is
 * checked before the setters store it, so malformed text ends in an exception, while negative
 * numbers passed directly are clamped by the setters. Comparing with text and assigning from text
 * both build a temporary version first, so they accept the same forms as the text constructor.
 */
#include "editor/syntax/SemanticVersion.h"

#include "common/Exceptions.h"

#include <QStringList>

namespace SyntaxArea {

using Gearloft::InvalidArgumentException;

namespace {
const char* const FormMessage = "The string should be in the form: \"MAJOR.MINOR.PATCH\"";

// Plain decimal digits with an optional sign; 64-bit range.
bool ParseComponent(const QString& part, qint64& out)
{
    if (part.isEmpty())
        return false;
    // A sign passes only in first place: "+5" gives 5 and "5-" is refused here. A lone "-" gets
    // through the loop but fails in toLongLong, as does a number beyond 64 bits.
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return false;
    }
    bool ok = false;
    out = part.toLongLong(&ok);
    return ok;
}
} // namespace

SemanticVersion::SemanticVersion(qint64 major, qint64 minor, qint64 patch)
{
    SetMajor(major);
    SetMinor(minor);
    SetPatch(patch);
}

SemanticVersion::SemanticVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        throw InvalidArgumentException(QString::fromLatin1(FormMessage));
    qint64 values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!ParseComponent(parts[i], values[i]))
            throw InvalidArgumentException(QString::fromLatin1(FormMessage));
        // Tested before the setters, which would quietly turn "-1" into 0.
        if (values[i] < 0)
            throw InvalidArgumentException(QStringLiteral("Components must be >= 0"));
    }
    SetMajor(values[0]);
    SetMinor(values[1]);
    SetPatch(values[2]);
}

qint64 SemanticVersion::Compare(const SemanticVersion* other) const
{
    if (!other)
        return 1;
    if (other == this)
        return 0;
    // The first component that differs decides, by number: 1.10.0 is above 1.9.9 because 10 > 9.
    if (mMajor != other->mMajor)
        return mMajor > other->mMajor ? 1 : -1;
    if (mMinor != other->mMinor)
        return mMinor > other->mMinor ? 1 : -1;
    if (mPatch != other->mPatch)
        return mPatch > other->mPatch ? 1 : -1;
    return 0;
}

qint64 SemanticVersion::Compare(const QString& text) const
{
    const SemanticVersion other(text);
    return Compare(&other);
}

void SemanticVersion::Assign(const QString& text)
{
    // The temporary is complete before the first setter runs, so text that fails leaves the old
    // components untouched.
    try {
        const SemanticVersion v(text);
        SetMajor(v.Major());
        SetMinor(v.Minor());
        SetPatch(v.Patch());
    } catch (...) {
        throw InvalidArgumentException(QStringLiteral("The passed string is not in the format: \"MAJOR.MINOR.PATCH\""));
    }
}

QString SemanticVersion::ToString() const
{
    return QString::number(mMajor) + QLatin1Char('.') + QString::number(mMinor) + QLatin1Char('.')
        + QString::number(mPatch);
}

QString SemanticVersion::ToJSON() const
{
    return QLatin1Char('"') + ToString() + QLatin1Char('"');
}

} // namespace SyntaxArea
