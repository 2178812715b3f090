/*
 * Builds five linked number fields and rewrites the other four when one of them is edited. An edit
 * goes through textChanged to Changed, which parses the text in that field's base, stores the
 * value and formats it for the rest. While those writes run, mUpdating makes Changed ignore the
 * signals they cause. A change of custom base reformats the stored value instead of parsing again,
 * and mHasValue tells whether there is one to show.
 */
#include "tools/converters/ui/NumberBaseUI.h"

#include "tools/converters/NumberBaseLogic.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

NumberBaseUI::NumberBaseUI(QWidget* parent)
    : KitView(parent)
{
    using namespace ToolWidgets;
    ToolCard* card = AddCard(QRect(4, 8, 736, 206));
    const char* captions[4] = {"Decimal (10)", "Hexadecimal (16)", "Binary (2)", "Octal (8)"};
    const char* labelNames[4] = {"DecimalLabel", "HexLabel", "BinaryLabel", "OctalLabel"};
    const char* fieldNames[5] = {"DecimalField", "HexField", "BinaryField", "OctalField", "CustomField"};
    const char* copyNames[5] = {"CopyDecimalButton", "CopyHexButton", "CopyBinaryButton", "CopyOctalButton",
                                "CopyCustomButton"};
    QLineEdit* fields[5];
    for (int i = 0; i < 5; ++i) {
        // Row tops run 20, 60, 100, 140, 180, so the base menu placed at 180 below lines up with
        // the fifth field.
        const int top = 20 + 40 * i;
        if (i < 4)
            Place(MakeLabel(card, QString::fromLatin1(labelNames[i]), QString::fromLatin1(captions[i])),
                  QRect(12, top + 1, 124, 20));
        else {
            mCustomBaseMenu = new QComboBox(card);
            mCustomBaseMenu->setObjectName(QStringLiteral("CustomBaseMenu"));
            for (int base = 2; base <= 36; ++base)
                mCustomBaseMenu->addItem(QStringLiteral("Base %1").arg(base));
            // Index 0 is base 2, so index 34 selects base 36. The menu isn't connected yet, so
            // this doesn't run the selection handler.
            mCustomBaseMenu->setCurrentIndex(34);
            Place(mCustomBaseMenu, QRect(12, 180, 124, 22));
        }
        fields[i] = MakeField(card, QString::fromLatin1(fieldNames[i]), QString());
        // QLineEdit cuts text at 32767 characters by default; lifting the limit lets the parser
        // see an overlong paste whole instead of a shortened number.
        fields[i]->setMaxLength(std::numeric_limits<int>::max());
        Place(fields[i], QRect(140, top, 500, 22), TopWide);
        mCopyButtons[i] = MakeButton(card, QString::fromLatin1(copyNames[i]), QStringLiteral("Copy"));
        Place(mCopyButtons[i], QRect(652, top + 1, 80, 20), TopRight);
    }
    mDecimalField = fields[0];
    mHexField = fields[1];
    mBinaryField = fields[2];
    mOctalField = fields[3];
    mCustomField = fields[4];
    AddStatusLine(QRect(12, 230, 720, 20), TopWide);
    mClearButton = MakeButton(this, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    Place(mClearButton, QRect(12, 262, 80, 20));
    SetTabChain({mDecimalField, mCopyButtons[0], mHexField, mCopyButtons[1], mBinaryField, mCopyButtons[2], mOctalField,
                 mCopyButtons[3], mCustomBaseMenu, mCustomField, mCopyButtons[4], mClearButton});

    for (int i = 0; i < 5; ++i) {
        QLineEdit* field = fields[i];
        connect(field, &QLineEdit::textChanged, this, [this, field] { Changed(field); });
        connect(mCopyButtons[i], &QPushButton::clicked, this, [field] { ToolWidgets::CopyText(field->text()); });
    }
    connect(mCustomBaseMenu, &QComboBox::currentIndexChanged, this, [this] { CustomBaseMenu_SelectionChanged(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { mDecimalField->setText(QString()); });
}

int NumberBaseUI::CustomBase() const
{
    // The index is -1 when nothing is selected, which would give 1; the lower limit keeps the base
    // at 2 or more.
    return std::max(2, mCustomBaseMenu->currentIndex() + 2);
}

QList<QLineEdit*> NumberBaseUI::AllFields() const
{
    return {mDecimalField, mHexField, mBinaryField, mOctalField, mCustomField};
}

// The custom field's base is read from the menu at the time of the call, and a field that matches
// none of the tests counts as decimal.
int NumberBaseUI::BaseOf(QLineEdit* field) const
{
    if (field == mHexField)
        return 16;
    if (field == mBinaryField)
        return 2;
    if (field == mOctalField)
        return 8;
    if (field == mCustomField)
        return CustomBase();
    return 10;
}

void NumberBaseUI::Event_Opening()
{
    SetPrimaryInput(mDecimalField);
    const QFont mono(MonospaceFontName());
    for (QLineEdit* f : AllFields())
        f->setFont(mono);
    // Setting the text fires textChanged, so Changed fills the other four fields with 255 in their
    // own bases.
    mDecimalField->setText(QStringLiteral("255"));
}

void NumberBaseUI::TextReceived(const QString& text)
{
    // A prefixed literal goes to the field of its base, so "0x1F" reads as hex.
    const QString t = text.trimmed();
    // Text without a recognised prefix lands in the decimal field. One setText is enough, since
    // Changed then updates the rest.
    switch (NumberBaseLogic::BaseOfPrefixed(t)) {
    case 16:
        mHexField->setText(t);
        break;
    case 2:
        mBinaryField->setText(t);
        break;
    case 8:
        mOctalField->setText(t);
        break;
    default:
        mDecimalField->setText(t);
        break;
    }
}

void NumberBaseUI::Changed(QLineEdit* source)
{
    // Without this test, filling the other fields would call back in here for each one, and the
    // field being typed in would be overwritten.
    if (mUpdating)
        return;
    // A blank field isn't an error: the others are emptied too, and the stored value is marked as
    // gone so a change of base shows nothing.
    if (source->text().trimmed().isEmpty()) {
        mHasValue = false;
        mUpdating = true;
        for (QLineEdit* f : AllFields()) {
            if (f != source)
                f->setText(QString());
        }
        mUpdating = false;
        SetStatus(QStringLiteral("Enter a number in any field."), false);
        return;
    }
    qint64 value = 0;
    const QString message = NumberBaseLogic::ParseNumber(source->text(), BaseOf(source), value);
    // After a parse error the other fields keep their last texts, but mHasValue goes false so that
    // the base menu won't bring the old value back.
    if (!message.isEmpty()) {
        mHasValue = false;
        SetStatus(message, true);
        return;
    }
    mValue = value;
    mHasValue = true;
    mUpdating = true;
    for (QLineEdit* f : AllFields()) {
        // The source field is left alone, so its cursor and the user's own spelling survive the
        // update.
        if (f != source)
            f->setText(NumberBaseLogic::ToBase(value, BaseOf(f)));
    }
    mUpdating = false;
    SetStatus(NumberBaseLogic::BitsStatus(value), false);
}

// Shows the stored value in the new base: 255 reads 73 in base 36, as 7 * 36 + 3. mUpdating is set
// so the write doesn't count as an edit and rewrite the other fields.
void NumberBaseUI::CustomBaseMenu_SelectionChanged()
{
    if (!mHasValue)
        return;
    mUpdating = true;
    mCustomField->setText(NumberBaseLogic::ToBase(mValue, CustomBase()));
    mUpdating = false;
}
