/*
 * Shows the editor's suggestion list and turns its keys and clicks into messages. Show asks the
 * editor for options, fills the list and takes the focus. A typed key is sent on, then the options
 * are asked for again and the list is reloaded. Submit and Cancel end the session, and
 * OptionSubmitted lets only the first of them through until Show clears it.
 */
#include "editor/control/AutocompletePopup.h"
#include "editor/core/EditorCore.h"
#include "editor/control/EditorKeys.h"
#include "editor/text/Messages.h"
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

namespace SyntaxArea {

AutocompletePopup::AutocompletePopup(EditorCore* owner) : QListWidget(owner), mOwner(owner)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    resize(0, 0);
    if (owner)
        setFont(owner->EditorFont());
    hide();
}

// For kind 2 the answer is read as soon as SendMessage returns, so the editor has to add info 3
// while it handles the message. With no answer the stored pointer is null.
void AutocompletePopup::Send(qint64 kind, const QVariant& info)
{
    auto message = std::make_shared<Message>(this, this);
    message->AddInfo(1, kind);
    if (info.isValid())
        message->AddInfo(2, info);
    MessageCentre::SendMessage(message);
    if (kind == 2)
        mLastReply = message->Info(3).value<AutocompleteOptionsPtr>();
}

AutocompleteOptionsPtr AutocompletePopup::AskForOptions()
{
    mLastReply.reset();
    Send(2);
    return mLastReply;
}

void AutocompletePopup::ApplyColours()
{
    EditorCore* owner = Owner();
    // The owner is held by a QPointer, which turns null once the editor is destroyed.
    if (!owner)
        return;
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor::fromRgba(owner->SuggestionPopupBackColor()));
    p.setColor(QPalette::Window, QColor::fromRgba(owner->SuggestionPopupBackColor()));
    p.setColor(QPalette::Text, QColor::fromRgba(owner->SuggestionPopupTextColor()));
    p.setColor(QPalette::Highlight, QColor::fromRgba(owner->TextSelectionColor()));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(owner->SuggestionPopupSelectedTextColor()));
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, QColor::fromRgba(owner->TextSelectionColor()));
        p.setColor(group, QPalette::HighlightedText, QColor::fromRgba(owner->SuggestionPopupSelectedTextColor()));
    }
    setPalette(p);
    setAutoFillBackground(true);
}

void AutocompletePopup::Show(qint64 x, qint64 y)
{
    setVisible(true);
    // Cleared for each opening, since Submit and Cancel return at once while it is set.
    OptionSubmitted = false;
    const AutocompleteOptionsPtr options = AskForOptions();
    if (!options)
        return;
    ApplyColours();
    LoadSuggestions(options->Options);
    qint64 top = y;
    // Keep the bottom edge inside the widget that holds the list.
    if (QWidget* container = parentWidget()) {
        // A list 120 high at y 250 in a container 300 high would end at 370, so it moves up to
        // 180. One taller than the container starts at 0.
        if (top + height() > container->height())
            top = std::max<qint64>(0, container->height() - height());
    }
    move(int(x), int(top));
    raise();
    setFocus(Qt::OtherFocusReason);
}

void AutocompletePopup::LoadSuggestions(const QStringList& options)
{
    clear();
    if (EditorCore* owner = Owner())
        setFont(owner->EditorFont());
    const QFontMetricsF metrics(font());
    for (const QString& option : options) {
        auto* item = new QListWidgetItem(option, this);
        item->setSizeHint(QSize(-1, kRowHeight));
        const int w = int(metrics.horizontalAdvance(option));
        // The width carries over from earlier loads, so the list does not narrow while the user
        // types. From 0, an option 80 wide makes it 90, and a later one 85 wide changes nothing.
        if (mWidth < w)
            mWidth = w + 10;
    }
    const int rows = count();
    // 3 rows give a height of 60; 25 rows stop at 400, and the width then gains room for the
    // scroll bar.
    const int h = std::min(rows * kRowHeight, kRowHeight * kMaxRows);
    resize(mWidth + (rows > kMaxRows ? verticalScrollBar()->sizeHint().width() : 0), h);
    // Gives Submit a selected row to take when it is called with an empty string.
    if (rows > 0)
        setCurrentRow(0);
    scrollToTop();
}

void AutocompletePopup::Submit(const QString& option)
{
    if (OptionSubmitted)
        return;
    // Set before the message goes out: if handling it or hiding the list moves the focus, the
    // Cancel from focusOutEvent then does nothing.
    OptionSubmitted = true;
    QString chosen = option;
    if (chosen.isEmpty()) {
        if (QListWidgetItem* item = currentItem(); item && item->isSelected())
            chosen = item->text();
    }
    Send(4, chosen);
    hide();
}

void AutocompletePopup::Cancel(bool refocus)
{
    if (OptionSubmitted)
        return;
    OptionSubmitted = true;
    Send(1, refocus);
    hide();
}

void AutocompletePopup::keyPressEvent(QKeyEvent* event)
{
    const QString key = EditorKeyText(event);
    // Keys are told apart by the first UTF-16 unit of their text; -1 stands for a key without
    // text.
    const int code = key.isEmpty() ? -1 : key.at(0).unicode();
    switch (code) {
    // Escape, backspace and delete in ASCII. They only close the list; nothing is sent as typed
    // text.
    case 27: case 8: case 127:
        Cancel(true);
        event->accept();
        return;
    // Space is among these, so it accepts the selected row and is not typed.
    case 9: case 13: case 3: case 32:
        Submit(QString());
        event->accept();
        return;
    case 28: case 29: case 30: case 31:
        QListWidget::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (code < 0) {
        QListWidget::keyPressEvent(event); // modifiers alone and other silent keys
        return;
    }
    // Only printable text is typed; other keys just refresh the list.
    if (IsPrintableText(key))
        Send(3, key);
    // Asked for after the typed text was sent, so the answer can take it into account. No answer
    // or an empty list ends the session.
    const AutocompleteOptionsPtr options = AskForOptions();
    if (!options) {
        Cancel(true);
    } else {
        LoadSuggestions(options->Options);
        if (count() == 0)
            Cancel(true);
    }
    event->accept();
}

void AutocompletePopup::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    // The focus has already gone elsewhere, so the editor is told not to take it back. A list that
    // is already hidden has nothing to cancel.
    if (isVisible())
        Cancel(false);
}

void AutocompletePopup::mousePressEvent(QMouseEvent* event)
{
    // A press on a row submits that row's own text, whichever row is selected; a press elsewhere
    // goes to the base class.
    if (QListWidgetItem* item = itemAt(event->position().toPoint())) {
        Submit(item->text());
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

} // namespace SyntaxArea
