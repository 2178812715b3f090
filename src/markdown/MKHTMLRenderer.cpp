#include "markdown/MKHTMLRenderer.h"
#include "markdown/CharacterReferences.h"
#include "markdown/MKBlockNodes.h"
#include "markdown/MKListNodes.h"
#include "markdown/MKSpanNodes.h"

namespace DozevazaDed {

namespace {

const QString kLineFeed = QStringLiteral("\n");
const QString kQuote = QStringLiteral("\"");

bool IsTrimSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f' || u == u'\v';
}

QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && IsTrimSpace(s.at(n - 1)))
        --n;
    return n == s.size() ? s : s.left(n);
}

QString TrimLeft(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && IsTrimSpace(s.at(i)))
        ++i;
    return i == 0 ? s : s.mid(i);
}

QString TrimBoth(const QString& s) { return TrimLeft(TrimRight(s)); }

// A text run's characters as rendered HTML: references and escapes resolved,
// special characters encoded.
QString RenderText(const MKCharacterArray& chars, qint64 length) {
    return MKHTMLRenderer::EncodePredefinedEntities(ResolveReferencesAndEscapes(ToString(chars, 0, length)));
}

} // namespace

QString MKHTMLRenderer::SpacesString(qint64 count) {
    return count > 0 ? QString(static_cast<qsizetype>(count), u' ') : QString();
}

QString MKHTMLRenderer::EncodePredefinedEntities(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        if (c == u'&' || c == u'"' || c == u'<' || c == u'>')
            break;
        ++i;
    }
    if (i == n)
        return text;
    QString out;
    out.reserve(n + 16);
    out.append(QStringView(text).left(i));
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'&': out.append(QLatin1String("&amp;")); break;
        case u'"': out.append(QLatin1String("&quot;")); break;
        case u'<': out.append(QLatin1String("&lt;")); break;
        case u'>': out.append(QLatin1String("&gt;")); break;
        default: out.append(c);
        }
    }
    return out;
}

QString MKHTMLRenderer::URLEncode(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x0020: out.append(QLatin1String("%20")); break;
        case 0x0022: out.append(QLatin1String("%22")); break;
        case 0x003C: out.append(QLatin1String("%3C")); break;
        case 0x003E: out.append(QLatin1String("%3E")); break;
        case 0x005C: out.append(QLatin1String("%5C")); break;
        case 0x005B: out.append(QLatin1String("%5B")); break;
        case 0x005D: out.append(QLatin1String("%5D")); break;
        case 0x0060: out.append(QLatin1String("%60")); break;
        case 0x00A0: out.append(QLatin1String("%C2%A0")); break;
        case 0x00E4: out.append(QLatin1String("%C3%A4")); break;
        case 0x00F6: out.append(QLatin1String("%C3%B6")); break;
        case 0x03C6: out.append(QLatin1String("%CF%86")); break;
        case 0x03BF: out.append(QLatin1String("%CE%BF")); break;
        case 0x03C5: out.append(QLatin1String("%CF%85")); break;
        default: out.append(c);
        }
    }
    return out;
}

QString MKHTMLRenderer::Trimmed(QString text) const {
    if (ShouldTrimLeadingWhitespace)
        text = TrimLeft(text);
    if (ShouldTrimTrailingWhitespace)
        text = TrimRight(text);
    return text;
}

// ---- walk ------------------------------------------------------------------

void MKHTMLRenderer::Walk(MKBlock& node) {
    const bool outer = !mWalking;
    if (outer)
        mTasks.clear();
    mTasks.push_back({&node, nullptr, false, -1});
    if (outer)
        RunTasks();
}

void MKHTMLRenderer::RunTasks() {
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{mWalking};
    mWalking = true;
    while (!mTasks.empty()) {
        const Task t = mTasks.back();
        mTasks.pop_back();
        if (t.Exit) {
            Exit(*t.Node, t.Mark);
        } else {
            mNextSibling = t.NextSibling;
            t.Node->Accept(*this);
        }
    }
}

void MKHTMLRenderer::PushChildren(MKBlock& node) {
    const auto& children = node.Children;
    for (size_t i = children.size(); i-- > 0;) {
        MKBlock* next = i + 1 < children.size() ? children[i + 1].get() : nullptr;
        mTasks.push_back({children[i].get(), next, false, -1});
    }
}

void MKHTMLRenderer::PushExit(MKBlock& node, qsizetype mark) { mTasks.push_back({&node, nullptr, true, mark}); }

