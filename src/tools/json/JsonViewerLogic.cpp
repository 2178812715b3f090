/*
 * Computes texts, paths and search results for the viewer as free functions that keep no state
 * between calls. A search runs from CollectMatches through Collector, which walks the node data
 * and asks Matcher about each key and scalar. Its results are trails, child indices joined by "/",
 * and TrailSteps turns them back into numbers for NodeAtTrail, PathForTrail and
 * JsonTreeRows::Reveal. ChildPath and RowLabel are shared with the row list, so a path found by
 * search reads the same as the one in a row.
 */
#include "tools/json/JsonViewerLogic.h"

#include "common/Format.h"
#include "tools/json/JSONParser.h"
#include "tools/json/JsonAccess.h"
#include "tools/json/JsonUtf8.h"
#include "textutil/UnicodeUtil.h"

#include <vector>

using JsonDetail::MemberData;
using JsonDetail::NodeData;

namespace {

// Case-insensitive substring test over UTF-8 text, folding each code point
// on the fly with the same one-to-one lower-casing as the needle got;
// Knuth-Morris-Pratt keeps it linear in the text.
class Matcher {
public:
    explicit Matcher(const QString& needle)
    {
        const QList<uint> ucs = needle.toUcs4();
        for (uint cp : ucs)
            mNeedle.push_back(UnicodeUtil::SimpleLower(char32_t(cp)));
        // mFail[i] is the length of the longest proper prefix of the needle that also ends at i.
        // For "abab" the values are 0, 0, 1, 2.
        mFail.assign(mNeedle.size(), 0);
        size_t k = 0;
        for (size_t i = 1; i < mNeedle.size(); ++i) {
            while (k > 0 && mNeedle[i] != mNeedle[k])
                k = mFail[k - 1];
            if (mNeedle[i] == mNeedle[k])
                ++k;
            mFail[i] = k;
        }
    }

    size_t Length() const { return mNeedle.size(); }

    bool In(const char* p, qint64 n) const
    {
        // The loop below reads mNeedle[k] without a test, so an empty needle has to leave here.
        if (mNeedle.empty())
            return false;
        size_t k = 0;
        qint64 i = 0;
        while (i < n) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            char32_t cp;
            if (b < 0x80) {
                cp = UnicodeUtil::SimpleLower(b);
                ++i;
            } else {
                // DecodeLenient moves i on by at least one byte, also for malformed input, so the
                // loop ends.
                cp = UnicodeUtil::SimpleLower(JsonUtf8::DecodeLenient(p, n, i));
            }
            // Falls back in the needle without going back in the text. For "aab" in "aaab", the
            // third "a" does not fit the "b" at k = 2; k drops to 1, the "a" fits there, and the
            // next "b" completes the match.
            while (k > 0 && cp != mNeedle[k])
                k = mFail[k - 1];
            if (cp == mNeedle[k] && ++k == mNeedle.size())
                return true;
        }
        return false;
    }

private:
    std::vector<char32_t> mNeedle;
    std::vector<size_t> mFail;
};

class Collector {
public:
    Collector(const Matcher& m, QStringList& out) : mMatcher(m), mOut(out) {}

    // Recursion is bounded by the reader's nesting limit.
    void Walk(const NodeData& n, const char* key, qint64 keyLen)
    {
        if (mOut.size() >= JsonViewerLogic::MaxMatches)
            return;
        // For a scalar, size is the byte length of its raw text; for a container it is the number
        // of children, as in the loop below. A node whose key and value both match is listed once.
        const bool hit = mMatcher.In(key, keyLen) || (!n.IsContainer() && mMatcher.In(n.Raw(), n.size));
        if (hit)
            mOut.append(Trail());
        if (!n.IsContainer())
            return;
        const MemberData* m = n.Members();
        for (qint64 i = 0; i < n.size; ++i) {
            mSteps.push_back(i);
            if (n.kind == JSONNode::Object)
                Walk(m[i].value, m[i].key, m[i].keyLen);
            else
                Walk(m[i].value, nullptr, 0);
            // Undone before the limit is tested, so mSteps matches the current node again on an
            // early return too.
            mSteps.pop_back();
            if (mOut.size() >= JsonViewerLogic::MaxMatches)
                return;
        }
    }

private:
    // The root has no steps, so its trail is an empty string, which TrailSteps reads back as no
    // steps.
    QString Trail() const
    {
        QString t;
        for (size_t k = 0; k < mSteps.size(); ++k) {
            if (k)
                t += QLatin1Char('/');
            t += QString::number(mSteps[k]);
        }
        return t;
    }

