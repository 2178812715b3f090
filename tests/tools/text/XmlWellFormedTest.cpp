/*
 * Checks XmlFormatter's verdict on whether a document is well-formed XML with namespaces, both by
 * message text and by agreement with other parsers. Documents go through ErrorOf, which runs a new
 * formatter and returns its error message; an empty string means the document was accepted.
 * Hand-written tables compare messages, generated documents with thousands of elements or
 * attributes test the work limits, and DocumentMaker supplies random documents whose verdict is
 * compared with xmllint's. Another test compares chosen documents with python3's expat. Both
 * comparisons are skipped when their program is not installed, so a run without them proves less.
 */
#include "tools/text/XmlFormatter.h"
#include "PythonPerDocument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

// The literals hold UTF-8 bytes, so they are decoded before they meet a QString. Read one byte per
// character, a name such as oraș would become a different name.
QString U(const char* s) { return QString::fromUtf8(s); }

// Each call makes its own XmlFormatter, so a document cannot inherit an error from the one before.
// What Format returns is dropped: the verdict is read from ErrorMessage alone, and the tests
// depend on it being empty for an accepted document.
QString ErrorOf(const QString& doc)
{
    XmlFormatter f;
    f.Format(doc, "  ", true, false, false);
    return f.ErrorMessage();
}

// Code points above U+FFFF take two UTF-16 units, so one QChar could not hold U+10000; fromUcs4
// gives one or two units as needed. toString copies them, because the view points into a temporary
// that ends with this statement.
QString Ucs4(char32_t c) { return QStringView(QChar::fromUcs4(c)).toString(); }

// Both ends belong to the range, so a single character is written with equal ends, as in {0xB7,
// 0xB7}, and the loops run while c <= r.last.
struct Range {
    char32_t first, last;
};