void MKHTMLRenderer::Exit(MKBlock& node, qsizetype mark) {
    switch (node.Type) {
    case MKBlockTypes::ATXHeading:
        HeadingClose(static_cast<MKATXHeadingBlock&>(node).Level, mark);
        break;
    case MKBlockTypes::SetextHeading:
        HeadingClose(static_cast<MKSetextHeadingBlock&>(node).Level, mark);
        break;
    case MKBlockTypes::Paragraph:
        if (!node.IsChildOfTightList)
            mOutput.append(QStringLiteral("</p>"));
        mOutput.append(kLineFeed);
        break;
    case MKBlockTypes::BlockQuote:
        mOutput << QStringLiteral("</blockquote>") << kLineFeed;
        break;
    case MKBlockTypes::List: {
        const auto& data = static_cast<MKListBlock&>(node).ListData;
        const bool ordered = data && data->ListType == MKListTypes::Ordered;
        mOutput << QStringLiteral("</") << (ordered ? QStringLiteral("ol") : QStringLiteral("ul"))
                << QStringLiteral(">") << kLineFeed;
        break;
    }
    case MKBlockTypes::ListItem:
        mOutput << QStringLiteral("</li>") << kLineFeed;
        break;
    case MKBlockTypes::Emphasis:
        mOutput.append(QStringLiteral("</em>"));
        break;
    case MKBlockTypes::StrongEmphasis:
        mOutput.append(QStringLiteral("</strong>"));
        break;
    case MKBlockTypes::InlineLink:
        mOutput.append(QStringLiteral("</a>"));
        break;
    case MKBlockTypes::Table:
        mOutput << QStringLiteral("</table>") << kLineFeed;
        break;
    case MKBlockTypes::TableHead:
        mOutput << QStringLiteral("</thead>") << kLineFeed;
        break;
    case MKBlockTypes::TableBody:
        mOutput << QStringLiteral("</tbody>") << kLineFeed;
        break;
    case MKBlockTypes::TableRow:
        mOutput << QStringLiteral("</tr>") << kLineFeed;
        break;
    case MKBlockTypes::TableCell:
        mOutput << QStringLiteral("</") << (static_cast<MKTableCellBlock&>(node).IsHeader ? QStringLiteral("th")
                                                                                          : QStringLiteral("td"))
                << QStringLiteral(">") << kLineFeed;
        break;
    default:
        break;
    }
}

// ---- document and frame ----------------------------------------------------

QVariant MKHTMLRenderer::VisitDocument(MKDocument& node) {
    mOutput.clear();
    mTasks.clear();
    ShouldTrimLeadingWhitespace = false;
    ShouldTrimTrailingWhitespace = false;
    PushChildren(node);
    RunTasks();
    return mOutput.join(QString());
}

QVariant MKHTMLRenderer::VisitBlock(MKBlock&) { return {}; }

// ---- paragraphs, text and breaks -----------------------------------------

QVariant MKHTMLRenderer::VisitParagraph(MKParagraphBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    if (!node.IsChildOfTightList)
        mOutput.append(QStringLiteral("<p>"));
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitInlineText(MKInlineText& node) {
    const MKCharacterArray& chars = node.Characters;
    if (chars.empty())
        return {};
    MKBlockPtr nextHolder;
    MKBlock* next = mNextSibling;
    if (!mWalking) {
        nextHolder = node.NextSibling();
        next = nextHolder.get();
    }
    qint64 length = chars.size();
    bool hardBreak = false;
    if (next && next->Type == MKBlockTypes::SoftBreak) {
        // At a line end: an unescaped final backslash or two or more final
        // spaces make a hard break; other trailing blanks are dropped.
        qint64 backslashes = 0;
        while (backslashes < length && chars[length - 1 - backslashes].Value == U'\\')
            ++backslashes;
        if (backslashes % 2 == 1) {
            hardBreak = true;
            --length;
        } else {
            qint64 spaces = 0;
            while (spaces < length && chars[length - 1 - spaces].Value == U' ')
                ++spaces;
            hardBreak = spaces >= 2;
            length -= spaces;
            while (length > 0 && (chars[length - 1].Value == U' ' || chars[length - 1].Value == U'\t'))
                --length;
        }
    }
    QString s = length > 0 ? RenderText(chars, length) : QString();
    if (hardBreak)
        s.append(QStringLiteral("<br />"));
    if (!s.isEmpty())
        mOutput.append(s);
    return {};
}

QVariant MKHTMLRenderer::VisitSoftBreak(MKSoftBreak& node) {
    MKBlockPtr parent = node.Parent();
    if (parent && parent->Type == MKBlockTypes::CodeSpan)
        mOutput.append(QStringLiteral(" "));
    else
        mOutput.append(kLineFeed);
    return {};
}

// ---- headings, quotes, breaks ---------------------------------------------

void MKHTMLRenderer::HeadingOpen(MKBlock& node, qint64 level) {
    mOutput << QStringLiteral("<h") << QString::number(level) << QStringLiteral(">");
    ShouldTrimLeadingWhitespace = true;
    ShouldTrimTrailingWhitespace = true;
    PushExit(node, mOutput.size() - 1);
    PushChildren(node);
}

void MKHTMLRenderer::HeadingClose(qint64 level, qsizetype mark) {
    QString text;
    for (qsizetype i = mark + 1; i < mOutput.size(); ++i)
        text.append(mOutput.at(i));
    mOutput.resize(mark + 1);
    mOutput.append(TrimBoth(text));
    mOutput << QStringLiteral("</h") << QString::number(level) << QStringLiteral(">") << kLineFeed;
    ShouldTrimLeadingWhitespace = false;
    ShouldTrimTrailingWhitespace = false;
}

QVariant MKHTMLRenderer::VisitATXHeading(MKATXHeadingBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    HeadingOpen(node, node.Level);
    return {};
}

QVariant MKHTMLRenderer::VisitSetextHeading(MKSetextHeadingBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    HeadingOpen(node, node.Level);
    return {};
}

QVariant MKHTMLRenderer::VisitBlockQuote(MKBlockQuote& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput << QStringLiteral("<blockquote>") << kLineFeed;
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitThematicBreak(MKThematicBreak&) {
    mOutput << QStringLiteral("<hr />") << kLineFeed;
    return {};
}

// ---- code, HTML and text blocks --------------------------------------------

void MKHTMLRenderer::LinesOf(MKBlock& node) {
    const auto& children = node.Children;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i > 0)
            mOutput.append(kLineFeed);
        children[i]->Accept(*this);
    }
}