    const Matcher& mMatcher;
    QStringList& mOut;
    std::vector<qint64> mSteps;
};

} // namespace

namespace JsonViewerLogic {

QString RootLabel() { return QStringLiteral("(root)"); }
QString RootPath() { return QStringLiteral("$"); }
QString EmptyPrompt() { return QStringLiteral("Open a file or paste some JSON."); }

LoadResult Load(const QString& text)
{
    LoadResult r;
    // Leaves before the parser runs, so blank text gives the prompt without the error flag.
    if (text.trimmed().isEmpty()) {
        r.status = EmptyPrompt();
        return r;
    }
    try {
        JSONParser parser;
        r.root = parser.Parse(text);
    } catch (const JSONParseException& e) {
        // The exception prevents the assignment to r.root, which stays as constructed. Other
        // exception types pass through to the caller.
        r.status = e.Description();
        r.isError = true;
        return r;
    }
    r.status = SelectionStatus(RootPath(), r.root.KindName());
    return r;
}

// The size is tested before at(0), so empty text is simply false. Digits of other scripts do not
// count.
bool IsDigitChar(const QString& character)
{
    return character.size() == 1 && character.at(0).unicode() >= '0' && character.at(0).unicode() <= '9';
}

bool IsIdentifierLike(const QString& key)
{
    if (key.isEmpty())
        return false;
    // Works on code points, so a letter stored as a surrogate pair is judged as a whole.
    const QList<uint> cps = key.toUcs4();
    if (cps.front() >= '0' && cps.front() <= '9')
        return false;
    for (uint cp : cps) {
        if (cp == '_' || (cp >= '0' && cp <= '9'))
            continue;
        // Equal mappings mean the character has no case. Spaces and hyphens fail this way, and so
        // do letters of scripts without case, such as Han; their keys get the bracket form.
        if (UnicodeUtil::SimpleLower(char32_t(cp)) == UnicodeUtil::SimpleUpper(char32_t(cp)))
            return false;
    }
    return true;
}

// Adds one step to a finished parent path: "$" with index 0 gives "$[0]", and then the key
// "players" gives "$[0].players". The key is ignored for an index, so callers pass an empty one.
QString ChildPath(const QString& parentPath, const QString& key, bool isIndex, qint64 index)
{
    if (isIndex)
        return parentPath + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    if (IsIdentifierLike(key))
        return parentPath + QLatin1Char('.') + key;
    return parentPath + QStringLiteral("[\"") + key + QStringLiteral("\"]");
}

QString RowLabel(const QString& key, bool isIndex, qint64 index)
{
    return isIndex ? QLatin1Char('[') + QString::number(index) + QLatin1Char(']') : key;
}

// Leaves out the summary row: for 12,345 children this is 5,000, while JsonTreeRows adds 5,001
// rows.
qint64 ChildRowCount(const JSONNode& node) { return std::min(node.Count(), MaxChildRows); }

QString MoreNotShownText(qint64 count)
{
    // Agrees with the test in JsonTreeRows::ChildRows: at exactly 5,000 children nothing is
    // hidden.
    if (count <= MaxChildRows)
        return QString();
    return QString(QChar(0x2026)) + QLatin1Char(' ') + Gearloft::FormatCount(count - MaxChildRows)
        + QStringLiteral(" more not shown");
}

QString SelectionStatus(const QString& path, const QString& kindName)
{
    return path + QStringLiteral("   (") + kindName + QLatin1Char(')');
}

QString ExpandAllStoppedStatus()
{
    return QStringLiteral("Stopped expanding at ") + Gearloft::FormatCount(ExpandAllRowLimit) + QStringLiteral(" rows.");
}

std::optional<quint32> ValueColour(JSONNode::Kinds kind)
{
    switch (kind) {
    case JSONNode::String: return 0x2EA043;    // 46, 160, 67
    case JSONNode::Number: return 0x2D7DD2;    // 45, 125, 210
    case JSONNode::Boolean: return 0xD66E14;   // 214, 110, 20
    case JSONNode::Null: return 0x808080;
    default: return std::nullopt;
    }
}

// Trimmed first, so blanks around the text neither have to match nor count towards the minimum
// length.
QString Needle(const QString& findText) { return UnicodeUtil::SimpleLower(findText.trimmed()); }

QStringList CollectMatches(const JSONNode& root, const QString& findText)
{
    QStringList out;
    const QString needle = Needle(findText);
    // Counts code points, not UTF-16 units, so a single character stored as a surrogate pair is
    // still too short.
    if (root.IsNil() || needle.toUcs4().size() < MinNeedleLength)
        return out;
    const Matcher matcher(needle);
    Collector collector(matcher, out);
    collector.Walk(JsonDetail::Access::Of(root), nullptr, 0);
    return out;
}

QList<qint64> TrailSteps(const QString& trail)
{
    QList<qint64> steps;
    const QStringList parts = trail.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        bool ok = false;
        const qint64 v = p.toLongLong(&ok);
        // A step that is not a number stays in the list as -1, so "2/x" gives 2, -1. Dropping it
        // would make the trail lead to the parent; the functions that follow trails treat a
        // negative step as not found.
        steps.append(ok ? v : -1);
    }
    return steps;
}