// XML 1.0 fifth edition, NameStartChar.
const Range NameStartRanges[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},       {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
// NameChar beyond NameStartChar.
const Range NameOnlyRanges[] = {{'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

// Uses each start character as an element name and as an attribute name, so both uses are covered.
// All of them share one document, which costs one parse instead of one for each character.
TEST(XmlNames, EveryNameStartCharacterStartsAName)
{
    // The count guards the table itself: a mistyped bound would otherwise drop characters from the
    // test unnoticed. The colon is not counted. The ranges below U+10000 give 54,001 characters
    // and the last range gives 917,504, together 971,505.
    qint64 count = 0;
    QString doc = "<r>";
    for (const Range& r : NameStartRanges) {
        for (char32_t c = r.first; c <= r.last; ++c) {
            // With namespaces a colon only stands between a prefix and a local name.
            const QString name = c == ':' ? QString("xml:x") : Ucs4(c);
            count += c == ':' ? 0 : 1;
            // For 'A' this adds <A A='1'/>. For the colon it adds <xml:x xml:x='1'/>, which needs
            // no xmlns:xml because that prefix is bound from the start.
            doc += "<" + name + " " + name + "='1'/>";
        }
    }
    doc += "</r>";
    EXPECT_EQ(count, 971505);
    EXPECT_EQ(ErrorOf(doc), QString());
}

// The leading x is a valid start, so the character after it is judged only as a continuation: '-'
// gives <x-/>, which is accepted although a name could not begin with '-'.
TEST(XmlNames, EveryNameCharacterContinuesAName)
{
    QString doc = "<r>";
    // The colon is skipped because <x:/> would have a prefix and no local name. Start characters
    // go through the same lambda as the name-only ones, since they may also stand later in a name.
    auto add = [&](const Range& r) {
        for (char32_t c = r.first; c <= r.last; ++c)
            if (c != ':')
                doc += "<x" + Ucs4(c) + "/>";
    };
    for (const Range& r : NameStartRanges)
        add(r);
    for (const Range& r : NameOnlyRanges)
        add(r);
    doc += "</r>";
    EXPECT_EQ(ErrorOf(doc), QString());
}

// Uses words in several scripts as element names, attribute names, prefixes and text. The Khmer
// combining marks lie between 0x37F and 0x1FFF, so they count as start characters and need no
// entry in NameOnlyRanges.
TEST(XmlNames, ScriptsBeyondLatinAreWellFormed)
{
    const char* docs[] = {
        "<oraș>București</oraș>",
        "<ሰላም ቋንቋ='አማርኛ'>ጤና</ሰላም>",              // Ethiopic
        "<ខ្មែរ ភាសា='១'>សួស្តី</ខ្មែរ>",               // Khmer, with combining marks
        "<සිංහල>ආයුබෝවන්</සිංහල>",                    // Sinhala
        "<မြန်မာ စာ='၁'/>",                            // Myanmar
        "<㐀㐁 㒲='1'/>",                               // CJK Extension A
        "<\xF0\xA0\x80\x80\xF0\xAA\x9B\x96/>",          // CJK Extension B
        "<\xF0\x90\x80\x80 \xF3\xAF\xBF\xBF='1'/>",     // U+10000 and U+EFFFF
        "<r xmlns:ș='urn:x'><ș:a ș:b='1'/></r>",
    };
    for (const char* d : docs)
        EXPECT_EQ(ErrorOf(U(d)), QString()) << d;
    // ErrorOf shows only that nothing was refused. This call also looks at the output, which must
    // come back unchanged for this one-element document.
    const auto r = XmlFormatterLogic::Reformat(U("<oraș>București</oraș>"), 0, false, false, false);
    EXPECT_FALSE(r.isError) << r.status.toStdString();
    EXPECT_EQ(r.output, U("<oraș>București</oraș>"));
}

TEST(XmlNames, CharactersOutsideTheRangesAreRefused)
{
    // Start characters: the neighbours of each range, and name characters
    // that cannot start a name.
    const char32_t starts[] = {0xD7, 0xF7, 0x37E, 0x2000, 0x200B, 0x200E, 0x206F, 0x2190, 0x2BFF, 0x2FF0, 0x3000,
                               0xF8FF, 0xFDD0, 0xFDEF, 0xF0000, 0x10FFFF, '-', '.', '7', 0xB7, 0x300, 0x36F, 0x203F};
    for (char32_t c : starts) {
        // The trailing a is valid wherever it stands, so a refusal must come from the first
        // character. 0xD7, for example, is the single gap between 0xC0-0xD6 and 0xD8-0xF6.
        const QString name = Ucs4(c) + "a";
        EXPECT_EQ(ErrorOf("<" + name + "/>"), "Line 1: \"" + name + "\" is not a valid element name.") << uint(c);
    }
    // This list leaves out '-', '.', the digit, 0xB7 and the combining marks of the list above,
    // because they are refused only as a first character. 0x2041 is new here: it is the first
    // character after the name-only range 0x203F-0x2040.
    const char32_t inside[] = {0xD7, 0xF7, 0x37E, 0x2000, 0x2041, 0x2190, 0x3000, 0xFDD0, 0xF0000};
    for (char32_t c : inside) {
        const QString name = "a" + Ucs4(c);
        EXPECT_EQ(ErrorOf("<r " + name + "='1'/>"), "Line 1: \"" + name + "\" in <r> is not a valid attribute name.")
            << uint(c);
    }
}

// Both pointers refer to string literals in the tests, so a Case owns no memory and can be copied
// into a vector freely.
struct Case {
    const char* input;
    const char* message; // "" for well-formed
};

// Compares the whole message, so a change of wording, quoting or line number fails the row. EXPECT
// is used so that one bad row does not hide those after it, and the input is printed to show which
// row failed.
void ExpectMessages(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(U(c.input)), U(c.message)) << c.input;
}

// Several rows differ by one detail that turns the verdict. With p and q both bound to 'u', p:x
// and q:x are one attribute; with q bound to 'v' they are two. The entity '<p:b/>' passes inside
// an element that declares p and is refused where p is unbound, and the line reported is that of
// the reference, 2, not that of the entity's declaration.
TEST(XmlWellFormedRules, Namespaces)
{
    ExpectMessages({
        {"<r xmlns:p='urn:x' xmlns='http://e/' xml:lang='en'><p:a p:b='1' xmlns=''/></r>", ""},
        {"<r>\n<p:a/></r>", "Line 2: the prefix \"p\" of <p:a> is not bound to a namespace: add xmlns:p=\"...\" to it or "
                            "to an element around it."},
        {"<r><a xmlns:p='u'/><p:b/></r>", "Line 1: the prefix \"p\" of <p:b> is not bound to a namespace: add "
                                          "xmlns:p=\"...\" to it or to an element around it."},
        {"<a p:x='1'/>", "Line 1: the prefix \"p\" of the attribute p:x in <a> is not bound to a namespace: add "
                         "xmlns:p=\"...\" to it or to an element around it."},
        {"<a:b:c xmlns:a='u'/>", "Line 1: \"a:b:c\" is not a valid name with namespaces: it may hold one colon, between "
                                 "a prefix and a local name."},
        {"<:a/>", "Line 1: \":a\" is not a valid name with namespaces: it may hold one colon, between a prefix and a "
                  "local name."},
        {"<a xmlns:p=''/>", "Line 1: xmlns:p in <a> is empty: a prefix must be bound to a namespace name."},
        {"<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", "Line 1: the attributes p:x and q:x in <a> are the same "
                                                         "attribute: both prefixes stand for \"u\"."},
        {"<a xmlns:p='u' xmlns:q='v' p:x='1' q:x='2'/>", ""},
        {"<a xmlns:xml='urn:x'/>", "Line 1: the prefix xml can only be bound to http://www.w3.org/XML/1998/namespace "
                                   "(xmlns:xml in <a>)."},
        {"<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>", "Line 1: only the prefix xml may be bound to "
                                                                "http://www.w3.org/XML/1998/namespace (xmlns:p in <a>)."},
        {"<a xmlns:xmlns='u'/>", "Line 1: the prefix xmlns cannot be declared (xmlns:xmlns in <a>)."},
        {"<xmlns:a/>", "Line 1: the prefix xmlns of <xmlns:a> is reserved for namespace declarations."},
        {"<a xmlns:p='a b'/>", "Line 1: the namespace name \"a b\" of xmlns:p in <a> is not a valid URI reference."},
        {"<?p:x y?><a/>", "Line 1: \"p:x\" cannot name a processing instruction: with namespaces, such names hold no "
                          "colon."},
        {"<!DOCTYPE a [<!ATTLIST a xmlns:p CDATA #FIXED 'u'>]><a p:x='1'/>", ""},
        {"<!DOCTYPE a [<!ATTLIST a p:x CDATA '1'>]><a/>", "Line 1: the prefix \"p\" of the attribute p:x in <a> is not "
                                                          "bound to a namespace: add xmlns:p=\"...\" to it or to an "
                                                          "element around it."},
        {"<!DOCTYPE a [<!ENTITY e '<p:b/>'>]><a xmlns:p='u'>&e;</a>", ""},
        {"<!DOCTYPE a [<!ENTITY e '<p:b/>'>]><a>\n&e;</a>", "Line 2: the prefix \"p\" used in the entity 'e' is not "
                                                            "bound to a namespace where the entity is used."},
    });
}

// Several entity rows depend on when a character reference is replaced. '&#60;' is replaced while
// the entity is declared, so the entity holds a bare "<", which an attribute value refuses.
// '&#38;#60;' leaves the text &#60; in the entity, and that becomes an ordinary character only at
// use, so it passes in both content and an attribute.
TEST(XmlWellFormedRules, DeclarationsAndEntities)
{
    ExpectMessages({
        {"<?xml version='1.1' encoding='utf-8' standalone='no' ?><a/>", ""},
        {"<?xml encoding='UTF-8'?><a/>", "Line 1: the XML declaration is not well-formed: it must begin with "
                                         "version=\"1.0\"."},
        {"<?xml version='1.0'encoding='UTF-8'?><a/>", "Line 1: the XML declaration is not well-formed: white space "
                                                      "must separate its parts."},
        {"<?xml version='1.0' standalone='maybe'?><a/>", "Line 1: the XML declaration is not well-formed: standalone "
                                                         "must be \"yes\" or \"no\"."},
        {"<?XmL version='1.0'?><a/>", "Line 1: \"XmL\" is reserved: write the XML declaration as <?xml ...?> in small "
                                      "letters."},
        {"<a><? p?></a>", "Line 1: a processing instruction must start with a name, as in <?target data?>."},
        {"<a><![cdata[x]]></a>", "Line 1: a CDATA section starts with \"<![CDATA[\" in capitals, not \"<![cdata[\"."},
        {"<!doctype a><a/>", "Line 1: \"<!doctype\" is not allowed here: the one declaration a document may hold is "
                             "<!DOCTYPE ...>, before the root element."},
        {"<!DOCTYPE a><!DOCTYPE a><a/>", "Line 1: a document may hold only one document type declaration."},
        {"<a></ a>", "Line 1: an end tag cannot have white space after \"</\": write </a>."},
        {"<!DOCTYPE a PUBLIC '-//X//EN' 'a.dtd' [\n <!ELEMENT a (b|c)*> <!ELEMENT b (#PCDATA|c)*>\n"
         " <!ATTLIST a x CDATA #IMPLIED y (p|q) 'p' z NOTATION (n) #REQUIRED>\n <!NOTATION n PUBLIC 'n'>\n"
         " <!ENTITY % pe '<!ENTITY e \"v\">'> %pe; <!-- c --> <?p x?>\n]><a x='&e;'>&e;</a>",
         ""},
        {"<!DOCTYPE a [\n<!ELEMENT a (b|c,d)>]><a/>", "Line 2: the document type declaration is not well-formed: one "
                                                      "content-model group cannot mix \"|\" and \",\"."},
        {"<!DOCTYPE a [ junk ]><a/>", "Line 1: the document type declaration is not well-formed: expected a declaration "
                                      "(<!ELEMENT, <!ATTLIST, <!ENTITY, <!NOTATION), a comment, a processing "
                                      "instruction or \"]\"."},
        {"<!DOCTYPE a [<!ENTITY % p 'x'> <!ELEMENT a %p;>]><a/>", "Line 1: parameter-entity references cannot stand "
                                                                  "inside declarations in the internal subset."},
        {"<!DOCTYPE a [%p;]><a/>", "Line 1: the parameter entity %p; is not declared."},
        {"<!DOCTYPE a [<!ENTITY % p '<!ENTITY e \"x\"'> %p;]><a/>", "Line 1: the parameter entity %p; does not hold "
                                                                    "whole declarations: expected \">\" to end "
                                                                    "<!ENTITY ...>."},
        {"<!DOCTYPE a [<!ENTITY e:x 'v'>]><a/>", "Line 1: \"e:x\" cannot name an entity: with namespaces, such names hold "
                                                 "no colon."},
        {"<a>&#x110000;</a>", "Line 1: Invalid character reference."},
        {"<!DOCTYPE a SYSTEM 'a.dtd'><a>&e;</a>", ""}, // may be declared in the external subset
        {"<?xml version='1.0' standalone='yes'?><!DOCTYPE a SYSTEM 'a.dtd'><a>&e;</a>", "Line 1: Entity 'e' not "
                                                                                         "declared."},
        {"<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</b></a>", "Line 1: the entity 'e' is not well-formed: <b> is not "
                                                           "closed inside the entity."},
        {"<!DOCTYPE a [<!ENTITY e '&f;'><!ENTITY f '&e;'>]><a>&e;</a>", "Line 1: the entity 'e' refers to itself, "
                                                                        "directly or through other entities."},
        {"<!DOCTYPE a [<!ENTITY e '&#60;'>]><a x='&e;'/>", "Line 1: the entity 'e' holds \"<\", which an attribute value "
                                                           "cannot."},
        {"<!DOCTYPE a [<!ENTITY e '&#38;#60;'>]><a x='&e;'>&e;</a>", ""},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.xml'>]><a x='&e;'/>", "Line 1: an attribute value cannot use the external "
                                                                  "entity 'e'."},
        {"<!DOCTYPE a [<!NOTATION n SYSTEM 'n'><!ENTITY e SYSTEM 'e' NDATA n>]><a>&e;</a>",
         "Line 1: the entity 'e' is unparsed (declared with NDATA) and cannot be used in text."},
    });
}

// Namespace names of any length, written out or built from entities, are
// accepted, checked and compared whole.
TEST(XmlWellFormedRules, LongNamespaceNames)
{
    // The start is 27 characters, "invoice/" repeated adds 240 and "v2" adds 2, which makes 269.
    // The assertion below keeps the name above 256 if someone shortens the text.
    const QString name = "http://schemas.example.org/" + QString("invoice/").repeated(30) + "v2";
    ASSERT_GT(name.size(), 256);
    // ns holds the whole name and half its first 100 characters, so one name can be spelled in
    // several ways: written out, as &ns;, or as &half; followed by the other 169 characters.
    const QString dtd = "<!DOCTYPE r [<!ENTITY ns '" + name + "'><!ENTITY half '" + name.first(100) + "'>]>";
    const QString rest = name.sliced(100);
    // The expected text quotes the name in full and after expansion, so a name cut short or left
    // with its references unexpanded would fail the comparison.
    const QString same = "the attributes p:x and q:x in <r> are the same attribute: both prefixes stand for \"" + name
        + "\".";
    // One row spells a single character as a reference: rest[0] is the n of "invoice", so &#110;
    // stands between the first 100 characters and the last 168, and the name must still equal its
    // plain spelling. In other rows an x added at the very end must make a different name, and a
    // space there must still be found.
    const struct {
        QString input, message;
    } cases[] = {
        {"<invoice xmlns=\"" + name + "\"/>", ""},
        {"<r xmlns:p='" + name + "' p:x='1'><p:a/></r>", ""},
        {dtd + "<r xmlns:p='&ns;' xmlns:q='&half;" + rest + "' p:x='1'/>", ""},
        {dtd + "<r xmlns:p='&ns;' xmlns:q='" + name + "' p:x='1' q:x='2'/>", "Line 1: " + same},
        {dtd + "<r xmlns:p='&half;" + rest + "' xmlns:q='" + name.first(100) + "&#" + QString::number(rest[0].unicode())
             + ";" + rest.sliced(1) + "' p:x='1' q:x='2'/>",
         "Line 1: " + same},
        {"<r xmlns:p='" + name + "' xmlns:q='" + name + "x' p:x='1' q:x='2'/>", ""},
        {"<r xmlns:p='" + name + " x'/>", "Line 1: the namespace name \"" + name + " x\" of xmlns:p in <r> is not a "
                                                                                   "valid URI reference."},
        {"<r xmlns:p='" + name + "' xmlns:q='" + name + " x'/>", "Line 1: the namespace name \"" + name
                                                                     + " x\" of xmlns:q in <r> is not a valid URI "
                                                                       "reference."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.input), c.message) << c.input.toStdString();
}

// Many prefixed attributes whose namespaces share one long name: the
// duplicate check stays linear, and still finds the pair.
TEST(XmlWellFormedRules, ManyAttributesInOneLongNamespace)
{
    // The name is 100,004 characters long and 40,000 attributes lie in its namespace. Comparing or
    // hashing the whole name for each attribute would read about four billion characters.
    const QString name = "urn:" + QString("n").repeated(100000);
    QString attrs;
    // p and q stand for the same namespace, so the local names have to differ for the document to
    // pass: a0 to a19999 under p and b0 to b19999 under q. The extra q:a19999 added below then
    // clashes with exactly one attribute, the p:a19999 near the end.
    for (int i = 0; i < 20000; ++i)
        attrs += QString(" p:a%1='' q:b%1=''").arg(i);
    const QString head = "<r xmlns:p='" + name + "' xmlns:q='" + name + "'" + attrs;
    EXPECT_EQ(ErrorOf(head + "/>"), QString());
    // Only the beginning is compared, up to the first characters of the long name, so the test
    // does not fix how much of that name the message quotes.
    EXPECT_TRUE(ErrorOf(head + " q:a19999=''/>")
                    .startsWith("Line 1: the attributes p:a19999 and q:a19999 in <r> are the same attribute: both "
                                "prefixes stand for \"urn:nnn"));
}

// A namespace name that entities make far longer than the document is
// refused by the work bound, not built.
TEST(XmlWellFormedRules, NamespaceNameExpansionIsBounded)
{
    // e0 is the five characters urn:x and each later entity is the one before it twice. So e10
    // stands for 5 * 1024 = 5,120 characters and e40 for more than five trillion, while the
    // declarations themselves stay short.
    QString dtd = "<!DOCTYPE r [<!ENTITY e0 'urn:x'>";
    for (int i = 1; i <= 40; ++i)
        dtd += QString("<!ENTITY e%1 '&e%2;&e%2;'>").arg(i).arg(i - 1);
    EXPECT_EQ(ErrorOf(dtd + "]><r xmlns:p='&e40;'/>"),
              "Line 1: the namespaces of this document's entities and attribute defaults take too long to check; "
              "the check stops here.");
    // The same declarations pass when only e10 is used. What counts is the expansion that the
    // document asks for, not the mere presence of deeply nested entities.
    EXPECT_EQ(ErrorOf(dtd + "]><r xmlns:p='&e10;'/>"), QString());
}

// The first definition of an attribute binds, with or without a default;
// later ones are ignored.
TEST(XmlWellFormedRules, FirstAttributeDefinitionBinds)
{
    // p is left undeclared in the p:a rows, so a default that takes effect gives <r> an unbound
    // attribute and an error; an empty message proves that the default was ignored. The xmlns:p
    // rows work the other way round, since <p:x/> passes only if the default binds p. The last row
    // shows that a definition for s does not count as the first one for r.
    ExpectMessages({
        {"<!DOCTYPE r [<!ATTLIST r p:a CDATA #IMPLIED><!ATTLIST r p:a CDATA \"v\">]><r/>", ""},
        {"<!DOCTYPE r [<!ATTLIST r p:a CDATA #REQUIRED><!ATTLIST r p:a CDATA \"v\">]><r/>", ""},
        {"<!DOCTYPE r [<!ATTLIST r p:a CDATA #IMPLIED p:a CDATA \"v\">]><r/>", ""},
        {"<!DOCTYPE r [<!ATTLIST r p:a CDATA \"v\"><!ATTLIST r p:a CDATA #IMPLIED>]><r/>",
         "Line 1: the prefix \"p\" of the attribute p:a in <r> is not bound to a namespace: add xmlns:p=\"...\" to it "
         "or to an element around it."},
        {"<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA #IMPLIED><!ATTLIST r xmlns:p CDATA \"urn:a\">]><r><p:x/></r>",
         "Line 1: the prefix \"p\" of <p:x> is not bound to a namespace: add xmlns:p=\"...\" to it or to an element "
         "around it."},
        {"<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA \"urn:a\"><!ATTLIST r xmlns:p CDATA #IMPLIED>]><r><p:x/></r>", ""},
        {"<!DOCTYPE r [<!ATTLIST s xmlns:p CDATA #IMPLIED><!ATTLIST r xmlns:p CDATA \"urn:a\">]><r><p:x/></r>", ""},
    });
}

// After a reference to a parameter entity that is not read, entity and
// attribute-list declarations are checked but not processed, unless the
// document is standalone.
TEST(XmlWellFormedRules, DeclarationsAfterAnUnreadParameterEntity)
{
    // The same subsets are tried with and without this declaration because it changes the outcome
    // both ways. It makes declarations after %ext; count, and it forbids using an entity that was
    // declared inside a parameter entity. A later direct declaration of that entity does not help,
    // because the first one binds.
    const QString standalone = "<?xml version='1.0' standalone='yes'?>";
    // Declaring ext has no effect by itself. The reference %ext; is the point after which
    // declarations stop counting, so the rows move a declaration before and after that reference.
    const QString ext = "<!ENTITY % ext SYSTEM 'defs.ent'>";
    // Most rows use a declaration that shows whether it was processed: an empty default for
    // xmlns:p, or an entity that leaves <b> open. Such a declaration gives an error if it counts
    // and none if it is ignored.
    const struct {
        QString input, message;
    } cases[] = {
        {"<!DOCTYPE r [" + ext + " %ext; <!ATTLIST r xmlns:p CDATA \"\">]><r/>", ""},
        {standalone + ("<!DOCTYPE r [" + ext + " %ext; <!ATTLIST r xmlns:p CDATA \"\">]><r/>"),
         "Line 1: xmlns:p in <r> is empty: a prefix must be bound to a namespace name."},
        {"<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA \"\">" + ext + " %ext;]><r/>",
         "Line 1: xmlns:p in <r> is empty: a prefix must be bound to a namespace name."},
        {"<!DOCTYPE r [" + ext + " %ext; <!ENTITY e '<b>'>]><r>&e;</r>", ""},
        {standalone + ("<!DOCTYPE r [" + ext + " %ext; <!ENTITY e '<b>'>]><r>&e;</r>"),
         "Line 1: the entity 'e' is not well-formed: <b> is not closed inside the entity."},
        {"<!DOCTYPE r [<!ENTITY e '<b/>'>" + ext + " %ext; <!ENTITY e '<b>'>]><r>&e;</r>", ""},
        {"<!DOCTYPE r [<!ENTITY e '<b>'>" + ext + " %ext;]><r>&e;</r>",
         "Line 1: the entity 'e' is not well-formed: <b> is not closed inside the entity."},
        {"<!DOCTYPE r SYSTEM 'r.dtd' [%undeclared; <!ATTLIST r xmlns:p CDATA ''>]><r/>", ""},
        {"<!DOCTYPE r [" + ext + "<!ENTITY % pe '<!ATTLIST r xmlns:p CDATA \"\">'> %ext; %pe;]><r/>", ""},
        {"<!DOCTYPE r [" + ext + "<!ENTITY % pe '<!ATTLIST r xmlns:p CDATA \"\">'> %pe; %ext;]><r/>",
         "Line 1: xmlns:p in <r> is empty: a prefix must be bound to a namespace name."},
        {"<!DOCTYPE r [" + ext + " %ext; <!ENTITY % pe '<!ATTLIST r xmlns:p CDATA \"\">'> %pe;]><r/>", ""},
        // With standalone="yes", an entity the document uses must be declared
        // outside parameter entities.
        {standalone + ("<!DOCTYPE r [<!ENTITY % pe '<!ENTITY e \"v\">'> %pe;]><r>&e;</r>"),
         "Line 1: the entity 'e' is declared inside a parameter entity, which a standalone document cannot use for it."},
        {standalone + ("<!DOCTYPE r [<!ENTITY % pe '<!ENTITY e \"v\">'> %pe;]><r a='&e;'/>"),
         "Line 1: the entity 'e' is declared inside a parameter entity, which a standalone document cannot use for it."},
        {standalone + ("<!DOCTYPE r [<!ENTITY % pe '<!ENTITY e \"v\"><!ATTLIST r a CDATA \"&e;\">'> %pe;]><r/>"), ""},
        {standalone + ("<!DOCTYPE r [<!ENTITY % pe '<!ENTITY e \"v\">'> %pe;<!ENTITY e 'w'>]><r>&e;</r>"),
         "Line 1: the entity 'e' is declared inside a parameter entity, which a standalone document cannot use for it."},
        {standalone + ("<!DOCTYPE r [<!ENTITY % pe '<!ENTITY f \"v\">'> %pe;<!ENTITY e '&f;'>]><r>&e;</r>"),
         "Line 1: the entity 'e' is not well-formed: the entity 'f' is declared inside a parameter entity, which a "
         "standalone document cannot use for it."},
        {"<!DOCTYPE r [<!ENTITY % pe '<!ENTITY e \"v\">'> %pe;]><r>&e;</r>", ""},
        // What follows is still checked.
        {"<!DOCTYPE r [" + ext + " %ext; <!ATTLIST r a CDATA '&#0;'>]><r/>", "Line 1: Invalid character reference."},
        {"<!DOCTYPE r [" + ext + " %ext; <!ATTLIST r a CDATA '<'>]><r/>",
         "Line 1: the document type declaration is not well-formed: the default value of a contains \"<\"; write "
         "&lt; instead."},
        {"<!DOCTYPE r [" + ext + " %ext; <!ENTITY e 'v' x>]><r/>",
         "Line 1: the document type declaration is not well-formed: expected \">\" to end <!ENTITY ...>."},
        {"<!DOCTYPE r [" + ext + " %ext; <!ENTITY e '&#0;'>]><r/>", "Line 1: Invalid character reference."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.input), c.message) << c.input.toStdString();
}

// `count` empty elements (left open) under an attribute list of `defaults`
// namespaced defaults: half declare a prefix, half are attributes in it.
QString DefaultsOnEveryElement(int count, int defaults)
{
    // Each pass adds two defaults, a declaration and an attribute that uses it, so 100 gives the
    // fifty prefixes n0 to n49. An odd number would be rounded down.
    QString list;
    for (int i = 0; i < defaults / 2; ++i)
        list += QString(" xmlns:n%1 CDATA 'urn:example:n%1' n%1:a CDATA 'v'").arg(i);
    return "<!DOCTYPE r [<!ATTLIST p" + list + ">]>\n<r>" + QString("<p/>").repeated(count);
}

// `count` elements (left open) binding a prefix each to a different namespace
// name built from one entity of 5,000 characters.
QString NamesFromOneEntity(int count)
{
    // "urn:" and 4,996 letters make the 5,000 characters. The number after &u; makes each name
    // different, so no name can reuse the result for another: 300 elements stand for about 1.5
    // million characters of namespace names, from a far shorter text.
    QString names = "<!DOCTYPE r [<!ENTITY u 'urn:" + QString(4996, 'u') + "'>]>\n<r>";
    for (int i = 0; i < count; ++i)
        names += QString("<a xmlns:p='&u;/%1'/>").arg(i);
    return names;
}

// Which declarations count, compared with expat (python3's pyexpat), which
// reads internal parameter entities but no external ones (it has no
// handler for them), and checks prefixes.
TEST(XmlWellFormedRules, DeclarationsThatCountAgreeWithExpat)
{
    const QString python = QStandardPaths::findExecutable("python3");
    // Without python3 there is nothing to compare with, so the test is skipped and does not count
    // as a failure.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The script splits its input at NUL bytes, which cannot occur in an XML document, and prints
    // one line for each piece, 1 for accepted and 0 for refused. Giving a namespace separator is
    // what turns on expat's prefix checks. Parameter entities are not read by default, so that is
    // set before Parse.
    const QString script = "import sys, xml.parsers.expat as E\n"
                           "for d in sys.stdin.buffer.read().split(b'\\0'):\n"
                           "    p = E.ParserCreate(namespace_separator=' ')\n"
                           "    p.SetParamEntityParsing(E.XML_PARAM_ENTITY_PARSING_ALWAYS)\n"
                           "    try:\n"
                           "        p.Parse(d, True)\n"
                           "        print(1)\n"
                           "    except E.ExpatError:\n"
                           "        print(0)\n";
    const QString standalone = "<?xml version='1.0' standalone='yes'?>";
    const QString ext = "<!ENTITY % ext SYSTEM 'defs.ent'>";
    // pe carries an empty default for xmlns:p, which is an error once %pe; is read and counts.
    // Whether %ext; comes before or after that reference decides the verdict.
    const QString pe = "<!ENTITY % pe '<!ATTLIST r xmlns:p CDATA \"\">'>";
    const QString long1 = "urn:" + QString("x").repeated(300);
    // Many of these repeat rows of the tables above. A mistake made both in the code and in a
    // hand-written expectation would pass there, but shows up against an independent parser.
    const QStringList docs = {
        "<!DOCTYPE r [" + ext + " %ext; <!ATTLIST r xmlns:p CDATA ''>]><r/>",
        standalone + "<!DOCTYPE r [" + ext + " %ext; <!ATTLIST r xmlns:p CDATA ''>]><r/>",
        "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA ''>" + ext + " %ext;]><r/>",
        "<!DOCTYPE r [" + ext + " %ext; <!ENTITY e '<b>'>]><r>&e;</r>",
        standalone + "<!DOCTYPE r [" + ext + " %ext; <!ENTITY e '<b>'>]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e '<b/>'>" + ext + " %ext; <!ENTITY e '<b>'>]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e '<b>'>" + ext + " %ext;]><r>&e;</r>",
        "<!DOCTYPE r SYSTEM 'r.dtd' [%undeclared; <!ATTLIST r xmlns:p CDATA ''>]><r/>",
        "<!DOCTYPE r [" + ext + pe + " %ext; %pe;]><r/>",
        "<!DOCTYPE r [" + ext + pe + " %pe; %ext;]><r/>",
        "<!DOCTYPE r [" + ext + " %ext; " + pe + " %pe;]><r/>",
        standalone + "<!DOCTYPE r [" + ext + " %ext; " + pe + " %pe;]><r/>",
        standalone + "<!DOCTYPE r [<!ENTITY % pe '<!ENTITY e \"v\">'> %pe;]><r>&e;</r>",
        standalone + "<!DOCTYPE r [<!ENTITY % pe '<!ENTITY e \"v\">'> %pe;<!ENTITY e 'w'>]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % pe '<!ENTITY e \"v\">'> %pe;]><r>&e;</r>",
        "<!DOCTYPE r [<!ATTLIST r p:a CDATA #IMPLIED><!ATTLIST r p:a CDATA 'v'>]><r/>",
        "<!DOCTYPE r [<!ATTLIST r p:a CDATA 'v'><!ATTLIST r p:a CDATA #IMPLIED>]><r/>",
        "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA #REQUIRED><!ATTLIST r xmlns:p CDATA 'urn:a'>]><r><p:x/></r>",
        "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA 'urn:a'><!ATTLIST r xmlns:p CDATA #IMPLIED>]><r><p:x/></r>",
        "<r xmlns='" + long1 + "' xmlns:p='" + long1 + "'><p:a/></r>",
        "<r xmlns:p='" + long1 + "' xmlns:q='" + long1 + "' p:x='1' q:x='2'/>",
        "<!DOCTYPE r [<!ENTITY n '" + long1 + "'>]><r xmlns:p='&n;' xmlns:q='" + long1 + "' p:x='1' q:x='2'/>",
        // Work that grows with the text only.
        DefaultsOnEveryElement(2500, 100) + "</r>",
        DefaultsOnEveryElement(100000, 40) + "</r>",
        NamesFromOneEntity(300) + "</r>",
    };
    QStringList verdicts;
    QString errors;
    // A fatal failure inside the helper would return only from the helper. The macro ends this
    // test as well, so that the checks below do not run on incomplete results.
    ASSERT_NO_FATAL_FAILURE(RunPythonPerDocument(python, script, docs, &verdicts, &errors));
    // Verdicts are matched to documents by position, so the two lists must have the same length
    // before any verdict is used. Otherwise the test is skipped and prints what the script
    // reported.
    if (verdicts.size() != docs.size())
        GTEST_SKIP() << "pyexpat is not usable: " << errors.toStdString();
    // Only acceptance is compared, because the two parsers word their errors differently.
    for (int i = 0; i < docs.size(); ++i)
        EXPECT_EQ(ErrorOf(docs[i]).isEmpty(), verdicts[i] == "1") << docs[i].toStdString();
}

// Attribute defaults cost the same on every element: a document of many
// small elements with a few namespaced defaults is checked, however long.
TEST(XmlWellFormedRules, DefaultsOnManyElements)
{
    // The xml prefix needs no declaration and xlink is bound on the root, so each <p/> takes four
    // valid prefixed defaults, 280,000 for the 70,000 elements.
    const QString head = "<!DOCTYPE r [<!ATTLIST p xml:space (default|preserve) 'preserve' xml:lang CDATA 'en' "
                         "xlink:type CDATA 'simple' xlink:show CDATA 'embed'>]>\n"
                         "<r xmlns:xlink='http://www.w3.org/1999/xlink'>";
    EXPECT_EQ(ErrorOf(head + QString("<p/>").repeated(70000) + "</r>"), QString());
    // The faulty element is the last one. Finding its error shows that the check went through all
    // the elements before it and did not give up quietly on the way.
    EXPECT_EQ(ErrorOf(head + QString("<p/>").repeated(70000) + "<p xlink:type='x' xmlns:q='' /></r>"),
              "Line 2: xmlns:q in <p> is empty: a prefix must be bound to a namespace name.");
}

// Exponential expansion stays linear: each entity is judged once.
TEST(XmlWellFormedRules, NestedEntitiesAreReadOnce)
{
    // e40 stands for 2^40 copies of the element in e0, so walking through the expansion would not
    // finish. Judged once each, e0 to e40 are only 41 entities.
    QString dtd = "<!DOCTYPE a [<!ENTITY e0 '<b x=\"1\"/>'>";
    for (int i = 1; i <= 40; ++i)
        dtd += QString("<!ENTITY e%1 '&e%2;&e%2;'>").arg(i).arg(i - 1);
    EXPECT_EQ(ErrorOf(dtd + "]><a>&e40;</a>"), QString());
    // Adds an entity that is used in an attribute value, so the document has both kinds of use, in
    // an attribute and in content.
    EXPECT_EQ(ErrorOf(dtd + "<!ENTITY v '1'>]><a x='&v;'>&e40;</a>"), QString());
}

// Namespace checks that entities and attribute defaults repeat wherever they
// are used stay in proportion to the input: a document built to multiply
// them is refused once it has cost that much. The same entity, or an element
// of the same type, used again under the same bindings costs nothing more.
TEST(XmlWellFormedRules, RepeatedNamespaceWorkIsBounded)
{
    const QString tooLong = "the namespaces of this document's entities and attribute defaults take too long to check; "
                            "the check stops here.";
    // The string is unfinished until the line that appends the entity: the loop works inside an
    // open <!ATTLIST. It gives <a> 2,000 prefixed defaults, p0:x to p1999:x, while bindings
    // collects the declarations of the same prefixes for the root.
    QString dtd = "<!DOCTYPE r [<!ATTLIST a";
    QString bindings;
    for (int i = 0; i < 2000; ++i) {
        dtd += QString(" p%1:x CDATA 'v'").arg(i);
        bindings += QString(" xmlns:p%1='urn:%1'").arg(i);
    }
    // The entity value stands in single quotes, so the attributes inside it use double quotes. It
    // holds one element with 2,000 prefixed attributes, and all of those prefixes must be bound
    // wherever &e; is used.
    QString entity = "<!ENTITY e '<b";
    for (int i = 0; i < 2000; ++i)
        entity += QString(" p%1:y=\"\"").arg(i);
    entity += "/>'>";
    dtd += ">" + entity + "]><r" + bindings + ">";
    // A single use is the baseline: 2,000 defaults and 2,000 bindings are no reason to refuse a
    // document.
    EXPECT_EQ(ErrorOf(dtd + "<a/></r>"), QString());
    // All 6,000 elements stand under the root's bindings, so the result for the first one holds
    // for the rest.
    EXPECT_EQ(ErrorOf(dtd + QString("<a/>").repeated(6000) + "</r>"), QString());
    // Each <c/> ends before the <a/> after it begins, so its binding of z is already gone and <a/>
    // is again under the root's bindings.
    EXPECT_EQ(ErrorOf(dtd + QString("<c xmlns:z='urn:z'/><a/>").repeated(6000) + "</r>"), QString());
    // Here <a/> is inside <c>, which adds a binding of its own each time. Checking 2,000 defaults
    // again in 6,000 places makes 12 million checks from a short text, and this is the growth that
    // the bound has to stop.
    EXPECT_EQ(ErrorOf(dtd + QString("<c xmlns:z='urn:z'><a/></c>").repeated(6000) + "</r>"), "Line 1: " + tooLong);
    // The same three arrangements follow with the entity in place of <a/>, and the verdicts are
    // the same: side by side passes, nested inside a new binding is refused.
    EXPECT_EQ(ErrorOf(dtd + QString("&e;").repeated(6000) + "</r>"), QString());
    EXPECT_EQ(ErrorOf(dtd + QString("<c xmlns:z='urn:z'/>&e;").repeated(6000) + "</r>"), QString());
    EXPECT_EQ(ErrorOf(dtd + QString("<c xmlns:z='urn:z'>&e;</c>").repeated(6000) + "</r>"), "Line 1: " + tooLong);
}

// Work that grows only with the text is never refused: many elements that
// take many namespaced defaults, and many namespace names built from one long
// entity (which xmllint and expat accept too).
TEST(XmlWellFormedRules, LinearNamespaceWorkIsAccepted)
{
    const auto defaults = DefaultsOnEveryElement;
    EXPECT_EQ(ErrorOf(defaults(2500, 100) + "</r>"), QString());
    // This asks for four million defaults and must still pass. Each <p/> binds prefixes through
    // its own defaults, but the elements stand side by side in <r> and so start from the same
    // outer bindings, unlike the <a/> inside <c> in the test above.
    EXPECT_EQ(ErrorOf(defaults(100000, 40) + "</r>"), QString());
    // The element's own xmlns:n7 replaces the default that binds n7, so the result for the 100,000
    // plain elements before it must not be reused here.
    EXPECT_EQ(ErrorOf(defaults(100000, 40) + "<p xmlns:n7=''/></r>"),
              "Line 2: xmlns:n7 in <p> is empty: a prefix must be bound to a namespace name.");
    // With prefixed attributes of their own, some setting a default.
    const QString own = "<p xml:lang='en' n1:a='w' n2:b='x'/>";
    // A count of 0 gives only the declaration and the open root. In each element n1:a replaces a
    // default of the same name, while n2:b is an additional attribute whose prefix is bound only
    // by the element's own defaults.
    EXPECT_EQ(ErrorOf(defaults(0, 100) + own.repeated(50000) + "</r>"), QString());
    const QString names = NamesFromOneEntity(300);
    EXPECT_EQ(ErrorOf(names + "</r>"), QString());
    // The space after the reference makes the name an invalid URI reference. It comes after 300
    // valid names built from the same entity, so passing those must not excuse this one.
    EXPECT_TRUE(ErrorOf(names + "<a xmlns:p='&u; x'/></r>").startsWith("Line 2: the namespace name \"urn:uuu"));
}

// An element whose defaults passed under some bindings is checked again
// under others; the bindings its defaults make hold inside it only.
TEST(XmlWellFormedRules, DefaultsAreCheckedAgainUnderOtherBindings)
{
    // a:x and b:x clash only when a and b are bound to the same name, so the same <p/> passes or
    // fails according to the elements around it.
    const QString two = "<!DOCTYPE r [<!ATTLIST p a:x CDATA '1' b:x CDATA '2'>]>";
    // Here <p> binds c through a default and <q> has a default that needs c, so an empty <q/>
    // passes inside <p> and fails outside it.
    const QString bind = "<!DOCTYPE r [<!ATTLIST p xmlns:c CDATA 'urn:c'><!ATTLIST q c:x CDATA '1'>]>";
    const QString same = "Line 1: the attributes a:x and b:x in <p> are the same attribute: both prefixes stand for "
                         "\"urn:1\".";
    const QString unbound = "Line 1: the prefix \"c\" of the attribute c:x in <q> is not bound to a namespace: add "
                            "xmlns:c=\"...\" to it or to an element around it.";
    // Several refused rows first use <p/> or &e; where it is accepted and then again under other
    // bindings. If the first result were simply reused, the error would be missed.
    const struct {
        QString input, message;
    } cases[] = {
        {two + "<r xmlns:a='urn:1' xmlns:b='urn:2'><p/><p/><q xmlns:b='urn:3'><p/></q><p/></r>", ""},
        {two + "<r xmlns:a='urn:1' xmlns:b='urn:2'><p/><p/><q xmlns:b='urn:1'><p/></q></r>", same},
        {two + "<r xmlns:a='urn:1' xmlns:b='urn:2'><q xmlns:b='urn:1'/><p/><q xmlns:b='urn:1'>\n<p/></q></r>",
         "Line 2: " + same.sliced(8)},
        {two + "<r xmlns:a='urn:1' xmlns:b='urn:2'><p/><p a:x='3' b:y='4' xml:lang='en'/><p b:x='5'/></r>", ""},
        {two + "<r xmlns:a='urn:1' xmlns:b='urn:2' xmlns:c='urn:1'><p/><p b:y='4'/><p c:x='5'/></r>",
         "Line 1: the attributes c:x and a:x in <p> are the same attribute: both prefixes stand for \"urn:1\"."},
        {two + "<r xmlns:a='urn:1' xmlns:b='urn:2'><p/><p d:y='4'/></r>",
         "Line 1: the prefix \"d\" of the attribute d:y in <p> is not bound to a namespace: add xmlns:d=\"...\" to it "
         "or to an element around it."},
        {bind + "<r><p><c:y/><q/></p><p><q/><c:y/></p></r>", ""},
        {bind + "<r><p/><p c:y='1' c:z='2'/></r>", ""},
        {"<!DOCTYPE r [<!ATTLIST p xmlns:c CDATA 'urn:c' xmlns:d CDATA 'urn:c'>]><r><p/><p c:y='1' d:z='2'/><p c:y='1' "
         "d:y='2'/></r>",
         "Line 1: the attributes c:y and d:y in <p> are the same attribute: both prefixes stand for \"urn:c\"."},
        {bind + "<r><p><q/></p><p><q/></p><q/></r>", unbound},
        {bind + "<r><p/><q/></r>", unbound},
        {bind + "<r><p><q/></p><p/><c:y/></r>",
         "Line 1: the prefix \"c\" of <c:y> is not bound to a namespace: add xmlns:c=\"...\" to it or to an element "
         "around it."},
        {"<!DOCTYPE r [<!ENTITY e '<z:b/>'>]><r><c xmlns:z='urn:z'>&e;</c><c xmlns:z='urn:z'>&e;</c></r>", ""},
        {"<!DOCTYPE r [<!ENTITY e '<z:b/>'>]><r><c xmlns:z='urn:z'>&e;</c>&e;</r>",
         "Line 1: the prefix \"z\" used in the entity 'e' is not bound to a namespace where the entity is used."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.input), c.message) << c.input.toStdString();
}

// A random document from good and bad pieces of every kind of construct.
// Documents that xmllint judges by its own rules rather than XML's are not
// made: an unknown encoding name, a repeated element declaration, entities
// nested more than 16 deep, a missing space after "<!DOCTYPE", a version
// "1.", or an entity used in content that refers to an undeclared one where
// an external subset may declare it.
class DocumentMaker {
public:
    // The seed fixes the sequence of random numbers, so a document that fails can be made again by
    // running the same build. All methods draw from this one generator, which means that one more
    // draw anywhere changes the documents made after it.
    explicit DocumentMaker(unsigned seed) : rng(seed) {}

    QString Make()
    {
        // Chosen before any piece, because the other methods read it. Six documents in ten draw
        // mainly from pieces that are well-formed by themselves. Such a document can still be
        // refused, for example through an &e; that was not declared or one of the rare bad names,
        // so clean is a tendency and not a verdict.
        clean = Chance(60);
        QString d;
        if (Chance(30))
            d += Pick(clean ? QStringList{"<?xml version='1.0'?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                                          "<?xml version='1.0' standalone='yes'?>", "<?xml version='1.1' standalone='no' ?>"}
                            : QStringList{"<?xml version='2.0'?>", "<?xml encoding='UTF-8'?>", "<?xml version='1.0'?>",
                                          "<?xml version='1.0' standalone='maybe'?>", "<?xml version='1.0'encoding='UTF-8'?>",
                                          "<?xml version='1.0' standalone='no' encoding='UTF-8'?>", " <?xml version='1.0'?>"});
        if (Chance(10))
            d += Pick({"<!-- c -->", "<?p?>", " \n"});
        if (Chance(50)) {
            // The empty string is listed twice, so half of the declarations have no external
            // identifier. This matters for the verdict because an undeclared entity may be
            // accepted when there is an external subset.
            const QString ext = Pick({"", " SYSTEM 'a.dtd'", " PUBLIC 'p' 's'", ""});
            QString decls;
            QStringList used;
            // Makes up to five declarations and leaves out one whose text was drawn before. The
            // clean list has only one text for each element, so it cannot declare an element
            // twice.
            for (int k = int(rng() % 6); k > 0; --k) {
                const QString decl = Declaration();
                if (!used.contains(decl))
                    decls += decl;
                used << decl;
            }
            d += "<!DOCTYPE a" + ext + (Chance(85) ? " [" + decls + "]>" : ">") + Pick({"", "\n"});
        }
        // Three roots in ten bind p and q to the same name, so p:x and q:x together in one element
        // become a duplicate attribute. The others take a random root name and depend on
        // Attributes for their bindings.
        d += Chance(30) ? "<a xmlns:p='u' xmlns:q='u'>" + Content(1) + "</a>" : Element(0);
        // Half of these endings are allowed after the root: the comment, the processing
        // instruction and the line break. Text, a second element and a character reference make
        // the document bad.
        if (Chance(10))
            d += Pick({"<!-- c -->", "<?p?>", "\n", "text", "<b/>", "&#32;"});
        return d;
    }

private:
    // The remainder of the raw number is used instead of a library distribution, because mt19937
    // gives the same numbers everywhere while distributions may differ between standard libraries.
    bool Chance(int percent) { return int(rng() % 100) < percent; }
    // The list must not be empty, since its size is the divisor. An entry that is repeated has a
    // larger share. The whole list is built before one entry is chosen, so entries that draw
    // random numbers use them up even when they are not picked.
    QString Pick(const QStringList& list) { return list[int(rng() % list.size())]; }

    QString Name()
    {
        // Of 1,000 draws in a clean document, about 3 give a name that is never valid and 17 one
        // with a colon; in other documents it is 50 and 100. A name with a colon may still be
        // valid, such as xml:lang, or p:x where p is bound.
        const int r = int(rng() % 1000);
        if (r < (clean ? 3 : 50))
            return Pick({"1a", "-a", ".a", U("\u0300a"), U("\u037E"), U("a\u00D7"), U("\u2190"), U("\U000F0000"),
                         U("\u3000"), "a/b"});
        if (r < (clean ? 20 : 150))
            return Pick({"a:b", ":a", "a:", "a:b:c", "p:x", "q:x", "xml:lang", "xmlns:q", "r:1x", U("p:日本")});
        return Pick({"a", "b", "c", U("oraș"), U("ሰላም"), U("ខ្មែរ"), U("සිංහල"), U("မြန်မာ"), U("㐀x"), U("\U00020000"),
                     U("\U00010000"), U("x·y"), "_x", "x-y.z", U("é"), U("a\u0300"), U("\u2070x"), U("日本"),
                     U("\U000EFFFF"), U("x\u203F")});
    }

    QString Quoted(QString v)
    {
        const QString q = Chance(50) ? "'" : "\"";
        // The chosen quote is removed from the value so that it cannot end the literal early. The
        // value <!ENTITY e 'v'> in single quotes therefore loses its inner pair and becomes a bad
        // declaration, while in double quotes it stays whole.
        return q + v.remove(q) + q;
    }

    QString Reference()
    {
        // One clean draw in twenty falls through to the bad list. The references in the clean list
        // are not certain to pass either, because &e;, &f; and &g; are declared only if
        // Declaration happened to make them.
        if (clean && Chance(95))
            return Pick({"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x1F600;", "&e;", "&f;", "&g;"});
        return Pick({"&#0;", "&#x110000;", "&undef;", "&u;", "&n;", "&x", "&", "&#;", "&#X41;", "&pe;", "&e;"});
    }

    QString Attributes()
    {
        QString out;
        // The list serves as a weighted count: no attribute and one attribute have two chances in
        // seven each, while two, three and five have one chance each.
        for (int k = Pick({"0", "0", "1", "1", "2", "3", "5"}).toInt(); k > 0; --k) {
            // The number is split into bands: 15 in 100 for a prefix declaration, 5 for a default
            // namespace, then 3 for a name without a value and 3 for a value without quotes. Those
            // last two apply only outside clean documents; a clean one falls through to an
            // ordinary attribute.
            const int r = int(rng() % 100);
            if (r < 15) {
                const QString p = clean ? Pick({"p", "q", "r"}) : Pick({"p", "q", "xml", "xmlns", "r"});
                const QString uri = clean ? Pick({"u", "urn:x", "http://e/x"})
                                          : Pick({"u", "urn:x", "", "a b", "http://www.w3.org/XML/1998/namespace",
                                                  "http://www.w3.org/2000/xmlns/", U("é"), "%41", "#f", "//h:1/p"});
                out += " xmlns:" + p + "=" + Quoted(uri);
            } else if (r < 20) {
                out += " xmlns=" + Quoted(clean ? "urn:d" : Pick({"", "a b", "urn:d", "http://www.w3.org/2000/xmlns/"}));
            } else if (r < 23 && !clean) {
                out += " " + Name();
            } else if (r < 26 && !clean) {
                out += " " + Name() + "=v";
            } else {
                // References in namespace names are left out: xmllint reads
                // them without expanding entities.
                const QString name = Name();
                // Name can return xmlns:q. The value is then fixed to u, and because it is not
                // empty the loop below adds nothing, which keeps references out of this namespace
                // name too.
                QString value = name.startsWith("xmlns") ? "u" : "";
                for (int j = value.isEmpty() ? int(rng() % 4) : 0; j > 0; --j)
                    value += Chance(30) ? Reference() : (Chance(5) && !clean ? "<" : Pick({"v", "1", "x y", "\n", "\t", ">"}));
                // Outside clean documents one draw in four puts nothing before the attribute, so
                // it runs into the text in front of it.
                out += Pick({" ", " ", " \n", clean ? " " : ""}) + name + "=" + Quoted(value);
            }
        }
        return out;
    }

    QString Content(int depth)
    {
        QString out;
        // Depth keeps the documents small: up to four pieces above depth 4 and at most one from
        // there on. Four pieces in ten are elements, so at depth 4 and below a call leads to
        // another element only one time in five, and the recursion dies out.
        for (int k = int(rng() % (depth < 4 ? 5 : 2)); k > 0; --k) {
            const int r = int(rng() % 100);
            // "]]" and ">" are each allowed in text, but if one clean draw follows the other they
            // form "]]>", which text may not hold. This is one more way for a clean document to be
            // refused.
            if (r < 30)
                out += clean ? Pick({"text", " ", "\n", "x y", "]]", ">"}) : Pick({"text", "]]>", "x y"});
            else if (r < 45)
                out += Reference();
            else if (r < 50)
                out += clean ? Pick({"<!-- c -->", "<!---->"}) : Pick({"<!-- a -- b -->", "<!-- x --->", "<!-- c -->"});
            else if (r < 55)
                out += clean ? Pick({"<?p x?>", "<?p?>", "<?xml-s x?>"})
                             : Pick({"<?xml version='1.0'?>", "<?p:q x?>", "<?XmL x?>", "<? p?>", "<?p?>"});
            else if (r < 60)
                out += clean ? "<![CDATA[ <x> & ]]>" : Pick({"<![cdata[x]]>", "<![CDATA[ ]]>"});
            else
                out += Element(depth + 1);
        }
        return out;
    }

    QString Element(int depth)
    {
        const QString name = Name();
        if (Chance(30))
            return "<" + name + Attributes() + "/>";
        // Three end tags in a hundred take a newly drawn name, which usually differs from the
        // start tag. It can also be the same name by chance, and then the element is still good.
        const QString end = Chance(97) ? name : Name();
        return "<" + name + Attributes() + ">" + Content(depth) + "</" + end + ">";
    }

    QString EntityValue()
    {
        // Three clean values in ten come from the bad list. Even the clean ones can depend on
        // their surroundings: '<p:b/>' needs p to be bound where the entity is used, and '&f;'
        // needs f to be declared.
        if (clean && Chance(70))
            return Pick({"v", "<b/>", "<b>x</b>", "&#60;", "&#38;#60;", "&f;", "x&amp;y", "<c xmlns:p='u'><p:b/></c>",
                         "<p:b/>", "<![CDATA[x]]>", "<b a='&amp;'/>"});
        return Pick({"v", "<b/>", "<b>", "</b>", "&#60;", "&#38;", "&f;", "&e;", "<b p:x='1' q:x='2'/>", "%pe;", "&#37;",
                     "<?xml version='1.0'?>", "]]>", "&undef;", "<!DOCTYPE x>", "&#0;"});
    }

    QString Declaration()
    {
        // The two forms of pe in this list hold a whole declaration, as a parameter entity must.
        // The second also refers to %pe; at once, which puts the declaration of f into effect
        // through the parameter entity.
        if (clean)
            return Pick({"<!ENTITY e " + Quoted(EntityValue()) + ">", "<!ENTITY f 'w'>", "<!ENTITY g '&#38;#60;'>",
                         "<!ENTITY x SYSTEM 'x.xml'>", "<!ATTLIST a xmlns:p CDATA 'u'>",
                         "<!ATTLIST b x CDATA #IMPLIED y (a|b) 'a'>", "<!ELEMENT a ANY>", "<!ELEMENT b (#PCDATA|c)*>",
                         "<!ELEMENT c (d,(e|f)*)+>", "<!NOTATION nn SYSTEM 'n'>", "<!ENTITY u SYSTEM 'u' NDATA nn>",
                         "<!-- c -->", "<?p x?>", "<!ENTITY % pe '<!ENTITY e \"v\">'>",
                         "<!ENTITY % pe '<!ENTITY f \"<q/>\">'>%pe;", "<!ENTITY n '&e;&f;'>"});
        const QString name = Pick({"e", "f", "g", "u", "n", "e:x", "lt"});
        // Cases 0 to 6 and the default have equal shares. Most cases join parts that are drawn
        // separately, so a bad part often stands among good ones: <!ATTLIST a x CDATA '<'> fails
        // only through its default value.
        switch (rng() % 8) {
        case 0:
            return "<!ENTITY " + name + " " + Quoted(EntityValue()) + ">";
        case 1:
            return "<!ENTITY " + name + Pick({" SYSTEM 'x.xml'>", " SYSTEM 'x' NDATA nn>", ">"});
        case 2:
            // In the value &#37;pe; the character reference becomes a percent sign when the entity
            // is declared, so pe then holds %pe; and refers to itself if it is read.
            return "<!ENTITY % pe " + Quoted(Pick({"<!ENTITY e 'v'>", "<!ENTITY e 'v'", "junk", "&#37;pe;", ""})) + ">"
                + Pick({"", "%pe;", "%undef;"});
        case 3:
            return "<!ATTLIST " + Pick({"a", "b"}) + " " + Pick({"x", "xmlns:p", "p:x", "y"}) + " "
                + Pick({"CDATA", "(a|b)", "NOTATION (nn)", "foo", "(a b)"}) + " "
                + Pick({"#IMPLIED", "#REQUIRED", "#FIXED 'u'", "'u'", "'&e;'", "'<'", "#FIXED"}) + ">";
        case 4:
            return "<!ELEMENT " + Pick({"a", "b", "c", "d"}) + " "
                + Pick({"EMPTY", "(#PCDATA|b)", "(b|c,d)", "()", "b", "(b) *", "( b | c )", "(b?,(c|d)*)+"}) + ">";
        case 5:
            return Pick({"<!NOTATION nn SYSTEM 'n'>", "<!NOTATION nn PUBLIC 'p'>", "<!NOTATION nn>",
                         "<!NOTATION n:n SYSTEM 'x'>"});
        case 6:
            return Pick({"<!-- c -->", "<?p x?>", "<!-- - -->", "<?xml x?>"});
        default:
            return Pick({"junk", "<![INCLUDE[ ]]>", "<!ENTITY e>", "<!ATTLIST>"});
        }
    }

    std::mt19937 rng;
    bool clean = true;
};

// Compares the verdict with xmllint's. A document counts as rejected when
// xmllint fails on it or reports a namespace error (which it does without
// failing). One run reads every document, each after a broken marker file
// whose error line starts the document's share of the report (errors inside
// entities are reported without the file's name). The few documents whose
// only complaint is an undeclared entity (fatal or not, depending on the
// document type declaration) are run alone for the exit status.
TEST(XmlWellFormedRules, AgreesWithXmllint)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    // The fixed documents come first and cover chosen rules on every run, including some that the
    // random pieces reach rarely or not at all, such as namespace names longer than 300
    // characters.
    QStringList docs = {
        U("<oraș>București</oraș>"), U("<ሰላም/>"), U("<ខ្មែរ/>"), U("<සිංහල/>"), U("<မြန်မာ/>"), U("<㐀/>"),
        U("<\U00020000/>"), U("<\U00010000 \U000EFFFF='1'/>"), U("<\u037E/>"), U("<a\u00D7/>"), U("<\U000F0000/>"),
        "<a xmlns:p='u'><p:b p:c='1'/></a>", "<p:a/>", "<a p:x='1'/>", "<a xmlns:p=''/>", "<a:b:c xmlns:a='u'/>",
        "<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", "<a xmlns:xml='u'/>", "<xmlns:a/>", "<a xmlns:p='a b'/>",
        "<a xmlns:p='http://h:1/x?y#z'/>", "<a xmlns:p='1a:b'/>", "<?p:x?><a/>",
        "<!DOCTYPE a [<!ENTITY e '<b/>'><!ENTITY f '&e;&e;'>]><a>&f;&f;</a>",
        "<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</b></a>", "<!DOCTYPE a [<!ENTITY e '&#60;'>]><a x='&e;'/>",
        "<!DOCTYPE a [<!ENTITY % p '<!ENTITY e \"x\">'> %p;]><a>&e;</a>", "<!DOCTYPE a [%p;]><a/>",
        "<!DOCTYPE a [<!ELEMENT a (b|c,d)>]><a/>", "<!DOCTYPE a [<!ATTLIST a x CDATA 'v'y CDATA 'w'>]><a/>",
        "<!DOCTYPE a SYSTEM 'a.dtd'><a>&e;</a>", "<?xml version='1.0' standalone='yes'?><!DOCTYPE a SYSTEM 'a'><a>&e;</a>",
        "<invoice xmlns='http://schemas.example.org/" + QString("x").repeated(300) + "'/>",
        "<a xmlns:p='urn:" + QString("x").repeated(300) + "' xmlns:q='urn:" + QString("x").repeated(300)
            + "' p:x='1' q:x='2'/>",
        "<!DOCTYPE r [<!ATTLIST r p:a CDATA #IMPLIED><!ATTLIST r p:a CDATA 'v'>]><r/>",
        "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA #IMPLIED><!ATTLIST r xmlns:p CDATA 'urn:a'>]><r><p:x/></r>",
    };
    // Three seeds with 300 documents each add 900 random documents, the same ones each time the
    // same build is run.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        DocumentMaker maker(seed);
        for (int i = 0; i < 300; ++i)
            docs << maker.Make();
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // EXPECT is used because ASSERT leaves a function without a value and this lambda returns one.
    // The file is closed when it goes out of scope, so its text is on disk before xmllint starts.
    auto write = [&](const QString& name, const QString& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return file.fileName();
    };
    QStringList files, args;
    // Marker and document share a number and are passed in the order m0, d0, m1, d1. A marker
    // holds a lone "<", so it causes an error line with its own name just before its document is
    // read.
    for (int i = 0; i < docs.size(); ++i) {
        args << write(QString("m%1.xml").arg(i), "<");
        files << write(QString("d%1.xml").arg(i), docs[i]);
        args << files.back();
    }
    // --noout stops xmllint from printing the documents it has read and --nonet keeps it off the
    // network. The wait has no time limit, because one run may cover all the documents.
    auto run = [&](const QStringList& names) {
        QProcess p;
        p.start(xmllint, QStringList{"--noout", "--nonet"} + names);
        EXPECT_TRUE(p.waitForFinished(-1));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    // The exit status of this joint run means nothing, since the markers fail on purpose, so only
    // the error output is used.
    const QStringList report = run(args).second.split('\n');
    QList<bool> rejected;
    // The position only moves forward, which means that the report is read once. The markers must
    // all appear and in order: a missing one would carry the position to the end, and the
    // documents from there on would count as accepted.
    qsizetype at = 0;
    for (int i = 0; i < docs.size(); ++i) {
        const QString marker = dir.filePath(QString("m%1.xml:").arg(i));
        // After the last document no such marker exists, so its share runs to the end of the
        // report.
        const QString nextMarker = dir.filePath(QString("m%1.xml:").arg(i + 1));
        while (at < report.size() && !report[at].startsWith(marker))
            ++at;
        bool fatal = false, unsure = false;
        for (; at < report.size() && !report[at].startsWith(nextMarker); ++at) {
            const QString& l = report[at];
            if (l.startsWith(marker))
                continue;
            // Namespace errors are found by their text because they leave the exit status at zero.
            // The test for an undeclared entity has to come before the general one for parser
            // errors, which would match the same line and count it as fatal. Lines that match none
            // of these, such as echoed source text, do not affect the verdict.
            if (l.contains(": namespace error : "))
                fatal = true;
            else if (l.contains(": parser error : Entity '") && l.endsWith("' not defined"))
                unsure = true;
            else if (l.contains(": parser error : "))
                fatal = true;
        }
        // xmllint is run again only when a document is unsure and nothing fatal was found, so the
        // cost of starting a process is paid for few documents.
        rejected << (fatal || (unsure && run({files[i]}).first != 0));
    }
    int accepted = 0;
    for (int i = 0; i < docs.size(); ++i) {
        const QString ours = ErrorOf(docs[i]);
        // Counts xmllint's verdicts and not the formatter's, so the limits below describe the mix
        // of documents and do not depend on the code under test.
        accepted += rejected[i] ? 0 : 1;
        EXPECT_EQ(ours.isEmpty(), !rejected[i]) << docs[i].toStdString() << "\nours: " << ours.toStdString();
    }
    // The table holds both kinds in fair numbers.
    EXPECT_GT(accepted, docs.size() / 5);
    // If nearly all documents had the same verdict, a checker that gave one fixed answer would
    // almost agree with xmllint. Keeping the accepted share between one fifth and four fifths
    // makes the comparison mean something, also after the generator's percentages are changed.
    EXPECT_LT(accepted, docs.size() * 4 / 5);
}

} // namespace
