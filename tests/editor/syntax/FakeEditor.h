/*
 * Stands in for the real editor so that highlighting can be run and inspected without a user
 * interface. Tests change the text through SetText and ReplaceText, which update the gap buffer
 * and the line table together under the LinesLock; the interface's own edit calls, such as Insert
 * and PrivateReplace, do nothing. A separate mutex guards the visible range and the set of
 * invalidated lines, while switches such as Folding are public fields that tests set directly.
 */
#pragma once
// A minimal editor for the highlighting tests: a style table, a text
// colour, a line table and a record of what the highlighter asked for.
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/TokenStyle.h"
#include "editor/text/IEditor.h"
#include "editor/text/LineManager.h"
#include "editor/text/Selections.h"

#include <QSet>
#include <atomic>
#include <functional>
#include <mutex>

namespace SyntaxTest {

using namespace SyntaxArea;

class FakeEditor : public IEditor {
public:
    FakeEditor()
    {
        // StyleForToken falls back to this entry, so without it a token with no style of its own
        // would get a null style.
        Styles.SetValue(QStringLiteral("*default"), std::make_shared<TokenStyle>(0xFF010101, false, false, false,
                                                                                0xFF000000, false));
        mBuffer = std::make_shared<GapBuffer>();
        mLines = std::make_shared<LineManager>(mBuffer, 4);
    }

    // A style whose text colour identifies it.
    TokenStylePtr AddStyle(const QString& name, Color color)
    {
        auto s = std::make_shared<TokenStyle>(color, false, false, false, 0xFF000000, false);
        Styles.SetValue(name, s);
        return s;
    }

    void SetText(const QString& text)
    {
        LinesLock guard(*mLines);
        mBuffer->SetText(ToText(text));
        // Has to follow the buffer update, because the line table is given the new length.
        mLines->SetText(mBuffer->Length());
    }
    // Tests call this with a LinesLock already held on the same thread, to group several edits, so
    // the lock has to be re-entrant.
    void ReplaceText(qint64 offset, qint64 length, const QString& text)
    {
        LinesLock guard(*mLines);
        const Text t = ToText(text);
        mBuffer->Replace(offset, length, t);
        mLines->Replace(offset, length, t, true);
    }

    qint64 CaretPos() const override { return 0; }
    void SetCaretPos(qint64) override {}
    bool EnableDefinitionExtensions() const override { return Extensions; }
    void SetEnableDefinitionExtensions(bool v) override { Extensions = v; }
    bool EnableLineFolding() const override { return Folding; }
    void SetEnableLineFolding(bool v) override { Folding = v; }
    bool IndentVisually() const override { return Visual; }
    void SetIndentVisually(bool v) override { Visual = v; }
    void Insert(qint64, const Text&) override {}
    void InvalidateLine(qint64 line) override
    {
        std::lock_guard<std::mutex> g(mMutex);
        Invalidated.insert(line);
    }
    qint64 MaxVisibleLines() const override { return MaxVisible; }
    LineManager* PrivateLines() override { return mLines.get(); }
    void PrivateRemove(qint64, qint64, bool) override {}
    void PrivateReplace(qint64, qint64, const Text&, const ReplaceOptions&) override {}
    std::shared_ptr<HighlightDefinition> RaiseRequestDefinitionExtension(const QString& name) override
    {
        // Calling an empty std::function throws, so a test that sets no callback gets null
        // instead.
        return RequestExtension ? RequestExtension(name) : nullptr;
    }
    void RedrawCaret() override {}
    qint64 SelectionStart() const override { return 0; }
    void SetSelectionStart(qint64) override {}
    std::shared_ptr<TokenStyle> StyleForToken(const QString& a, const QString& b) override
    {
        if (auto s = Styles.Lookup(a))
            return s;
        if (auto s = Styles.Lookup(b))
            return s;
        return Styles.Lookup(QStringLiteral("*default"));
    }
    Color TextColor() const override { return mTextColor; }
    void SetTextColor(Color c) override { mTextColor = c; }
    qint64 TextLength() const override { return mBuffer->Length(); }
    DataRange VisibleLineRange() const override
    {
        std::lock_guard<std::mutex> g(mMutex);
        return mVisible;
    }
    void SetVisibleLineRange(const DataRange& r) override
    {
        std::lock_guard<std::mutex> g(mMutex);
        mVisible = r;
    }

    // Returns a copy, so a test can look through it without holding the mutex.
    QSet<qint64> InvalidatedLines()
    {
        std::lock_guard<std::mutex> g(mMutex);
        return Invalidated;
    }

    TokenStyleTable Styles;
    bool Extensions = true;
    bool Folding = true;
    bool Visual = true;
    std::atomic<qint64> MaxVisible{10};
    std::function<std::shared_ptr<HighlightDefinition>(const QString&)> RequestExtension;
    // Shared, so a highlighter can go on using the text and lines after the editor is destroyed.
    std::shared_ptr<GapBuffer> mBuffer;
    std::shared_ptr<LineManager> mLines;
    ModifiedLineRangeManager Changed;

private:
    mutable std::mutex mMutex;
    QSet<qint64> Invalidated;
    DataRange mVisible{0, 10};
    // HighlightTest.cpp repeats this value as kText; change both together.
    Color mTextColor = 0xFF020202;
};

} // namespace SyntaxTest