JSONNode NodeAtTrail(const JSONNode& root, const QString& trail)
{
    if (root.IsNil())
        return JSONNode();
    JSONNode node = root;
    for (qint64 step : TrailSteps(trail)) {
        if (step < 0 || step >= node.Count())
            return JSONNode();
        node = node.ChildAt(step);
    }
    return node;
}

// The same walk as NodeAtTrail, collecting the path. On the Sample text the trail "0/0/1/0" gives
// "$[0].players[1].Name".
QString PathForTrail(const JSONNode& root, const QString& trail)
{
    if (root.IsNil())
        return QString();
    JSONNode node = root;
    QString path = RootPath();
    for (qint64 step : TrailSteps(trail)) {
        if (step < 0 || step >= node.Count())
            return QString();
        const bool isIndex = node.Kind() != JSONNode::Object;
        // The key belongs to the parent, so it is read before node is replaced by the child.
        path = ChildPath(path, isIndex ? QString() : node.ChildKeyAt(step), isIndex, step);
        node = node.ChildAt(step);
    }
    return path;
}

// The index counts from 0 and is shown from 1. Collecting stops at MaxMatches, so the total may be
// larger than the count; the "+" says so, even when there are exactly 1,000.
QString MatchStatus(qint64 index, qint64 count, const QString& path)
{
    return QStringLiteral("Match ") + Gearloft::FormatCount(index + 1) + QStringLiteral(" of ")
        + Gearloft::FormatCount(count) + (count >= MaxMatches ? QStringLiteral("+") : QString())
        + QStringLiteral("   ") + path;
}

QString NoMatchesStatus() { return QStringLiteral("No matches."); }

QString CopyValueText(const JSONNode& node)
{
    if (node.IsContainer())
        return node.ToJSON(QStringLiteral("    "), false);
    return node.DecodedString();
}

QString Sample()
{
    // The pieces join into one text, and only those ending in a line break start a new line, so
    // each team stays on one line.
    return QStringLiteral(
        "[\n"
        "  {\"players\": [{\"Name\": \"Eddie\", \"position\": \"1B\"}, {\"Name\": \"Bobby\", \"position\": \"2B\"}],"
        " \"Team\": \"Orioles\"},\n"
        "  {\"players\": [{\"Name\": \"Albert\", \"position\": \"1B\"}, {\"Name\": \"Kolten\", \"position\": \"2B\"}],"
        " \"Team\": \"Cardinals\"},\n"
        "  {\"players\": [{\"Name\": \"Carlos\", \"position\": \"1B\"}, {\"Name\": \"Roberto\", \"position\": \"2B\"}],"
        " \"Team\": \"Blue Jays\"}\n"
        "]");
}

} // namespace JsonViewerLogic
