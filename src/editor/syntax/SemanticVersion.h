#pragma once
// MAJOR.MINOR.PATCH version numbers.
#include <QString>
#include <memory>

namespace SyntaxArea {

class SemanticVersion {
public:
    // Negative components become 0.
    SemanticVersion(qint64 major, qint64 minor, qint64 patch);
    // Throws Gearloft::InvalidArgumentException for text that is not three
    // non-negative integer components.
    explicit SemanticVersion(const QString& text);

    qint64 Major() const { return mMajor; }
    qint64 Minor() const { return mMinor; }
    qint64 Patch() const { return mPatch; }
    void SetMajor(qint64 v) { mMajor = v < 0 ? 0 : v; }
    void SetMinor(qint64 v) { mMinor = v < 0 ? 0 : v; }
    void SetPatch(qint64 v) { mPatch = v < 0 ? 0 : v; }

    // -1, 0 or 1; every version is greater than no version (null).
    qint64 Compare(const SemanticVersion* other) const;
    qint64 Compare(const SemanticVersion& other) const { return Compare(&other); }
    // Builds a version from the text first (its own exception on bad text).
    qint64 Compare(const QString& text) const;
    // Takes the components of the text; any failure throws
    // "The passed string is not in the format: "MAJOR.MINOR.PATCH"".
    void Assign(const QString& text);

    QString ToString() const;
    QString ToJSON() const;

    bool operator==(const SemanticVersion& o) const { return Compare(o) == 0; }
    bool operator!=(const SemanticVersion& o) const { return Compare(o) != 0; }
    bool operator<(const SemanticVersion& o) const { return Compare(o) < 0; }
    bool operator>(const SemanticVersion& o) const { return Compare(o) > 0; }
    bool operator<=(const SemanticVersion& o) const { return Compare(o) <= 0; }
    bool operator>=(const SemanticVersion& o) const { return Compare(o) >= 0; }

private:
    qint64 mMajor = 0;
    qint64 mMinor = 0;
    qint64 mPatch = 0;
};

using SemanticVersionPtr = std::shared_ptr<SemanticVersion>;

} // namespace SyntaxArea
