#pragma once
// Builds inline containers by hand for the inline parser tests.
#include "markdown/MKBlockNodes.h"
#include "markdown/MKListNodes.h"
#include "markdown/MKInlineScanner.h"
#include "markdown/MKLinkReferenceDefinition.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace InlineTest {

using namespace DozevazaDed;

// The characters of a text as an inline container holds them: one line
// ending character where each "\n" stands. Owns the source lines.
struct Source {
    explicit Source(const QString& text, qint64 firstLineNumber = 1, qint64 firstStart = 0) {
        const QStringList parts = text.split(u'\n');
        auto lines = std::make_shared<std::vector<TextLine>>();
        lines->reserve(static_cast<size_t>(parts.size()));
        qint64 start = firstStart;
        qint64 number = firstLineNumber;
        for (const QString& p : parts) {
            lines->emplace_back(number++, start, p);
            start = lines->back().Finish() + 1;
        }
        Lines = lines;
        for (size_t i = 0; i < lines->size(); ++i) {
            const TextLine& line = (*lines)[i];
            for (qint64 j = 0; j < line.Length(); ++j)
                Chars.push_back(MKCharacter(line.Characters[static_cast<size_t>(j)], &line, j));
            if (i + 1 < lines->size())
                Chars.push_back(MKCharacter::CreateLineEnding(&line));
        }
    }
    std::shared_ptr<const std::vector<TextLine>> Lines;
    MKCharacterArray Chars;
};

// A paragraph under a document, holding the text; definitions (label, url)
// are added to the document first.
struct Paragraph {
    explicit Paragraph(const QString& text, const std::vector<std::pair<QString, QString>>& definitions = {},
                       qint64 lineNumber = 1, qint64 start = 0)
        : Src(text, lineNumber, start) {
        Document = std::make_shared<MKDocument>();
        Document->Lines = Src.Lines;
        for (const auto& [label, url] : definitions) {
            auto dest = std::make_shared<MKLinkDestination>();
            dest->Value = url;
            dest->Length = url.size();
            auto def = std::make_shared<MKLinkReferenceDefinition>(0, MKCharacter(), MKCharacter(), label,
                                                                   MKCharacter(), 0, label.size(), MKCharacter(),
                                                                   dest, std::make_shared<MKLinkTitle>(), 0);
            Document->References.insert(MKReferenceKey(label), def);
        }
        Node = std::make_shared<MKParagraphBlock>(Document.get(), start);
        Document->Children.push_back(Node);
        Node->Characters = Src.Chars;
    }
    Source Src;
    std::shared_ptr<MKDocument> Document;
    std::shared_ptr<MKParagraphBlock> Node;
};

} // namespace InlineTest
