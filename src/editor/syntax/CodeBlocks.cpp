// Code blocks and the line-continuation marker.
#include "editor/syntax/HighlightDefinition.h"

#include "editor/syntax/SyntaxUtil.h"

namespace SyntaxArea {

using Gearloft::InvalidArgumentException;
using TomlCodec::TCDictionary;
using TomlCodec::TCValue;

namespace {
// Compiles a pattern and passes it through RequireValid under the name in `what`, so an error can
// say which rule is at fault. The result is shared rather than copied: a block's start rule is
// held by both its opening and its closing entry, and both refer to the same object.
RegExPtr NewRule(const QString& pattern, const QString& what)
{
    auto rx = std::make_shared<QRegularExpression>(MakeRegex(pattern, false, false));
    RequireValid(*rx, what);
    rx->optimize();
    return rx;
}

// A missing key yields an empty string, so for the state keys leaving the key out and giving it an
// empty value come to the same thing.
QString TextOr(const TCDictionary& table, const char* key)
{
    const TCValue* v = table.Find(QString::fromLatin1(key));
    return v ? v->ToText() : QString();
}
} // namespace

void HighlightDefinition::ParseTOMLBlock(const QString& name, const TCDictionary* table)
{
    if (!table)
        throw Gearloft::NilObjectException(QStringLiteral("The `") + name + QStringLiteral("` block has no table."));
    // All three required keys are checked before anything is stored, so a block lacking one of
    // them adds no opening or closing rule.
    for (const char* key : {"start", "end", "indent"})
        if (!table->HasKey(QString::fromLatin1(key)))
            throw InvalidArgumentException(QStringLiteral("The `") + name + QStringLiteral("` block is missing the `")
                                           + QString::fromLatin1(key) + QStringLiteral("` key."));
    const qint64 indent = table->Value(QStringLiteral("indent")).ToInteger();

    const RegExPtr start = NewRule(table->Value(QStringLiteral("start")).ToText(),
                                   QStringLiteral("the start of the `") + name + QStringLiteral("` block"));
    const QString startState = TextOr(*table, "startState");
    const QString startCondition = TextOr(*table, "startCondition");
    // ChangeState is set only for a non-empty startState; without one, a match leaves the caller's
    // state as it was.
    BlockStartDefinition opening{start, BlockStartData{indent, BlockState{!startState.isEmpty(), startState}}, name};
    // Conditions are case-folded here and again at lookup, and the two must stay alike or the
    // rules are not found. Blocks sharing a condition are tried in the order they were added.
    mBlockStartDef[startCondition.toCaseFolded()].push_back(std::move(opening));

    const RegExPtr end = NewRule(table->Value(QStringLiteral("end")).ToText(),
                                 QStringLiteral("the end of the `") + name + QStringLiteral("` block"));
    const QString endState = TextOr(*table, "endState");
    const QString endCondition = TextOr(*table, "endCondition");
    // The closing entry keeps the start rule beside its own, which lets IsBlockEnd tell the caller
    // which opening it belongs to.
    BlockEndDefinition closing{end, BlockEndData{start, BlockState{!endState.isEmpty(), endState}}, name};
    mBlockEndDef[endCondition.toCaseFolded()].push_back(std::move(closing));
}

void HighlightDefinition::ParseLineContinuationMarkerTable(const TCDictionary* document)
{
    if (!document)
        throw Gearloft::NilObjectException(QStringLiteral("No definition document."));
    // The value is dereferenced unchecked, so the caller must already know that the key holds a
    // table; LoadDocument tests this before calling.
    const TCDictionary& table = *document->Value(QStringLiteral("lineContinuationMarker")).AsTable();
    const TCValue* regex = table.Find(QStringLiteral("regex"));
    if (!regex)
        throw InvalidArgumentException(QStringLiteral("The `lineContinuation` table is missing the required `regex` key."));
    const RegExPtr marker = NewRule(regex->ToText(), QStringLiteral("the line-continuation marker"));
    const TCValue* indent = table.Find(QStringLiteral("indent"));
    if (!indent)
        throw InvalidArgumentException(
            QStringLiteral("The `lineContinuation` table is missing the required `indent` key."));
    // A definition is loaded once; the first marker stays.
    if (!mLineContinuationDef)
        mLineContinuationDef = std::make_pair(marker, indent->ToInteger());
}

// Returns the indent of the first matching rule filed under `condition`, or 0 when none matches.
// `rule` is written only on a match, while `state` is set on every path.
qint64 HighlightDefinition::IsBlockStart(const QString& text, const QString& condition, QString& state, RegExPtr& rule)
{
    state = condition;
    auto it = mBlockStartDef.constFind(condition.toCaseFolded());
    if (it == mBlockStartDef.constEnd())
        return 0;
    for (const BlockStartDefinition& def : *it) {
        if (def.Scanner->match(text).hasMatch()) {
            if (def.Data.State.ChangeState)
                state = def.Data.State.NewState;
            rule = def.Scanner;
            return def.Data.Indent;
        }
    }
    return 0;
}

bool HighlightDefinition::IsBlockEnd(const QString& text, const QString& condition, QString& state, RegExPtr& rule)
{
    state = condition;
    auto it = mBlockEndDef.constFind(condition.toCaseFolded());
    if (it == mBlockEndDef.constEnd())
        return false;
    for (const BlockEndDefinition& def : *it) {
        if (def.Scanner->match(text).hasMatch()) {
            if (def.Data.State.ChangeState)
                state = def.Data.State.NewState;
            // Hands back the start rule, not the end rule that matched. It is the same pointer
            // IsBlockStart gave for this block, so an end can be paired with its start by
            // comparing pointers.
            rule = def.Data.BlockStartRegex;
            return true;
        }
    }
    return false;
}

qint64 HighlightDefinition::IsBlockStart(TextView text, const QString& stateIn, QString& stateOut, RegExPtr& rule)
{
    return IsBlockStart(ToQString(text), stateIn, stateOut, rule);
}

bool HighlightDefinition::IsBlockEnd(TextView text, const QString& stateIn, QString& stateOut, RegExPtr& rule)
{
    return IsBlockEnd(ToQString(text), stateIn, stateOut, rule);
}

qint64 HighlightDefinition::IsLineContinuation(const QString& text)
{
    if (!mLineContinuationDef)
        return 0;
    return mLineContinuationDef->first->match(text).hasMatch() ? mLineContinuationDef->second : 0;
}

qint64 HighlightDefinition::IsLineContinuation(TextView text)
{
    return IsLineContinuation(ToQString(text));
}

// ParseTOMLBlock fills both maps, so one fully loaded block is enough.
bool HighlightDefinition::SupportsCodeBlocks() const
{
    return !mBlockStartDef.isEmpty() && !mBlockEndDef.isEmpty();
}

} // namespace SyntaxArea
