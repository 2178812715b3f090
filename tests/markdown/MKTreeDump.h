/*
 * Turns Markdown source into a compact string, so that a test can compare a whole block structure
 * with one literal. ParseBlocks builds the tree with the inline phase switched off, Dump walks it
 * recursively from the root, and DumpSource chains the two. Container nodes print their children
 * in parentheses, while leaf nodes print their text in quotes.
 */
#pragma once
// Compact text form of a Markdown block tree for tests.
#include "markdown/MKBlockNodes.h"
#include "markdown/MKListNodes.h"
#include "markdown/MKParser.h"

namespace MKTest {

using namespace DozevazaDed;

// Quotes, backslashes and "|" pass through unchanged, so the result is meant for comparing, not
// for parsing back.
inline QString Escape(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return out;
}

// doc(...) with: p"text" h1"text" (ATX) s1"text" (setext) code"l1|l2" fence[info]"l1|l2"
// html6"l1|l2" quote(...) ul(...)/ol5(...) li(...) hr table(...) tr(...) th"a"/td"a"
inline QString Dump(const MKBlock& node)
{
    QString out;
    // Calls Dump again for each child, so nesting depth becomes recursion depth; a node without
    // children gives "()".
    auto children = [&]() {
        QStringList parts;
        for (const auto& c : node.Children) parts << Dump(*c);
        return QStringLiteral("(") + parts.join(QLatin1Char(' ')) + QStringLiteral(")");
    };
    // Code and HTML blocks keep their lines as TextBlock children; children of other types are
    // skipped.
    auto lines = [&]() {
        QStringList parts;
        for (const auto& c : node.Children)
            if (c->Type == MKBlockTypes::TextBlock) {
                const auto* t = static_cast<const MKTextBlock*>(c.get());
                // PhantomSpaces is a count kept apart from Contents: 2 with "x" prints as two
                // spaces and then x.
                parts << QString(t->PhantomSpaces, QLatin1Char(' ')) + Escape(t->Contents);
            }
        return QStringLiteral("\"") + parts.join(QLatin1Char('|')) + QStringLiteral("\"");
    };
    auto text = [&]() { return QStringLiteral("\"") + Escape(ToString(node.Characters)) + QStringLiteral("\""); };
    // Type alone decides each static_cast below, so it must match the node's real class.
    switch (node.Type) {
    case MKBlockTypes::Document: return QStringLiteral("doc") + children();
    case MKBlockTypes::Paragraph: return QStringLiteral("p") + text();
    case MKBlockTypes::ATXHeading:
        return QStringLiteral("h%1").arg(static_cast<const MKATXHeadingBlock&>(node).Level) + text();
    case MKBlockTypes::SetextHeading:
        return QStringLiteral("s%1").arg(static_cast<const MKSetextHeadingBlock&>(node).Level) + text();
    case MKBlockTypes::IndentedCode: return QStringLiteral("code") + lines();
    case MKBlockTypes::FencedCode:
        return QStringLiteral("fence[%1]").arg(static_cast<const MKFencedCodeBlock&>(node).InfoString) + lines();
    case MKBlockTypes::HTMLBlock:
        return QStringLiteral("html%1").arg(static_cast<qint64>(static_cast<const MKHTMLBlock&>(node).HTMLBlockType)) +
               lines();
    case MKBlockTypes::BlockQuote: return QStringLiteral("quote") + children();
    case MKBlockTypes::List: {
        const auto& l = static_cast<const MKListBlock&>(node);
        // Without ListData the list prints as a plain "ul"; an ordered list starting at 5 prints
        // "ol5", or "ol5!" when loose.
        QString name = l.ListData && l.ListData->ListType == MKListTypes::Ordered
                           ? QStringLiteral("ol%1").arg(l.ListData->StartNumber)
                           : QStringLiteral("ul");
        if (l.ListData && !l.ListData->IsTight) name += QLatin1Char('!');   // loose
        return name + children();
    }
    case MKBlockTypes::ListItem: return QStringLiteral("li") + children();
    case MKBlockTypes::ThematicBreak: return QStringLiteral("hr");
    case MKBlockTypes::Table: return QStringLiteral("table") + children();
    case MKBlockTypes::TableHead: return QStringLiteral("thead") + children();
    case MKBlockTypes::TableBody: return QStringLiteral("tbody") + children();
    case MKBlockTypes::TableRow: return QStringLiteral("tr") + children();
    case MKBlockTypes::TableCell: {
        const auto& c = static_cast<const MKTableCellBlock&>(node);
        // An alignment other than None puts its enum number before the text, so value 1 in a
        // header cell holding a gives th1"a".
        return (c.IsHeader ? QStringLiteral("th") : QStringLiteral("td")) +
               (c.Alignment == MKTableColumnAlignments::None ? QString()
                                                             : QString::number(static_cast<qint64>(c.Alignment))) +
               text();
    }
    // An unhandled type still leaves a visible mark with its number, but its children are not
    // visited.
    default: return QStringLiteral("?%1").arg(static_cast<qint64>(node.Type));
    }
}

inline std::shared_ptr<MKDocument> ParseBlocks(const QString& source)
{
    MKParser parser;
    // Has to be set before ParseSource runs.
    parser.RunInlinePhase = false;
    return parser.ParseSource(source);
}

// The temporary shared_ptr lives until the full expression ends, which keeps the tree alive while
// Dump reads it.
inline QString DumpSource(const QString& source) { return Dump(*ParseBlocks(source)); }

} // namespace MKTest