QVariant MKHTMLRenderer::VisitFencedCode(MKFencedCodeBlock& node) {
    mOutput.append(QStringLiteral("<pre>"));
    const QString info = TrimBoth(node.InfoString);
    if (info.isEmpty()) {
        mOutput.append(QStringLiteral("<code>"));
    } else {
        mOutput << QStringLiteral("<code class=") << kQuote << QStringLiteral("language-");
        qsizetype cut = info.indexOf(u' ');
        if (cut < 0)
            cut = info.indexOf(u'\t');
        const QString word = cut < 0 ? info : info.left(cut);
        mOutput << EncodePredefinedEntities(ResolveReferencesAndEscapes(word)) << kQuote << QStringLiteral(">");
    }
    LinesOf(node);
    if (!node.Children.empty())
        mOutput.append(kLineFeed);
    mOutput << QStringLiteral("</code></pre>") << kLineFeed;
    return {};
}

QVariant MKHTMLRenderer::VisitIndentedCode(MKIndentedCodeBlock& node) {
    mOutput.append(QStringLiteral("<pre><code>"));
    LinesOf(node);
    mOutput << kLineFeed << QStringLiteral("</code></pre>") << kLineFeed;
    return {};
}

QVariant MKHTMLRenderer::VisitHTMLBlock(MKHTMLBlock& node) {
    LinesOf(node);
    mOutput.append(kLineFeed);
    return {};
}

QVariant MKHTMLRenderer::VisitCodeSpan(MKCodeSpan& node) {
    mOutput.append(QStringLiteral("<code>"));
    const qsizetype mark = mOutput.size() - 1;
    for (const MKBlockPtr& child : node.Children)
        child->Accept(*this);
    QString content;
    for (qsizetype i = mark + 1; i < mOutput.size(); ++i)
        content.append(mOutput.at(i));
    mOutput.resize(mark + 1);
    // One space comes off each end when both ends have one and the content
    // is not made of spaces only.
    bool onlySpaces = true;
    for (QChar c : content)
        if (c != u' ') {
            onlySpaces = false;
            break;
        }
    if (!onlySpaces && content.size() >= 2 && content.front() == u' ' && content.back() == u' ')
        content = content.mid(1, content.size() - 2);
    mOutput << content << QStringLiteral("</code>");
    return {};
}

QVariant MKHTMLRenderer::VisitTextBlock(MKTextBlock& node) {
    QString text = node.PhantomSpaces > 0 ? SpacesString(node.PhantomSpaces) + node.Contents : node.Contents;
    text = Trimmed(text);
    MKBlockPtr parent = node.Parent();
    const bool raw =
        parent && (parent->Type == MKBlockTypes::HTMLBlock || parent->Type == MKBlockTypes::InlineHTML);
    mOutput.append(raw ? text : EncodePredefinedEntities(text));
    return {};
}

// ---- emphasis, links, images, inline HTML ----------------------------------

