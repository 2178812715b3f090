#pragma once
// The XML Formatter's full well-formedness check: XML 1.0 (fifth edition)
// and Namespaces in XML, judged over the formatter's tokens in one linear
// pass. It reads the XML declaration, the document type declaration with its
// internal subset (entity, attribute-list, element and notation
// declarations, parameter entities), names, attributes, character and entity
// references, and the replacement text of every entity the document uses
// (each one once, however often it is used). The formatter finds unclosed
// constructs and checks tag nesting itself, before a token gets here.
#include "tools/text/XmlFormatter.h"

#include <memory>

namespace XmlWellFormed {

// The fifth edition's NameStartChar and NameChar.
bool IsNameStartChar(char32_t c);
bool IsNameChar(char32_t c);
// Length in UTF-16 units of the name that starts at i; 0 when none does.
qsizetype NameLength(QStringView s, qsizetype i);
bool IsName(QStringView s);

// Position of the first character XML does not allow (a control character
// other than tab, line feed and carriage return, U+FFFE, U+FFFF or an
// unpaired surrogate), or -1; code receives it.
qsizetype BadCharacter(QStringView s, char32_t& code);

class Checker {
public:
    // textSize: the length of the document, which bounds the work allowed.
    explicit Checker(qsizetype textSize);
    ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // The tokens of the document in order, each one after the nesting check
    // accepted it. False at the first fault, with its message in error
    // ("Line N: ...").
    bool Feed(const XmlToken& t, QString& error);
    // After the last token.
    bool Finish(QString& error);
    // What xml:space means on an element of that name, given the value as
    // written between its quotes (or a null view for the declared default,
    // if any): 1 "preserve", 0 "default", -1 neither. The value is compared
    // as XML reads it: references replaced and white space normalised,
    // trimmed too where its declaration gives a tokenized type.
    int Space(QStringView element, QStringView value);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace XmlWellFormed
