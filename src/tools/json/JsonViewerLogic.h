#pragma once
// What the JSON Viewer computes, without its widgets: row texts, paths,
// match collection over the node tree, match trails and copy texts.
#include "tools/json/JSONNode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace JsonViewerLogic {

constexpr qint64 MaxChildRows = 5000;        // child rows one expansion adds
constexpr qint64 ExpandAllRowLimit = 20000;  // Expand All stops at this many rows
constexpr qint64 MaxMatches = 1000;
constexpr qint64 MinNeedleLength = 2;

QString RootLabel();   // "(root)"
QString RootPath();    // "$"

struct LoadResult {
    JSONNode root;     // nil when blank or invalid
    QString status;
    bool isError = false;
};
// Blank text: the prompt; invalid JSON (always strict): the error's
// description as an error; otherwise the root and the root row's status.
LoadResult Load(const QString& text);

bool IsDigitChar(const QString& character);
// Not empty, not starting with an ASCII digit, and only "_", ASCII digits and
// letters (code points whose simple lower and upper case differ).
bool IsIdentifierLike(const QString& key);
// parent + "[i]", ".key" or "[\"key\"]"; the key is used as written.
QString ChildPath(const QString& parentPath, const QString& key, bool isIndex, qint64 index);
// The "Key" cell: the key as written, or "[i]" for an array element.
QString RowLabel(const QString& key, bool isIndex, qint64 index);
// Rows one expansion adds for a node: min(Count, 5,000).
qint64 ChildRowCount(const JSONNode& node);
// "… 7,345 more not shown" for a container of `count` children; empty when
// all children get rows.
QString MoreNotShownText(qint64 count);
// "path   (kind)".
QString SelectionStatus(const QString& path, const QString& kindName);
QString ExpandAllStoppedStatus();
// Colour (0xRRGGBB) of a value cell by kind; none for objects and arrays.
std::optional<quint32> ValueColour(JSONNode::Kinds kind);

// The find text trimmed and lower-cased one code point to one (the simple
// mappings, as the document is folded); searches need MinNeedleLength code
// points.
QString Needle(const QString& findText);
// Trails ("2/0/1") of the nodes whose key or scalar text (as written)
// contains the needle, ignoring case, in document order, at most
// MaxMatches. Empty for a needle shorter than MinNeedleLength or a nil root.
// Linear in the document; texts are folded on the fly, not copied.
QStringList CollectMatches(const JSONNode& root, const QString& findText);
// Child indices of a trail; empty steps are skipped.
QList<qint64> TrailSteps(const QString& trail);
// The node a trail leads to, or nil when a step is out of range.
JSONNode NodeAtTrail(const JSONNode& root, const QString& trail);
// The path ("$[0].players[1].Name") of the node a trail leads to; empty
// when the trail does not lead to a node.
QString PathForTrail(const JSONNode& root, const QString& trail);
// "Match 1 of 3   path", "+" after the count at 1,000 matches or more.
QString MatchStatus(qint64 index, qint64 count, const QString& path);
QString NoMatchesStatus();

// Copy Value: containers pretty-printed with four spaces, scalars decoded.
QString CopyValueText(const JSONNode& node);

QString EmptyPrompt();
QString Sample();

} // namespace JsonViewerLogic