QVariant MKHTMLRenderer::VisitEmphasis(MKEmphasis& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QStringLiteral("<em>"));
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitStrongEmphasis(MKStrongEmphasis& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QStringLiteral("<strong>"));
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitInlineLink(MKInlineLink& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput << QStringLiteral("<a href=") << kQuote
            << URLEncode(node.Destination ? node.Destination->Value : QString()) << kQuote;
    if (node.HasTitle())
        mOutput << QStringLiteral(" title=") << kQuote << EncodePredefinedEntities(node.Title->Value) << kQuote;
    mOutput.append(QStringLiteral(">"));
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitInlineImage(MKInlineImage& node) {
    mOutput << QStringLiteral("<img src=") << kQuote
            << URLEncode(node.Destination ? node.Destination->Value : QString()) << kQuote;

    // The alt text: the text runs of the description in document order,
    // walked with an explicit stack.
    QString alt;
    std::vector<std::pair<MKBlock*, size_t>> path; // parent and index of the current node
    path.emplace_back(&node, 0);
    while (!path.empty()) {
        auto& [parent, index] = path.back();
        if (index >= parent->Children.size()) {
            path.pop_back();
            if (!path.empty())
                ++path.back().second;
            continue;
        }
        MKBlock* child = parent->Children[index].get();
        if (child->Type == MKBlockTypes::InlineText)
            alt.append(RenderText(child->Characters, child->Characters.size()));
        if (!child->Children.empty() && child->Type != MKBlockTypes::CodeSpan &&
            child->Type != MKBlockTypes::InlineHTML) {
            path.emplace_back(child, 0);
            continue;
        }
        ++index;
    }
    mOutput << QStringLiteral(" alt=") << kQuote;
    if (!alt.isEmpty())
        mOutput.append(alt);
    mOutput.append(kQuote);
    if (node.HasTitle())
        mOutput << QStringLiteral(" title=") << kQuote << EncodePredefinedEntities(node.Title->Value) << kQuote;
    mOutput.append(QStringLiteral(" />"));
    return {};
}

QVariant MKHTMLRenderer::VisitInlineHTML(MKInlineHTML& node) {
    if (node.IsAutoLink) {
        mOutput << QStringLiteral("<a href=") << kQuote << URLEncode(node.Destination) << kQuote
                << QStringLiteral(">") << EncodePredefinedEntities(node.Label) << QStringLiteral("</a>");
        return {};
    }
    LinesOf(node);
    return {};
}

// ---- lists ---------------------------------------------------------------

QVariant MKHTMLRenderer::VisitList(MKListBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    const auto& data = node.ListData;
    if (data && data->ListType == MKListTypes::Ordered) {
        if (data->StartNumber == 1)
            mOutput.append(QStringLiteral("<ol>"));
        else
            mOutput << QStringLiteral("<ol start=") << kQuote << QString::number(data->StartNumber) << kQuote
                    << QStringLiteral(">");
    } else {
        mOutput.append(QStringLiteral("<ul>"));
    }
    mOutput.append(kLineFeed);
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitListItem(MKListItemBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QStringLiteral("<li>"));
    for (const MKBlockPtr& child : node.Children) {
        child->IsChildOfTightList = node.IsChildOfTightList;
        child->IsChildOfListItem = true;
    }
    PushExit(node);
    PushChildren(node);
    return {};
}

// ---- tables ----------------------------------------------------------------

QVariant MKHTMLRenderer::VisitTable(MKTableBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput << QStringLiteral("<table>") << kLineFeed;
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitTableHead(MKTableHeadBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput << QStringLiteral("<thead>") << kLineFeed;
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitTableBody(MKTableBodyBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput << QStringLiteral("<tbody>") << kLineFeed;
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitTableRow(MKTableRowBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput << QStringLiteral("<tr>") << kLineFeed;
    PushExit(node);
    PushChildren(node);
    return {};
}

QVariant MKHTMLRenderer::VisitTableCell(MKTableCellBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput << QStringLiteral("<") << (node.IsHeader ? QStringLiteral("th") : QStringLiteral("td"));
    switch (node.Alignment) {
    case MKTableColumnAlignments::Left:
        mOutput.append(QStringLiteral(" style=\"text-align: left;\""));
        break;
    case MKTableColumnAlignments::Center:
        mOutput.append(QStringLiteral(" style=\"text-align: center;\""));
        break;
    case MKTableColumnAlignments::Right:
        mOutput.append(QStringLiteral(" style=\"text-align: right;\""));
        break;
    default:
        break;
    }
    mOutput.append(QStringLiteral(">"));
    PushExit(node);
    PushChildren(node);
    return {};
}

} // namespace DozevazaDed
