#include "tools/text/XmlWellFormed.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

// Positions are UTF-16 indexes: every delimiter looked for is ASCII, and
// names are read by code point (NameLength).

namespace XmlWellFormed {

bool IsNameStartChar(char32_t c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c)
{
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

namespace {

// Code point at i (a lone surrogate stands for itself); next is set past it.
char32_t CodePointAt(QStringView s, qsizetype i, qsizetype& next)
{
    const char16_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        next = i + 2;
        return QChar::surrogateToUcs4(c, s[i + 1].unicode());
    }
    next = i + 1;
    return c;
}

// Length of the run of name characters at i (an Nmtoken), 0 when none.
qsizetype NmtokenLength(QStringView s, qsizetype i)
{
    qsizetype j = i;
    qsizetype next;
    while (j < s.size() && IsNameChar(CodePointAt(s, j, next)))
        j = next;
    return j - i;
}

} // namespace

qsizetype NameLength(QStringView s, qsizetype i)
{
    qsizetype next;
    if (i >= s.size() || !IsNameStartChar(CodePointAt(s, i, next)))
        return 0;
    return next - i + NmtokenLength(s, next);
}

bool IsName(QStringView s)
{
    return !s.isEmpty() && NameLength(s, 0) == s.size();
}

qsizetype BadCharacter(QStringView s, char32_t& code)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c >= 0xE000 && c != 0xFFFE && c != 0xFFFF)
            continue;
        code = c;
        return i;
    }
    return -1;
}

namespace {

const QString XmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString XmlnsNamespace = QStringLiteral("http://www.w3.org/2000/xmlns/");

// Entity references nested deeper than this are refused (the checks recurse
// through them). Loops are found whatever the depth.
constexpr int MaxEntityDepth = 64;
// Namespace work that entities and attribute defaults repeat wherever they
// are used is counted, in look-ups (some 20 to 50 ns each). Each element and
// each entity use does up to FreeWorkPerUse without charge: that much is a
// constant per construct. The check stops only once the count passes both a
// generous absolute amount (about a tenth of a second) and a multiple of the
// document's length, so work in proportion to the text is never refused,
// and a document that multiplies it costs at most a few times its reading.
constexpr qsizetype AbsoluteWork = qsizetype(4) << 20;
constexpr qsizetype WorkPerCharacter = 4;
constexpr qsizetype FreeWorkPerUse = 256;
// What entities add to namespace names, in characters (each distinct name is
// built once and kept, so this bounds memory too): refused likewise only
// past both an absolute amount and a multiple of the text.
constexpr qsizetype AbsoluteExpansion = qsizetype(8) << 20;
constexpr qsizetype ExpansionPerCharacter = 8;
// Content-model groups nested deeper than this are refused (recursion).
constexpr int MaxGroupDepth = 1000;
// Namespace names are interned: these indexes are fixed.
constexpr int XmlNamespaceId = 0;
constexpr int XmlnsNamespaceId = 1;
constexpr int EmptyNamespaceId = 2;
constexpr int NoNamespace = -1; // unbound, or (in an entity) bound where it is used
constexpr int NotInterned = -2;

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QString Quoted(QStringView s)
{
    return QLatin1Char('"') + s.toString() + QLatin1Char('"');
}

QString EntityName(QStringView name)
{
    return QLatin1Char('\'') + name.toString() + QLatin1Char('\'');
}

QString AmpersandMessage()
{
    return QStringLiteral("a \"&\" must start a reference such as &amp; or &#38; (write &amp; for the character "
                          "itself).");
}

QString CharRefMessage()
{
    return QStringLiteral("Invalid character reference.");
}

QString UndeclaredMessage(QStringView name)
{
    return QStringLiteral("Entity ") + EntityName(name) + QStringLiteral(" not declared.");
}

QString InParameterEntityMessage(QStringView name)
{
    return QStringLiteral("the entity ") + EntityName(name)
        + QStringLiteral(" is declared inside a parameter entity, which a standalone document cannot use for it.");
}

struct Reference {
    enum Kind { Malformed, Character, Named };
    Kind kind = Malformed;
    char32_t code = 0; // Character: the value; out of range counts as 0x110000
    QStringView name;  // Named
    qsizetype end = 0; // past the ";"
};

// The reference whose "&" stands at i.
Reference ReadReference(QStringView s, qsizetype i)
{
    Reference r;
    qsizetype j = i + 1;
    if (j < s.size() && s[j] == u'#') {
        ++j;
        const bool hex = j < s.size() && s[j] == u'x';
        if (hex)
            ++j;
        const qsizetype digits = j;
        quint64 value = 0;
        for (; j < s.size(); ++j) {
            const char16_t c = s[j].unicode();
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = std::min<quint64>(value * (hex ? 16 : 10) + quint64(digit), 0x110000);
        }
        if (j == digits || j >= s.size() || s[j] != u';')
            return r;
        r.kind = Reference::Character;
        r.code = char32_t(value);
        r.end = j + 1;
        return r;
    }
    const qsizetype len = NameLength(s, j);
    if (len == 0 || j + len >= s.size() || s[j + len] != u';')
        return r;
    r.kind = Reference::Named;
    r.name = s.sliced(j, len);
    r.end = j + len + 1;
    return r;
}

// Position of the first "&" that starts no reference, or -1.
qsizetype BadAmpersand(QStringView s)
{
    for (qsizetype i = s.indexOf(u'&'); i >= 0; i = s.indexOf(u'&', i + 1)) {
        if (ReadReference(s, i).kind == Reference::Malformed)
            return i;
    }
    return -1;
}

// The character a predefined entity stands for, or 0.
char16_t Predefined(QStringView name)
{
    if (name == u"lt")
        return u'<';
    if (name == u"gt")
        return u'>';
    if (name == u"amp")
        return u'&';
    if (name == u"apos")
        return u'\'';
    if (name == u"quot")
        return u'"';
    return 0;
}

// A name with namespaces: a local name, or prefix ":" local name.
bool IsQName(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return true;
    if (colon == 0 || name.indexOf(u':', colon + 1) >= 0)
        return false;
    const QStringView local = name.sliced(colon + 1);
    return !local.isEmpty() && NameLength(local, 0) == local.size();
}

QString QNameMessage(QStringView name)
{
    return Quoted(name) + QStringLiteral(" is not a valid name with namespaces: it may hold one colon, between a "
                                         "prefix and a local name.");
}

// RFC 3986's URI-reference (a namespace name must be one).
bool IsUriReference(QStringView s)
{
    auto isAlpha = [](char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char16_t c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char16_t c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    auto isUnreserved = [&](char16_t c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; };
    auto isSubDelim = [](char16_t c) {
        return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+'
            || c == ',' || c == ';' || c == '=';
    };
    // Every unit of s[b, e) is one of `extra`, unreserved, a sub-delimiter or
    // part of a percent escape.
    auto allOf = [&](qsizetype b, qsizetype e, QStringView extra) {
        for (qsizetype i = b; i < e; ++i) {
            const char16_t c = s[i].unicode();
            if (c == '%') {
                if (i + 2 >= e || !isHex(s[i + 1].unicode()) || !isHex(s[i + 2].unicode()))
                    return false;
                i += 2;
            } else if (!isUnreserved(c) && !isSubDelim(c) && !extra.contains(QChar(c))) {
                return false;
            }
        }
        return true;
    };
    qsizetype end = s.size();
    const qsizetype hash = s.indexOf(u'#');
    if (hash >= 0) {
        if (!allOf(hash + 1, end, u":@/?"))
            return false;
        end = hash;
    }
    const qsizetype question = s.first(end).indexOf(u'?');
    if (question >= 0) {
        if (!allOf(question + 1, end, u":@/?"))
            return false;
        end = question;
    }
    qsizetype i = 0;
    bool scheme = false;
    if (end > 0 && isAlpha(s[0].unicode())) {
        qsizetype j = 1;
        while (j < end && (isAlpha(s[j].unicode()) || isDigit(s[j].unicode()) || s[j] == u'+' || s[j] == u'-' || s[j] == u'.'))
            ++j;
        if (j < end && s[j] == u':') {
            scheme = true;
            i = j + 1;
        }
    }
    if (end - i >= 2 && s[i] == u'/' && s[i + 1] == u'/') {
        i += 2;
        qsizetype authEnd = s.first(end).indexOf(u'/', i);
        if (authEnd < 0)
            authEnd = end;
        qsizetype hostStart = i;
        const qsizetype at = s.first(authEnd).indexOf(u'@', i);
        if (at >= 0) {
            if (!allOf(i, at, u":"))
                return false;
            hostStart = at + 1;
        }
        qsizetype hostEnd = authEnd;
        if (hostStart < authEnd && s[hostStart] == u'[') {
            const qsizetype close = s.first(authEnd).indexOf(u']', hostStart);
            if (close < 0 || !allOf(hostStart + 1, close, u":"))
                return false;
            hostEnd = close + 1;
        } else {
            const qsizetype colon = s.first(authEnd).indexOf(u':', hostStart);
            if (colon >= 0)
                hostEnd = colon;
            if (!allOf(hostStart, hostEnd, u""))
                return false;
        }
        if (hostEnd < authEnd) {
            // A port: ":" and at least one digit.
            if (s[hostEnd] != u':' || hostEnd + 1 == authEnd)
                return false;
            for (qsizetype k = hostEnd + 1; k < authEnd; ++k)
                if (!isDigit(s[k].unicode()))
                    return false;
        }
        i = authEnd;
    } else if (!scheme) {
        // A relative path's first segment holds no colon.
        qsizetype segEnd = s.first(end).indexOf(u'/', i);
        if (segEnd < 0)
            segEnd = end;
        if (s.sliced(i, segEnd - i).contains(u':'))
            return false;
    }
    return allOf(i, end, u":@/");
}

struct Entity {
    enum State : quint8 { Unchecked, Checking, Good, Bad };
    QString text; // replacement text of an internal entity
    bool external = false;
    bool unparsed = false;
    bool inParameterEntity = false; // declared in a parameter entity's text
    // Its text read as element content, inside an attribute value, and (a
    // parameter entity) as declarations; each is judged once.
    State content = Unchecked;
    State attribute = Unchecked;
    State declarations = Unchecked;
    // Its text in an attribute value with references replaced, made once;
    // Failed when the work bound or MaxEntityDepth stopped it.
    enum Expansion : quint8 { NotMade, Made, Failed };
    Expansion expansionState = NotMade;
    QString expansion;
    // Its text in an attribute value, normalised, as far as xml:space needs
    // it (ShortValue); for CDATA and for tokenized values.
    Expansion shortState[2] = {NotMade, NotMade};
    QString shortValue[2];
    QString contentProblem;
    QString attributeProblem;
    QString declarationsProblem;
    // Content: the prefixes its elements and attributes use without binding
    // them, and groups of attributes of one element with one local name,
    // some with such prefixes: where the entity is used, two prefixes of a
    // group must not stand for the same namespace.
    QStringList freePrefixes;
    // The document's bindings (NsScope::Version) under which the above last
    // passed; used again under the same bindings it needs no new look.
    quint64 passedAtVersion = 0;
    struct Clash {
        QString element;
        struct Member {
            QString prefix;
            int ns = NoNamespace; // NoNamespace: the prefix is free
            QString attribute;
        };
        std::vector<Member> members;
    };
    std::vector<Clash> clashes;
};

// Namespace bindings in scope: one stack of names per prefix ("" for the
// default namespace) and, per open element, where its own bindings start.
// Hash lookups by QStringView in maps keyed by QString.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept { return qHash(s); }
};

class NsScope {
public:
    void Open() { mFrames.push_back({mBound.size(), mVersion}); }
    // Closing an element brings back the bindings, and so the version, that
    // were in force where it opened.
    void Close()
    {
        const Frame frame = mFrames.back();
        mFrames.pop_back();
        while (mBound.size() > frame.start) {
            auto it = mMap.find(mBound.back());
            it->second.pop_back();
            if (it->second.empty())
                mMap.erase(it);
            mBound.pop_back();
        }
        mVersion = frame.version;
    }
    void Bind(const QString& prefix, int ns)
    {
        Push(prefix, ns);
        mVersion = ++mLastVersion;
    }
    // Binds what an element's defaults declare. The same bindings made over
    // the same ones (the version `from`) give the same version as then.
    void BindGroup(const std::vector<std::pair<QString, int>>& group, quint64& from, quint64& version)
    {
        if (group.empty())
            return;
        const quint64 before = mVersion;
        for (const auto& [prefix, ns] : group)
            Push(prefix, ns);
        mVersion = from == before ? version : ++mLastVersion;
        from = before;
        version = mVersion;
    }
    // The bindings the innermost open element made.
    std::vector<std::pair<QString, int>> OwnBindings() const
    {
        std::vector<std::pair<QString, int>> out;
        for (size_t k = mFrames.empty() ? 0 : mFrames.back().start; k < mBound.size(); ++k)
            out.emplace_back(mBound[k], mMap.find(mBound[k])->second.back());
        return out;
    }
    // The index of the namespace a prefix stands for, NoNamespace when it is
    // unbound.
    int Find(QStringView prefix) const
    {
        if (prefix == u"xml")
            return XmlNamespaceId;
        if (mMap.empty())
            return NoNamespace;
        const auto it = mMap.find(prefix);
        return it == mMap.end() ? NoNamespace : it->second.back();
    }
    // Names the bindings in force: equal versions mean equal bindings.
    quint64 Version() const { return mVersion; }

private:
    struct Frame {
        size_t start;
        quint64 version;
    };
    void Push(const QString& prefix, int ns)
    {
        mMap[prefix].push_back(ns);
        mBound.push_back(prefix);
    }

    std::unordered_map<QString, std::vector<int>, ViewHash, std::equal_to<>> mMap;
    std::vector<QString> mBound;
    std::vector<Frame> mFrames;
    quint64 mVersion = 1;
    quint64 mLastVersion = 1;
};

// Where element content is being read: the document, or the replacement
// text of an entity (whose prefixes may be bound where it is used).
struct Content {
    NsScope scope;
    bool inEntity = false;
    QSet<QString> freePrefixes;
    std::vector<Entity::Clash> clashes;
};

// A default from an attribute-list declaration that namespaces see: a
// namespace declaration or a prefixed attribute.
struct DefaultAttribute {
    QString name;
    QString value; // as written, without its quotes
    int ns = NotInterned; // a namespace declaration's value, interned on first use
};

// The namespace defaults of one element type. Elements of that type that
// declare no namespace all read the same: once one passed under the bindings
// with version passedAtVersion, another needs only its own prefixed
// attributes checked against `declared` and `qualified`, and binds what
// `bindings` says. (One of its own that sets a default stands for the
// default: the same prefix under the same bindings.)
struct ElementDefaults {
    std::vector<DefaultAttribute> list;
    QSet<QString> names; // of `list`, made on first use
    quint64 passedAtVersion = 0;
    std::vector<std::pair<QString, int>> bindings;
    std::unordered_map<QString, int, ViewHash, std::equal_to<>> declared; // `bindings` by prefix
    QSet<std::pair<int, QString>> qualified; // the prefixed defaults' namespaces and local names
    quint64 boundFrom = 0;
    quint64 boundVersion = 0;
};

// An attribute of the tag being read; ns is the interned value of a
// namespace declaration when it is already known.
struct AttributeRef {
    QStringView name;
    QStringView value;
    int ns = NotInterned;
};

struct Cursor {
    QStringView s;
    qsizetype i = 0;

    bool AtEnd() const { return i >= s.size(); }
    QChar Peek() const { return i < s.size() ? s[i] : QChar(); }
    const QChar* At() const { return s.data() + std::min(i, s.size()); }
    bool SkipSpace()
    {
        const qsizetype start = i;
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        return i > start;
    }
    bool Take(QStringView literal)
    {
        if (!s.sliced(i).startsWith(literal))
            return false;
        i += literal.size();
        return true;
    }
    QStringView Name()
    {
        const qsizetype n = NameLength(s, i);
        const QStringView name = s.sliced(i, n);
        i += n;
        return name;
    }
};

} // namespace

class Checker::Impl {
public:
    explicit Impl(qsizetype textSize)
        : mBudget(std::max(AbsoluteWork, WorkPerCharacter * textSize)),
          mExpansionBudget(std::max(AbsoluteExpansion, ExpansionPerCharacter * textSize))
    {
        Intern(XmlNamespace);
        Intern(XmlnsNamespace);
        Intern(QString());
    }
    bool Feed(const XmlToken& t, QString& error);
    bool Finish(QString& error);
    int Space(QStringView element, QStringView value);

private:
    // Failure: a message without its line, and where it was found (a place
    // in the current token, or null for the token's first line).
    bool Fail(const QChar* at, QString detail)
    {
        mAt = at;
        mDetail = std::move(detail);
        mFromEntity = false;
        return false;
    }
    bool FailDtd(const Cursor& c, const QString& reason)
    {
        if (c.Peek() == u'%')
            return Fail(c.At(), QStringLiteral("parameter-entity references cannot stand inside declarations in the "
                                               "internal subset."));
        return Fail(c.At(), mDeclarationsDepth > 0 ? reason
                                                   : QStringLiteral("the document type declaration is not well-formed: ")
                                + reason);
    }
    bool MustBeDeclared() const { return mStandalone || (!mHasExternalSubset && !mHasPeReferences); }
    // Where entities must be declared (standalone="yes"), a reference
    // outside parameter entities needs an entity declared outside them too.
    bool Counts(const Entity& e) const { return !(e.inParameterEntity && mStandalone && mDeclarationsDepth == 0); }

    // The document's own parts.
    bool TextRun(QStringView text, Content& cx);
    bool ContentReference(const Reference& r, const QChar* at, Content& cx);
    bool StartTag(const XmlToken& t, Content& cx);
    bool EndTag(const XmlToken& t);
    bool Comment(QStringView source);
    bool CData(QStringView source);
    bool ProcessingInstruction(QStringView source, bool first);
    bool XmlDeclaration(QStringView source);
    bool Namespaces(const XmlToken& t, QStringView element, const std::vector<AttributeRef>& attrs, Content& cx);
    static bool OwnAttributesFit(const ElementDefaults& type, const std::vector<AttributeRef>& attrs, const NsScope& scope);
    bool BindNamespace(QStringView attribute, int ns, QStringView element, Content& cx);
    bool ValueReferences(QStringView value);
    int NamespaceValue(QStringView raw);
    int Intern(const QString& name);
    bool Expand(QStringView value, QString& out, int depth);
    bool ShortValue(QStringView value, bool tokenized, QString& out, int depth);
    int SpaceMeaning(QStringView value, bool tokenized);

    // Entities, each judged once.
    int KnownEntityVerdict(const QString& name, Entity::State state, const QString& problem);
    bool EntityContent(const QString& name, Entity& e);
    bool EntityInAttribute(const QString& name, Entity& e);
    bool EntityDeclarations(const QString& name, Entity& e);

    // The document type declaration.
    bool Doctype(const XmlToken& t);
    bool Subset(Cursor& c, bool inEntity);
    bool PeReference(Cursor& c);
    bool ExternalId(Cursor& c, bool publicAlone);
    bool SystemLiteral(Cursor& c);
    bool PubidLiteral(Cursor& c);
    bool ElementDecl(Cursor& c);
    bool ContentGroup(Cursor& c, int depth);
    bool AttlistDecl(Cursor& c);
    bool EntityDecl(Cursor& c);
    bool EntityValue(Cursor& c, QString& out);
    bool NotationDecl(Cursor& c);
    bool NeedSpace(Cursor& c, const QString& after);

    // Work that entities and attribute defaults repeat wherever they are
    // used (namespace checks) is counted against a budget in proportion to
    // the input, so no document costs more than linear time.
    bool Charge(qsizetype units)
    {
        mBudget -= units;
        return mBudget >= 0;
    }
    bool ChargeExpansion(qsizetype characters)
    {
        mExpansionBudget -= characters;
        return mExpansionBudget >= 0;
    }
    // The work of one element or one entity use.
    bool ChargeUse(qsizetype units) { return units <= FreeWorkPerUse || Charge(units - FreeWorkPerUse); }
    static QString TooMuchWork()
    {
        return QStringLiteral("the namespaces of this document's entities and attribute defaults take too long to "
                              "check; the check stops here.");
    }

    QString mDetail;
    const QChar* mAt = nullptr;
    qsizetype mBudget = 0;
    qsizetype mExpansionBudget = 0;
    bool mFromEntity = false; // mDetail already names the entity it is about

    Content mDocument;
    qint64 mDepth = 0;
    bool mSeenRoot = false;
    bool mSeenDoctype = false;
    bool mFirst = true;

    QHash<QString, Entity> mGeneral;
    QHash<QString, Entity> mParameters;
    bool mStandalone = false;
    bool mHasExternalSubset = false;
    bool mHasPeReferences = false;
    // A parameter entity that is not read was referenced: without
    // standalone="yes", later entity and attribute-list declarations are
    // checked but not processed (it might have declared them first).
    bool mDeclarationsStopped = false;
    int mEntityDepth = 0;
    int mDeclarationsDepth = 0; // reading a parameter entity's declarations
    std::vector<AttributeRef> mAttributes; // the tag being read
    QSet<QString> mDeclaredAttributes; // "element attribute" pairs already declared
    QHash<QString, ElementDefaults> mDefaults;
    // By element: whether xml:space is declared with a tokenized type, and
    // what its default means (SpaceMeaning), as the first definition says.
    struct SpaceRule {
        bool tokenized = false;
        int meaning = -1;
    };
    QHash<QString, SpaceRule> mSpaceRules;

    // Interned namespace names: an index per distinct name, so that names
    // of any length are compared and checked once.
    std::vector<QString> mNamespaces;
    std::vector<qint8> mNamespaceIsUri; // -1 not yet known
    std::unordered_map<QString, int, ViewHash, std::equal_to<>> mNamespaceIds;
    // Declaration values that need expanding, by their text as written.
    std::unordered_map<QString, int, ViewHash, std::equal_to<>> mExpandedIds;
};

Checker::Checker(qsizetype textSize) : d(std::make_unique<Impl>(textSize)) {}
Checker::~Checker() = default;

bool Checker::Feed(const XmlToken& t, QString& error)
{
    return d->Feed(t, error);
}

bool Checker::Finish(QString& error)
{
    return d->Finish(error);
}

int Checker::Space(QStringView element, QStringView value)
{
    return d->Space(element, value);
}

int Checker::Impl::Space(QStringView element, QStringView value)
{
    const auto rule = mSpaceRules.isEmpty() ? mSpaceRules.cend() : mSpaceRules.constFind(element.toString());
    if (value.isNull())
        return rule == mSpaceRules.cend() ? -1 : rule->meaning;
    return SpaceMeaning(value, rule != mSpaceRules.cend() && rule->tokenized);
}

bool Checker::Impl::Feed(const XmlToken& t, QString& error)
{
    const bool first = mFirst;
    mFirst = false;
    bool ok = true;
    switch (t.Kind) {
    case XmlToken::TextRun:
        if (mDepth == 0) {
            for (qsizetype i = 0; i < t.Text.size(); ++i) {
                if (!IsSpace(t.Text[i])) {
                    ok = Fail(t.Text.data() + i, QStringLiteral("text is not allowed outside the root element."));
                    break;
                }
            }
        } else {
            ok = TextRun(t.Text, mDocument);
        }
        break;
    case XmlToken::Comment:
        ok = Comment(t.Source);
        break;
    case XmlToken::CData:
        if (mDepth == 0)
            ok = Fail(nullptr, QStringLiteral("a CDATA section is only allowed inside the root element."));
        else
            ok = CData(t.Source);
        break;
    case XmlToken::Pi:
        ok = ProcessingInstruction(t.Source, first);
        break;
    case XmlToken::Declaration:
        if (mSeenRoot)
            ok = Fail(nullptr, QStringLiteral("a document type declaration must come before the root element."));
        else if (!t.Source.startsWith(u"<!DOCTYPE"))
            ok = Fail(nullptr, Quoted(t.Source.first(std::min<qsizetype>(t.Source.size(), NameLength(t.Source, 2) + 2)))
                          + QStringLiteral(" is not allowed here: the one declaration a document may hold is "
                                           "<!DOCTYPE ...>, before the root element."));
        else if (mSeenDoctype)
            ok = Fail(nullptr, QStringLiteral("a document may hold only one document type declaration."));
        else
            ok = Doctype(t);
        mSeenDoctype = true;
        break;
    case XmlToken::StartTag:
    case XmlToken::EmptyTag:
        if (mDepth == 0 && mSeenRoot) {
            ok = Fail(nullptr, QStringLiteral("a second root element <") + t.Name
                          + QStringLiteral("> follows the first; a document has exactly one root element."));
            break;
        }
        ok = StartTag(t, mDocument);
        if (!ok)
            break;
        mSeenRoot = true;
        if (t.Kind == XmlToken::StartTag)
            ++mDepth;
        else
            mDocument.scope.Close();
        break;
    case XmlToken::EndTag:
        ok = EndTag(t);
        --mDepth;
        mDocument.scope.Close();
        break;
    default:
        break;
    }
    if (ok)
        return true;
    qint64 line = t.Line;
    if (mAt && mAt >= t.Source.data() && mAt <= t.Source.data() + t.Source.size())
        line += QStringView(t.Source.data(), mAt).count(u'\n');
    error = QStringLiteral("Line ") + QString::number(line) + QStringLiteral(": ") + mDetail;
    return false;
}

bool Checker::Impl::Finish(QString& error)
{
    if (mSeenRoot)
        return true;
    error = QStringLiteral("There is no root element: an XML document needs exactly one.");
    return false;
}

// ---- Element content ----

bool Checker::Impl::TextRun(QStringView text, Content& cx)
{
    const qsizetype amp = BadAmpersand(text);
    if (amp >= 0)
        return Fail(text.data() + amp, AmpersandMessage());
    const qsizetype cdataEnd = text.indexOf(u"]]>");
    if (cdataEnd >= 0)
        return Fail(text.data() + cdataEnd, QStringLiteral("\"]]>\" is not allowed in text; write ]]&gt; instead."));
    for (qsizetype i = text.indexOf(u'&'); i >= 0; i = text.indexOf(u'&', i + 1)) {
        const Reference r = ReadReference(text, i);
        if (!ContentReference(r, text.data() + i, cx))
            return false;
        i = r.end - 1;
    }
    return true;
}

bool Checker::Impl::ContentReference(const Reference& r, const QChar* at, Content& cx)
{
    if (r.kind == Reference::Character)
        return IsChar(r.code) ? true : Fail(at, CharRefMessage());
    if (Predefined(r.name))
        return true;
    const QString name = r.name.toString();
    auto it = mGeneral.find(name);
    if (it == mGeneral.end())
        return MustBeDeclared() ? Fail(at, UndeclaredMessage(name)) : true;
    if (!Counts(*it))
        return Fail(at, InParameterEntityMessage(name));
    if (it->unparsed)
        return Fail(at, QStringLiteral("the entity ") + EntityName(name)
                            + QStringLiteral(" is unparsed (declared with NDATA) and cannot be used in text."));
    if (it->external)
        return true; // not read; its text is not judged
    if (!EntityContent(name, *it)) {
        const QString problem = mDetail;
        Fail(at, problem);
        mFromEntity = true;
        return false;
    }
    // The entity may be rehashed by nested checks: look it up again.
    Entity& e = mGeneral[name];
    if (e.freePrefixes.isEmpty() || (!cx.inEntity && e.passedAtVersion == cx.scope.Version()))
        return true;
    qsizetype work = e.freePrefixes.size();
    for (const Entity::Clash& clash : e.clashes)
        work += 4 * qsizetype(clash.members.size()); // a look-up and a hash entry each
    if (!ChargeUse(work))
        return Fail(at, TooMuchWork());
    for (const QString& prefix : e.freePrefixes) {
        if (cx.scope.Find(prefix) != NoNamespace)
            continue;
        if (cx.inEntity) {
            cx.freePrefixes.insert(prefix);
            continue;
        }
        return Fail(at, QStringLiteral("the prefix ") + Quoted(prefix) + QStringLiteral(" used in the entity ")
                            + EntityName(name) + QStringLiteral(" is not bound to a namespace where the entity is used."));
    }
    for (Entity::Clash clash : e.clashes) {
        QHash<int, const Entity::Clash::Member*> byNamespace;
        bool open = false;
        for (Entity::Clash::Member& m : clash.members) {
            if (m.ns == NoNamespace)
                m.ns = cx.scope.Find(m.prefix);
            if (m.ns == NoNamespace) {
                open = true;
                continue;
            }
            if (const auto* other = byNamespace.value(m.ns))
                return Fail(at, QStringLiteral("the attributes ") + other->attribute + QStringLiteral(" and ") + m.attribute
                                    + QStringLiteral(" in <") + clash.element + QStringLiteral("> (from the entity ")
                                    + EntityName(name) + QStringLiteral(") are the same attribute: both prefixes stand for ")
                                    + Quoted(mNamespaces[size_t(m.ns)]) + QStringLiteral("."));
            byNamespace.insert(m.ns, &m);
        }
        if (open && cx.inEntity)
            cx.clashes.push_back(std::move(clash));
    }
    if (!cx.inEntity)
        e.passedAtVersion = cx.scope.Version();
    return true;
}

bool Checker::Impl::StartTag(const XmlToken& t, Content& cx)
{
    const QStringView src = t.Source;
    const QChar* const tagAt = src.data();
    if (!IsName(t.Name))
        return Fail(tagAt, Quoted(t.Name) + QStringLiteral(" is not a valid element name."));
    // The tag between "<" and ">" or "/>".
    QStringView inner = src.sliced(1, src.size() - 2);
    if (t.Kind == XmlToken::EmptyTag)
        inner.chop(1);
    const qsizetype n = inner.size();
    qsizetype i = t.Name.size();
    std::vector<AttributeRef>& attrs = mAttributes; // values without quotes
    attrs.clear();
    // Names seen so far: a short list is searched, a long one hashed, so a
    // tag with many attributes stays linear.
    QSet<QStringView> seen;
    auto specified = [&](QStringView name) {
        if (attrs.size() < 16) {
            for (const auto& a : attrs)
                if (a.name == name)
                    return true;
            return false;
        }
        if (seen.isEmpty())
            for (const auto& a : attrs)
                seen.insert(a.name);
        return seen.contains(name);
    };
    // Whether the tag's own attributes take part in namespaces, and declare
    // one.
    bool namespaced = false;
    bool declares = false;
    while (true) {
        const qsizetype spaceStart = i;
        while (i < n && IsSpace(inner[i]))
            ++i;
        if (i >= n)
            break;
        qsizetype nameEnd = i;
        while (nameEnd < n && !IsSpace(inner[nameEnd]) && inner[nameEnd] != u'=')
            ++nameEnd;
        const QStringView name = inner.sliced(i, nameEnd - i);
        if (!IsName(name))
            return Fail(tagAt, Quoted(name) + QStringLiteral(" in <") + t.Name
                                   + QStringLiteral("> is not a valid attribute name."));
        if (i == spaceStart)
            return Fail(tagAt, QStringLiteral("the attributes ") + attrs.back().name.toString() + QStringLiteral(" and ")
                                   + name.toString() + QStringLiteral(" in <") + t.Name
                                   + QStringLiteral("> need white space between them."));
        i = nameEnd;
        while (i < n && IsSpace(inner[i]))
            ++i;
        if (i >= n || inner[i] != u'=')
            return Fail(tagAt, QStringLiteral("the attribute ") + name.toString() + QStringLiteral(" in <") + t.Name
                                   + QStringLiteral("> has no value; write ") + name.toString()
                                   + QStringLiteral("=\"...\"."));
        ++i;
        while (i < n && IsSpace(inner[i]))
            ++i;
        const qsizetype close = i < n && (inner[i] == u'"' || inner[i] == u'\'') ? inner.indexOf(inner[i], i + 1) : -1;
        if (close < 0)
            return Fail(tagAt, QStringLiteral("the value of ") + name.toString() + QStringLiteral(" in <") + t.Name
                                   + QStringLiteral("> must be in quotes."));
        const QStringView value = inner.sliced(i + 1, close - i - 1);
        i = close + 1;
        if (value.contains(u'<'))
            return Fail(tagAt, QStringLiteral("the value of ") + name.toString() + QStringLiteral(" in <") + t.Name
                                   + QStringLiteral("> contains \"<\"; write &lt; instead."));
        if (BadAmpersand(value) >= 0)
            return Fail(tagAt, AmpersandMessage());
        if (specified(name))
            return Fail(tagAt, QStringLiteral("the attribute ") + name.toString() + QStringLiteral(" appears twice in <")
                                   + t.Name + QStringLiteral(">."));
        if (!seen.isEmpty())
            seen.insert(name);
        attrs.push_back({name, value});
        if (!ValueReferences(value))
            return false;
        if (name.contains(u':') || name.startsWith(u"xmlns"))
            namespaced = true;
        if (name == u"xmlns" || name.startsWith(u"xmlns:"))
            declares = true;
    }
    auto defaults = mDefaults.isEmpty() ? mDefaults.end() : mDefaults.find(t.Name);
    const quint64 outer = cx.scope.Version();
    // Declaring no namespace, an element reads as the last one of its type
    // did under the same bindings, but for its own prefixed attributes.
    const bool sameAsItsType = defaults != mDefaults.end() && !declares && !cx.inEntity;
    if (sameAsItsType && namespaced && defaults->names.isEmpty())
        for (const DefaultAttribute& a : defaults->list)
            defaults->names.insert(a.name);
    if (sameAsItsType && defaults->passedAtVersion == outer
        && (!namespaced || OwnAttributesFit(*defaults, attrs, cx.scope))) {
        cx.scope.Open();
        if (t.Kind == XmlToken::StartTag && !defaults->bindings.empty()) {
            if (!ChargeUse(2 * qsizetype(defaults->bindings.size()))) // bound and undone
                return Fail(tagAt, TooMuchWork());
            cx.scope.BindGroup(defaults->bindings, defaults->boundFrom, defaults->boundVersion);
        }
        return true;
    }
    namespaced = namespaced || t.Name.contains(u':');
    if (defaults != mDefaults.end()) {
        if (!ChargeUse(8 * qsizetype(defaults->list.size()))) // a few look-ups and strings each
            return Fail(tagAt, TooMuchWork());
        for (DefaultAttribute& a : defaults->list) {
            if (specified(a.name))
                continue;
            if (a.ns == NotInterned && (a.name == u"xmlns" || a.name.startsWith(u"xmlns:"))) {
                a.ns = NamespaceValue(a.value);
                if (a.ns == NotInterned)
                    return Fail(tagAt, mDetail);
            }
            attrs.push_back({a.name, a.value, a.ns});
            namespaced = true;
        }
    }
    cx.scope.Open();
    if (namespaced && !Namespaces(t, t.Name, attrs, cx))
        return false;
    if (sameAsItsType) {
        // mDefaults is not changed by the checks above: the entry still stands.
        ElementDefaults& type = *defaults;
        type.passedAtVersion = outer;
        type.bindings = cx.scope.OwnBindings();
        type.declared.clear();
        for (const auto& [prefix, ns] : type.bindings)
            type.declared[prefix] = ns;
        type.qualified.clear();
        for (const DefaultAttribute& a : type.list) {
            const qsizetype colon = a.name.indexOf(u':');
            if (colon > 0 && !a.name.startsWith(u"xmlns:"))
                type.qualified.insert({cx.scope.Find(QStringView(a.name).first(colon)), a.name.sliced(colon + 1)});
        }
        type.boundFrom = outer;
        type.boundVersion = cx.scope.Version();
    }
    return true;
}

// Whether the prefixed attributes of a tag that declares no namespace pass
// beside its type's defaults, which passed under the same bindings: each
// prefix bound (by a default or around the element), and no namespace and
// local name twice. False sends the tag through the whole check, which also
// words the fault.
bool Checker::Impl::OwnAttributesFit(const ElementDefaults& type, const std::vector<AttributeRef>& attrs,
                                     const NsScope& scope)
{
    QSet<std::pair<int, QString>> own;
    for (const AttributeRef& a : attrs) {
        const qsizetype colon = a.name.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView prefix = a.name.first(colon);
        if (!IsQName(a.name) || prefix == u"xmlns")
            return false;
        const auto declared = type.declared.find(prefix);
        const int ns = declared != type.declared.end() ? declared->second : scope.Find(prefix);
        if (ns == NoNamespace)
            return false;
        const std::pair<int, QString> key{ns, a.name.sliced(colon + 1).toString()};
        if (own.contains(key) || (type.qualified.contains(key) && !type.names.contains(a.name.toString())))
            return false;
        own.insert(key);
    }
    return true;
}

bool Checker::Impl::Namespaces(const XmlToken& t, QStringView element, const std::vector<AttributeRef>& attrs,
                               Content& cx)
{
    const QChar* const tagAt = t.Source.data();
    // Declarations first: they apply to the element's own name and attributes.
    for (const AttributeRef& a : attrs) {
        if (a.name == u"xmlns" || a.name.startsWith(u"xmlns:")) {
            if (!IsQName(a.name))
                return Fail(tagAt, QNameMessage(a.name));
            const int ns = a.ns != NotInterned ? a.ns : NamespaceValue(a.value);
            if (ns == NotInterned || !BindNamespace(a.name, ns, element, cx))
                return Fail(tagAt, mDetail);
        }
    }
    // The namespace a prefix stands for; NoNamespace (in an entity) when it
    // is bound where the entity is used.
    auto resolve = [&](QStringView prefix, int& ns, QStringView attribute) {
        auto what = [&] {
            return attribute.isEmpty() ? QLatin1Char('<') + element.toString() + QLatin1Char('>')
                                       : QStringLiteral("the attribute ") + attribute.toString() + QStringLiteral(" in <")
                    + element.toString() + QLatin1Char('>');
        };
        if (prefix == u"xmlns")
            return Fail(tagAt, QStringLiteral("the prefix xmlns of ") + what()
                                   + QStringLiteral(" is reserved for namespace declarations."));
        ns = cx.scope.Find(prefix);
        if (ns != NoNamespace)
            return true;
        if (cx.inEntity) {
            cx.freePrefixes.insert(prefix.toString());
            return true;
        }
        return Fail(tagAt, QStringLiteral("the prefix ") + Quoted(prefix) + QStringLiteral(" of ") + what()
                               + QStringLiteral(" is not bound to a namespace: add xmlns:") + prefix.toString()
                               + QStringLiteral("=\"...\" to it or to an element around it."));
    };
    if (!IsQName(element))
        return Fail(tagAt, QNameMessage(element));
    const qsizetype colon = element.indexOf(u':');
    if (colon > 0) {
        int ns;
        if (!resolve(element.first(colon), ns, {}))
            return false;
    }
    // Prefixed attributes: each namespace and local name at most once,
    // keyed by the namespace's index (a few are compared, many hashed, so
    // a tag stays linear however long its namespace names are). In an
    // entity, those with a prefix bound where it is used are grouped by
    // local name for that check.
    struct Qualified {
        int ns;
        QStringView local, name;
    };
    std::vector<Qualified> qualified;
    QHash<std::pair<int, QStringView>, QStringView> byName;
    QHash<QString, Entity::Clash> byLocal;
    for (const AttributeRef& a : attrs) {
        const QStringView name = a.name;
        if (name == u"xmlns" || name.startsWith(u"xmlns:"))
            continue;
        if (!IsQName(name))
            return Fail(tagAt, QNameMessage(name));
        const qsizetype c = name.indexOf(u':');
        if (c < 0)
            continue;
        const QStringView prefix = name.first(c);
        int ns = NoNamespace;
        if (!resolve(prefix, ns, name))
            return false;
        const QStringView local = name.sliced(c + 1);
        if (ns != NoNamespace) {
            QStringView other;
            if (qualified.size() < 16) {
                for (const Qualified& q : qualified)
                    if (q.ns == ns && q.local == local)
                        other = q.name;
            } else {
                if (byName.isEmpty())
                    for (const Qualified& q : qualified)
                        byName.insert({q.ns, q.local}, q.name);
                other = byName.value({ns, local});
                byName.insert({ns, local}, name);
            }
            if (!other.isNull())
                return Fail(tagAt, QStringLiteral("the attributes ") + other.toString() + QStringLiteral(" and ")
                                       + name.toString() + QStringLiteral(" in <") + element.toString()
                                       + QStringLiteral("> are the same attribute: both prefixes stand for ")
                                       + Quoted(mNamespaces[size_t(ns)]) + QStringLiteral("."));
            if (byName.isEmpty())
                qualified.push_back({ns, local, name});
        }
        if (cx.inEntity)
            byLocal[local.toString()].members.push_back({prefix.toString(), ns, name.toString()});
    }
    for (auto it = byLocal.begin(); it != byLocal.end(); ++it) {
        const auto& members = it->members;
        if (members.size() >= 2
            && std::any_of(members.begin(), members.end(), [](const auto& m) { return m.ns == NoNamespace; })) {
            it->element = element.toString();
            cx.clashes.push_back(std::move(*it));
        }
    }
    return true;
}

bool Checker::Impl::BindNamespace(QStringView attribute, int ns, QStringView element, Content& cx)
{
    const QString& uri = mNamespaces[size_t(ns)];
    auto where = [&] { return attribute.toString() + QStringLiteral(" in <") + element.toString() + QLatin1Char('>'); };
    auto isUri = [&] {
        qint8& known = mNamespaceIsUri[size_t(ns)];
        if (known < 0)
            known = IsUriReference(uri) ? 1 : 0;
        return known == 1;
    };
    if (attribute == u"xmlns") {
        if (ns == XmlNamespaceId || ns == XmlnsNamespaceId)
            return Fail(nullptr, Quoted(uri) + QStringLiteral(" cannot be the default namespace (") + where()
                                     + QStringLiteral(")."));
        if (ns != EmptyNamespaceId && !isUri())
            return Fail(nullptr, QStringLiteral("the namespace name ") + Quoted(uri) + QStringLiteral(" of ") + where()
                                     + QStringLiteral(" is not a valid URI reference."));
        cx.scope.Bind(QString(), ns);
        return true;
    }
    const QStringView prefix = attribute.sliced(6);
    if (prefix == u"xmlns")
        return Fail(nullptr, QStringLiteral("the prefix xmlns cannot be declared (") + where() + QStringLiteral(")."));
    if (prefix == u"xml") {
        if (ns != XmlNamespaceId)
            return Fail(nullptr, QStringLiteral("the prefix xml can only be bound to ") + XmlNamespace
                                     + QStringLiteral(" (") + where() + QStringLiteral(")."));
        return true;
    }
    if (ns == EmptyNamespaceId)
        return Fail(nullptr, where() + QStringLiteral(" is empty: a prefix must be bound to a namespace name."));
    if (ns == XmlNamespaceId)
        return Fail(nullptr, QStringLiteral("only the prefix xml may be bound to ") + XmlNamespace + QStringLiteral(" (")
                                 + where() + QStringLiteral(")."));
    if (ns == XmlnsNamespaceId)
        return Fail(nullptr, XmlnsNamespace + QStringLiteral(" cannot be bound to a prefix (") + where()
                                 + QStringLiteral(")."));
    if (!isUri())
        return Fail(nullptr, QStringLiteral("the namespace name ") + Quoted(uri) + QStringLiteral(" of ") + where()
                                 + QStringLiteral(" is not a valid URI reference."));
    cx.scope.Bind(prefix.toString(), ns);
    return true;
}

// The references in an attribute value (its syntax already checked).
bool Checker::Impl::ValueReferences(QStringView value)
{
    for (qsizetype i = value.indexOf(u'&'); i >= 0; i = value.indexOf(u'&', i + 1)) {
        const Reference r = ReadReference(value, i);
        const QChar* at = value.data() + i;
        i = r.end - 1;
        if (r.kind == Reference::Character) {
            if (!IsChar(r.code))
                return Fail(at, CharRefMessage());
            continue;
        }
        if (Predefined(r.name))
            continue;
        const QString name = r.name.toString();
        auto it = mGeneral.find(name);
        if (it == mGeneral.end()) {
            if (MustBeDeclared())
                return Fail(at, UndeclaredMessage(name));
            continue;
        }
        if (!Counts(*it))
            return Fail(at, InParameterEntityMessage(name));
        if (it->unparsed)
            return Fail(at, QStringLiteral("the entity ") + EntityName(name)
                                + QStringLiteral(" is unparsed (declared with NDATA) and cannot be used in an "
                                                 "attribute value."));
        if (it->external)
            return Fail(at, QStringLiteral("an attribute value cannot use the external entity ") + EntityName(name)
                                + QStringLiteral("."));
        if (!EntityInAttribute(name, *it)) {
            const QString problem = mDetail;
            Fail(at, problem);
            mFromEntity = true;
            return false;
        }
    }
    return true;
}

// The index of a namespace declaration's value as compared: references
// replaced, white space normalised as in any attribute value. NotInterned
// when it cannot be made (mDetail says why). A value written the same way
// again is expanded only once.
int Checker::Impl::NamespaceValue(QStringView raw)
{
    bool plain = true;
    for (QChar c : raw)
        if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r') {
            plain = false;
            break;
        }
    if (plain) {
        const auto it = mNamespaceIds.find(raw);
        return it != mNamespaceIds.end() ? it->second : Intern(raw.toString());
    }
    const auto known = mExpandedIds.find(raw);
    if (known != mExpandedIds.end())
        return known->second;
    QString out;
    if (!Expand(raw, out, 0))
        return NotInterned;
    const int ns = Intern(out);
    mExpandedIds.emplace(raw.toString(), ns);
    return ns;
}

int Checker::Impl::Intern(const QString& name)
{
    const auto it = mNamespaceIds.find(QStringView(name));
    if (it != mNamespaceIds.end())
        return it->second;
    const int ns = int(mNamespaces.size());
    mNamespaces.push_back(name);
    mNamespaceIsUri.push_back(-1);
    mNamespaceIds.emplace(name, ns);
    return ns;
}

// Appends value, normalised as attribute values are, to out. The references
// in value are known to be sound (ValueReferences); each entity is expanded
// once and kept. What entities add is work that grows with their use, not
// with the text, so it is charged; false (with mDetail) once the bound is
// reached or entities nest too deeply.
bool Checker::Impl::Expand(QStringView value, QString& out, int depth)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'&') {
            const Reference r = ReadReference(value, i);
            if (r.kind == Reference::Malformed)
                return Fail(nullptr, AmpersandMessage());
            i = r.end - 1;
            if (r.kind == Reference::Character) {
                const char32_t ucs4 = r.code;
                out += QStringView(QChar::fromUcs4(ucs4));
            } else if (const char16_t p = Predefined(r.name)) {
                out += QChar(p);
            } else {
                // An entity declared where it was not read adds nothing.
                const QString name = r.name.toString();
                auto it = mGeneral.find(name);
                if (it == mGeneral.end() || it->external || it->unparsed)
                    continue;
                if (it->expansionState == Entity::NotMade) {
                    // Loops were refused before a value got here.
                    it->expansionState = Entity::Failed;
                    if (depth >= MaxEntityDepth)
                        return Fail(nullptr, QStringLiteral("entities are used inside one another more than %1 deep.")
                                                 .arg(MaxEntityDepth));
                    const QString text = it->text;
                    QString expansion;
                    if (!Expand(text, expansion, depth + 1))
                        return false;
                    it = mGeneral.find(name);
                    it->expansionState = Entity::Made;
                    it->expansion = expansion;
                }
                if (it->expansionState != Entity::Made)
                    return Fail(nullptr, TooMuchWork());
                if (!ChargeExpansion(it->expansion.size()))
                    return Fail(nullptr, TooMuchWork());
                out += it->expansion;
            }
        } else if (c == u'\r') {
            out += QLatin1Char(' ');
            if (i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
        } else if (c == u'\t' || c == u'\n') {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return true;
}

namespace {

// Longest normalised value ShortValue keeps: " preserve " collapsed.
constexpr qsizetype ShortValueLimit = 10;

// Appends a normalised value's piece to one; a tokenized value's runs of
// spaces become one space (trimmed at the very end).
bool AppendShort(QString& out, QStringView piece, bool tokenized)
{
    if (tokenized && !piece.isEmpty() && piece.front() == u' ' && out.endsWith(u' '))
        piece = piece.sliced(1);
    out += piece;
    return out.size() <= ShortValueLimit;
}

} // namespace

// What an attribute value means to xml:space: 1 "preserve", 0 "default",
// -1 anything else. The value as XML normalises it (references replaced,
// white space made spaces, and for a tokenized type trimmed and collapsed).
int Checker::Impl::SpaceMeaning(QStringView value, bool tokenized)
{
    QString out;
    if (!ShortValue(value, tokenized, out, 0))
        return -1;
    if (tokenized && out.startsWith(u' '))
        out.remove(0, 1);
    if (tokenized && out.endsWith(u' '))
        out.chop(1);
    return out == u"preserve" ? 1 : out == u"default" ? 0 : -1;
}

// Appends value normalised to out as Expand does, as long as out stays
// within ShortValueLimit: false once it does not, or where an entity's text
// is not known. Each entity's part is made once per kind and kept, so the
// work stays linear however entities nest.
bool Checker::Impl::ShortValue(QStringView value, bool tokenized, QString& out, int depth)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'&') {
            const Reference r = ReadReference(value, i);
            if (r.kind == Reference::Malformed)
                return false;
            i = r.end - 1;
            if (r.kind == Reference::Character) {
                if (!AppendShort(out, QStringView(QChar::fromUcs4(r.code)), tokenized))
                    return false;
                continue;
            }
            if (const char16_t p = Predefined(r.name)) {
                if (!AppendShort(out, QStringView(&p, 1), tokenized))
                    return false;
                continue;
            }
            const QString name = r.name.toString();
            auto it = mGeneral.find(name);
            if (it == mGeneral.end() || it->external || it->unparsed)
                return false;
            const int kind = tokenized ? 1 : 0;
            if (it->shortState[kind] == Entity::NotMade) {
                it->shortState[kind] = Entity::Failed; // also what a loop finds
                if (depth >= MaxEntityDepth)
                    return false;
                const QString text = it->text;
                QString part;
                const bool made = ShortValue(text, tokenized, part, depth + 1);
                it = mGeneral.find(name);
                if (made) {
                    it->shortState[kind] = Entity::Made;
                    it->shortValue[kind] = part;
                }
            }
            if (it->shortState[kind] != Entity::Made || !AppendShort(out, it->shortValue[kind], tokenized))
                return false;
        } else if (c == u'\r' || c == u'\t' || c == u'\n') {
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            if (!AppendShort(out, u" ", tokenized))
                return false;
        } else if (!AppendShort(out, QStringView(&c, 1), tokenized)) {
            return false;
        }
    }
    return true;
}

bool Checker::Impl::EndTag(const XmlToken& t)
{
    // "</" must be followed by the name directly (the tokenizer trims it).
    if (t.Source.size() > 2 && IsSpace(t.Source[2]))
        return Fail(nullptr, QStringLiteral("an end tag cannot have white space after \"</\": write </") + t.Name
                                 + QStringLiteral(">."));
    return true;
}

bool Checker::Impl::Comment(QStringView source)
{
    const QStringView inner = source.sliced(4, source.size() - 7);
    if (inner.contains(u"--") || inner.endsWith(u'-'))
        return Fail(nullptr, QStringLiteral("a comment must not contain \"--\"."));
    return true;
}

bool Checker::Impl::CData(QStringView source)
{
    if (!source.startsWith(u"<![CDATA["))
        return Fail(nullptr, QStringLiteral("a CDATA section starts with \"<![CDATA[\" in capitals, not ")
                                 + Quoted(source.first(9)) + QStringLiteral("."));
    return true;
}

bool Checker::Impl::ProcessingInstruction(QStringView source, bool first)
{
    const qsizetype len = NameLength(source, 2);
    if (len == 0)
        return Fail(source.data(), QStringLiteral("a processing instruction must start with a name, as in "
                                                  "<?target data?>."));
    const QStringView target = source.sliced(2, len);
    const qsizetype after = 2 + len;
    if (!(after == source.size() - 2) && !IsSpace(source[after]))
        return Fail(source.data(), QStringLiteral("the name of a processing instruction must be followed by white "
                                                  "space or \"?>\"."));
    if (target.compare(u"xml", Qt::CaseInsensitive) == 0) {
        if (!first)
            return Fail(source.data(), QStringLiteral("the XML declaration <?xml ...?> must stand at the very start of "
                                                      "the document, with nothing before it."));
        if (target != u"xml")
            return Fail(source.data(), Quoted(target) + QStringLiteral(" is reserved: write the XML declaration as "
                                                                       "<?xml ...?> in small letters."));
        return XmlDeclaration(source);
    }
    if (target.contains(u':'))
        return Fail(source.data(), Quoted(target) + QStringLiteral(" cannot name a processing instruction: with "
                                                                   "namespaces, such names hold no colon."));
    return true;
}

bool Checker::Impl::XmlDeclaration(QStringView source)
{
    Cursor c{source.first(source.size() - 2), 5};
    auto bad = [&](const QString& reason) {
        return Fail(c.At(), QStringLiteral("the XML declaration is not well-formed: ") + reason);
    };
    // Eq and a quoted value.
    auto value = [&](QStringView& out) {
        c.SkipSpace();
        if (!c.Take(u"="))
            return bad(QStringLiteral("\"=\" must follow the name of each part."));
        c.SkipSpace();
        const QChar quote = c.Peek();
        const qsizetype close = (quote == u'"' || quote == u'\'') ? c.s.indexOf(quote, c.i + 1) : -1;
        if (close < 0)
            return bad(QStringLiteral("each value must be in quotes."));
        out = c.s.sliced(c.i + 1, close - c.i - 1);
        c.i = close + 1;
        return true;
    };
    bool space = c.SkipSpace();
    if (!space || !c.Take(u"version"))
        return bad(QStringLiteral("it must begin with version=\"1.0\"."));
    QStringView version;
    if (!value(version))
        return false;
    bool versionOk = version.size() >= 3 && version.startsWith(u"1.");
    for (qsizetype k = 2; versionOk && k < version.size(); ++k)
        versionOk = version[k] >= u'0' && version[k] <= u'9';
    if (!versionOk)
        return Fail(source.data(), QStringLiteral("Unsupported XML version."));
    space = c.SkipSpace();
    if (!c.AtEnd() && !space)
        return bad(QStringLiteral("white space must separate its parts."));
    if (c.Peek() == u'e') {
        if (!c.Take(u"encoding"))
            return bad(QStringLiteral("its parts are version, encoding and standalone, in this order, then \"?>\"."));
        QStringView encoding;
        if (!value(encoding))
            return false;
        bool encodingOk = !encoding.isEmpty() && encoding[0].isLetter() && encoding[0].unicode() < 128;
        for (qsizetype k = 1; encodingOk && k < encoding.size(); ++k) {
            const char16_t ch = encoding[k].unicode();
            encodingOk = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.'
                || ch == '_' || ch == '-';
        }
        if (!encodingOk)
            return bad(QStringLiteral("the encoding name ") + Quoted(encoding) + QStringLiteral(" is not valid."));
        space = c.SkipSpace();
    }
    if (!c.AtEnd() && !space)
        return bad(QStringLiteral("white space must separate its parts."));
    if (c.Peek() == u's') {
        if (!c.Take(u"standalone"))
            return bad(QStringLiteral("its parts are version, encoding and standalone, in this order, then \"?>\"."));
        QStringView standalone;
        if (!value(standalone))
            return false;
        if (standalone != u"yes" && standalone != u"no")
            return bad(QStringLiteral("standalone must be \"yes\" or \"no\"."));
        mStandalone = standalone == u"yes";
        c.SkipSpace();
    }
    if (!c.AtEnd())
        return bad(QStringLiteral("its parts are version, encoding and standalone, in this order, then \"?>\"."));
    return true;
}

// ---- Entities ----

// The verdict on one reading of an entity that needs no new look: 1 good,
// 0 refused (reported here), -1 to be checked now.
int Checker::Impl::KnownEntityVerdict(const QString& name, Entity::State state, const QString& problem)
{
    switch (state) {
    case Entity::Good:
        return 1;
    case Entity::Bad:
        Fail(nullptr, problem);
        break;
    case Entity::Checking:
        Fail(nullptr, QStringLiteral("the entity ") + EntityName(name)
                          + QStringLiteral(" refers to itself, directly or through other entities."));
        break;
    default:
        if (mEntityDepth < MaxEntityDepth)
            return -1;
        Fail(nullptr, QStringLiteral("entities are used inside one another more than %1 deep.").arg(MaxEntityDepth));
        break;
    }
    mFromEntity = true;
    return 0;
}

bool Checker::Impl::EntityContent(const QString& name, Entity& e)
{
    if (const int known = KnownEntityVerdict(name, e.content, e.contentProblem); known >= 0)
        return known == 1;
    e.content = Entity::Checking;
    // Nested checks may add to mGeneral; e is found again by name after them.
    const QString text = e.text;
    ++mEntityDepth;
    Content cx;
    cx.inEntity = true;
    XmlScanner scanner(text);
    XmlToken t;
    QString scanError;
    std::vector<QString> open;
    bool ok = true;
    while (ok && scanner.Next(t, scanError)) {
        switch (t.Kind) {
        case XmlToken::TextRun:
            ok = TextRun(t.Text, cx);
            break;
        case XmlToken::StartTag:
        case XmlToken::EmptyTag:
            ok = StartTag(t, cx);
            if (ok && t.Kind == XmlToken::StartTag)
                open.push_back(t.Name);
            else if (ok)
                cx.scope.Close();
            break;
        case XmlToken::EndTag:
            if (open.empty())
                ok = Fail(nullptr, QStringLiteral("</") + t.Name + QStringLiteral("> has no start tag inside the entity."));
            else if (open.back() != t.Name)
                ok = Fail(nullptr, QStringLiteral("expected </") + open.back() + QStringLiteral("> but found </") + t.Name
                                       + QStringLiteral(">."));
            else
                ok = EndTag(t);
            if (ok) {
                open.pop_back();
                cx.scope.Close();
            }
            break;
        case XmlToken::Comment:
            ok = Comment(t.Source);
            break;
        case XmlToken::CData:
            ok = CData(t.Source);
            break;
        case XmlToken::Pi:
            ok = ProcessingInstruction(t.Source, false);
            break;
        default:
            ok = Fail(nullptr, QStringLiteral("a declaration cannot stand in element content."));
            break;
        }
    }
    if (ok && !scanError.isEmpty())
        ok = Fail(nullptr, scanError.contains(QStringLiteral("never closed"))
                               ? QStringLiteral("a tag, comment or section in it is never closed.")
                               : QStringLiteral("a tag in it has no name."));
    if (ok && !open.empty())
        ok = Fail(nullptr, QLatin1Char('<') + open.back() + QStringLiteral("> is not closed inside the entity."));
    if (ok) {
        char32_t code = 0;
        if (BadCharacter(text, code) >= 0)
            ok = Fail(nullptr, QStringLiteral("it holds a character XML does not allow."));
    }
    --mEntityDepth;
    Entity& self = mGeneral[name];
    if (ok) {
        self.content = Entity::Good;
        self.freePrefixes = QStringList(cx.freePrefixes.cbegin(), cx.freePrefixes.cend());
        self.clashes = std::move(cx.clashes);
        return true;
    }
    if (!mFromEntity)
        mDetail = QStringLiteral("the entity ") + EntityName(name) + QStringLiteral(" is not well-formed: ") + mDetail;
    mFromEntity = true;
    self.content = Entity::Bad;
    self.contentProblem = mDetail;
    return false;
}

bool Checker::Impl::EntityInAttribute(const QString& name, Entity& e)
{
    if (const int known = KnownEntityVerdict(name, e.attribute, e.attributeProblem); known >= 0)
        return known == 1;
    e.attribute = Entity::Checking;
    const QString text = e.text;
    ++mEntityDepth;
    bool ok = true;
    if (text.contains(u'<')) {
        ok = Fail(nullptr, QStringLiteral("the entity ") + EntityName(name)
                               + QStringLiteral(" holds \"<\", which an attribute value cannot."));
        mFromEntity = true;
    } else if (BadAmpersand(text) >= 0) {
        ok = Fail(nullptr, AmpersandMessage());
    } else {
        ok = ValueReferences(text);
    }
    --mEntityDepth;
    Entity& self = mGeneral[name];
    if (ok) {
        self.attribute = Entity::Good;
        return true;
    }
    if (!mFromEntity)
        mDetail = QStringLiteral("the entity ") + EntityName(name) + QStringLiteral(" cannot be used in an attribute "
                                                                                   "value: ") + mDetail;
    mFromEntity = true;
    self.attribute = Entity::Bad;
    self.attributeProblem = mDetail;
    return false;
}

bool Checker::Impl::EntityDeclarations(const QString& name, Entity& e)
{
    const QString ref = QLatin1Char('%') + name + QLatin1Char(';');
    switch (e.declarations) {
    case Entity::Good:
        return true; // read again it would declare nothing new: the first declaration of a name wins
    case Entity::Bad:
        Fail(nullptr, e.declarationsProblem);
        mFromEntity = true;
        return false;
    case Entity::Checking:
        Fail(nullptr, QStringLiteral("the parameter entity ") + ref
                          + QStringLiteral(" refers to itself, directly or through other entities."));
        mFromEntity = true;
        return false;
    default:
        break;
    }
    if (mEntityDepth >= MaxEntityDepth) {
        Fail(nullptr, QStringLiteral("entities are used inside one another more than %1 deep.").arg(MaxEntityDepth));
        mFromEntity = true;
        return false;
    }
    e.declarations = Entity::Checking;
    const QString text = e.text;
    ++mEntityDepth;
    Cursor c{text, 0};
    ++mDeclarationsDepth;
    const bool ok = Subset(c, true);
    --mDeclarationsDepth;
    --mEntityDepth;
    Entity& self = mParameters[name];
    if (ok) {
        self.declarations = Entity::Good;
        return true;
    }
    if (!mFromEntity)
        mDetail = QStringLiteral("the parameter entity ") + ref + QStringLiteral(" does not hold whole declarations: ")
            + mDetail;
    mFromEntity = true;
    self.declarations = Entity::Bad;
    self.declarationsProblem = mDetail;
    return false;
}

// ---- The document type declaration ----

bool Checker::Impl::NeedSpace(Cursor& c, const QString& after)
{
    if (c.SkipSpace())
        return true;
    return FailDtd(c, QStringLiteral("white space must follow ") + after + QStringLiteral("."));
}

bool Checker::Impl::Doctype(const XmlToken& t)
{
    Cursor c{t.Source, 9}; // after "<!DOCTYPE"
    if (!NeedSpace(c, QStringLiteral("<!DOCTYPE")))
        return false;
    if (c.Name().isEmpty())
        return FailDtd(c, QStringLiteral("the root element's name must follow <!DOCTYPE."));
    bool space = c.SkipSpace();
    if (c.Peek() == u'S' || c.Peek() == u'P') {
        if (!space)
            return FailDtd(c, QStringLiteral("white space must follow the root element's name."));
        if (!ExternalId(c, false))
            return false;
        mHasExternalSubset = true;
        c.SkipSpace();
    }
    if (c.Peek() == u'[') {
        ++c.i;
        if (!Subset(c, false))
            return false;
        ++c.i; // the "]"
        c.SkipSpace();
    }
    if (c.i != c.s.size() - 1)
        return FailDtd(c, QStringLiteral("expected \">\" to end it."));
    return true;
}

bool Checker::Impl::Subset(Cursor& c, bool inEntity)
{
    while (true) {
        c.SkipSpace();
        if (c.AtEnd()) {
            if (inEntity)
                return true;
            return FailDtd(c, QStringLiteral("the internal subset is not closed with \"]\"."));
        }
        const QChar ch = c.Peek();
        if (ch == u']' && !inEntity)
            return true;
        bool ok;
        if (ch == u'%') {
            ok = PeReference(c);
        } else if (c.s.sliced(c.i).startsWith(u"<!--")) {
            const qsizetype end = c.s.indexOf(u"-->", c.i + 4);
            if (end < 0)
                return FailDtd(c, QStringLiteral("a comment is not closed."));
            ok = Comment(c.s.sliced(c.i, end + 3 - c.i));
            if (!ok)
                mAt = c.At();
            c.i = end + 3;
        } else if (c.s.sliced(c.i).startsWith(u"<?")) {
            const qsizetype end = c.s.indexOf(u"?>", c.i + 2);
            if (end < 0)
                return FailDtd(c, QStringLiteral("a processing instruction is not closed."));
            ok = ProcessingInstruction(c.s.sliced(c.i, end + 2 - c.i), false);
            c.i = end + 2;
        } else if (c.Take(u"<!ELEMENT")) {
            ok = ElementDecl(c);
        } else if (c.Take(u"<!ATTLIST")) {
            ok = AttlistDecl(c);
        } else if (c.Take(u"<!ENTITY")) {
            ok = EntityDecl(c);
        } else if (c.Take(u"<!NOTATION")) {
            ok = NotationDecl(c);
        } else {
            return FailDtd(c, QStringLiteral("expected a declaration (<!ELEMENT, <!ATTLIST, <!ENTITY, <!NOTATION), a "
                                             "comment, a processing instruction or \"]\"."));
        }
        if (!ok)
            return false;
    }
}

bool Checker::Impl::PeReference(Cursor& c)
{
    const QChar* at = c.At();
    ++c.i;
    const QString name = c.Name().toString();
    if (name.isEmpty() || !c.Take(u";"))
        return Fail(at, QStringLiteral("\"%\" must start a parameter-entity reference such as %name;."));
    const bool earlierReferences = mHasPeReferences;
    mHasPeReferences = true;
    auto it = mParameters.find(name);
    if (it == mParameters.end()) {
        if (mStandalone || (!mHasExternalSubset && !earlierReferences))
            return Fail(at, QStringLiteral("the parameter entity %") + name + QStringLiteral("; is not declared."));
        mDeclarationsStopped = true; // not read (mStandalone is false here)
        return true;
    }
    if (it->external) {
        // Not read.
        if (!mStandalone)
            mDeclarationsStopped = true;
        return true;
    }
    if (!EntityDeclarations(name, *it)) {
        const QString problem = mDetail;
        Fail(at, problem);
        mFromEntity = true;
        return false;
    }
    return true;
}

bool Checker::Impl::ExternalId(Cursor& c, bool publicAlone)
{
    if (c.Take(u"SYSTEM")) {
        return NeedSpace(c, QStringLiteral("SYSTEM")) && SystemLiteral(c);
    }
    if (c.Take(u"PUBLIC")) {
        if (!NeedSpace(c, QStringLiteral("PUBLIC")) || !PubidLiteral(c))
            return false;
        const qsizetype before = c.i;
        const bool space = c.SkipSpace();
        if (c.Peek() == u'"' || c.Peek() == u'\'') {
            if (!space)
                return FailDtd(c, QStringLiteral("white space must stand between the public and the system identifier."));
            return SystemLiteral(c);
        }
        if (!publicAlone)
            return FailDtd(c, QStringLiteral("a quoted system identifier must follow the public one."));
        c.i = before;
        return true;
    }
    return FailDtd(c, QStringLiteral("expected SYSTEM or PUBLIC and a quoted identifier."));
}

bool Checker::Impl::SystemLiteral(Cursor& c)
{
    const QChar quote = c.Peek();
    const qsizetype close = (quote == u'"' || quote == u'\'') ? c.s.indexOf(quote, c.i + 1) : -1;
    if (close < 0)
        return FailDtd(c, QStringLiteral("a system identifier must be in quotes."));
    c.i = close + 1;
    return true;
}

bool Checker::Impl::PubidLiteral(Cursor& c)
{
    const QChar quote = c.Peek();
    const qsizetype close = (quote == u'"' || quote == u'\'') ? c.s.indexOf(quote, c.i + 1) : -1;
    if (close < 0)
        return FailDtd(c, QStringLiteral("a public identifier must be in quotes."));
    for (qsizetype k = c.i + 1; k < close; ++k) {
        const char16_t ch = c.s[k].unicode();
        const bool ok = ch == 0x20 || ch == 0xD || ch == 0xA || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')
            || (ch >= '0' && ch <= '9') || (ch > 0 && ch < 128 && std::strchr("-'()+,./:=?;!*#@$_%", char(ch)));
        if (!ok) {
            c.i = k;
            return FailDtd(c, QStringLiteral("a public identifier cannot hold ") + Quoted(c.s.sliced(k, 1))
                                  + QStringLiteral("."));
        }
    }
    c.i = close + 1;
    return true;
}

bool Checker::Impl::ElementDecl(Cursor& c)
{
    if (!NeedSpace(c, QStringLiteral("<!ELEMENT")))
        return false;
    if (c.Name().isEmpty())
        return FailDtd(c, QStringLiteral("an element name must follow <!ELEMENT."));
    if (!NeedSpace(c, QStringLiteral("the element name")))
        return false;
    if (c.Take(u"EMPTY") || c.Take(u"ANY")) {
        // nothing more
    } else if (c.Peek() == u'(') {
        ++c.i;
        c.SkipSpace();
        if (c.Take(u"#PCDATA")) {
            c.SkipSpace();
            if (c.Take(u")")) {
                c.Take(u"*");
            } else {
                while (c.Take(u"|")) {
                    c.SkipSpace();
                    if (c.Name().isEmpty())
                        return FailDtd(c, QStringLiteral("an element name must follow \"|\"."));
                    c.SkipSpace();
                }
                if (!c.Take(u")*"))
                    return FailDtd(c, QStringLiteral("mixed content with element names must end with \")*\"."));
            }
        } else if (!ContentGroup(c, 1)) {
            return false;
        }
    } else {
        return FailDtd(c, QStringLiteral("EMPTY, ANY or a content model in parentheses must follow the element name."));
    }
    c.SkipSpace();
    if (!c.Take(u">"))
        return FailDtd(c, QStringLiteral("expected \">\" to end <!ELEMENT ...>."));
    return true;
}

// A content particle group after its "(" and white space, through its
// closing ")" and occurrence mark.
bool Checker::Impl::ContentGroup(Cursor& c, int depth)
{
    if (depth > MaxGroupDepth)
        return FailDtd(c, QStringLiteral("content-model groups are nested too deeply."));
    QChar separator;
    while (true) {
        if (c.Take(u"(")) {
            c.SkipSpace();
            if (!ContentGroup(c, depth + 1))
                return false;
        } else {
            if (c.Name().isEmpty())
                return FailDtd(c, QStringLiteral("an element name or \"(\" is expected in a content model."));
            if (c.Peek() == u'?' || c.Peek() == u'*' || c.Peek() == u'+')
                ++c.i;
        }
        c.SkipSpace();
        const QChar ch = c.Peek();
        if (ch == u')') {
            ++c.i;
            if (c.Peek() == u'?' || c.Peek() == u'*' || c.Peek() == u'+')
                ++c.i;
            return true;
        }
        if (ch != u'|' && ch != u',')
            return FailDtd(c, QStringLiteral("expected \"|\", \",\" or \")\" in a content model."));
        if (!separator.isNull() && ch != separator)
            return FailDtd(c, QStringLiteral("one content-model group cannot mix \"|\" and \",\"."));
        separator = ch;
        ++c.i;
        c.SkipSpace();
    }
}

bool Checker::Impl::AttlistDecl(Cursor& c)
{
    if (!NeedSpace(c, QStringLiteral("<!ATTLIST")))
        return false;
    const QString element = c.Name().toString();
    if (element.isEmpty())
        return FailDtd(c, QStringLiteral("an element name must follow <!ATTLIST."));
    while (true) {
        const bool space = c.SkipSpace();
        if (c.Take(u">"))
            return true;
        if (!space)
            return FailDtd(c, QStringLiteral("white space must come before each attribute definition."));
        const QStringView attribute = c.Name();
        if (attribute.isEmpty())
            return FailDtd(c, QStringLiteral("expected an attribute name or \">\" in <!ATTLIST ...>."));
        if (!NeedSpace(c, QStringLiteral("the attribute name")))
            return false;
        const bool cdata = c.Take(u"CDATA");
        if (cdata || c.Take(u"IDREFS") || c.Take(u"IDREF") || c.Take(u"ID") || c.Take(u"ENTITIES")
            || c.Take(u"ENTITY") || c.Take(u"NMTOKENS") || c.Take(u"NMTOKEN")) {
            // a plain type
        } else {
            const bool notation = c.Take(u"NOTATION");
            if (notation && !NeedSpace(c, QStringLiteral("NOTATION")))
                return false;
            if (!c.Take(u"("))
                return FailDtd(c, QStringLiteral("an attribute type (CDATA, ID, NMTOKEN, ... or a list in parentheses) "
                                                 "must follow the attribute name."));
            do {
                c.SkipSpace();
                const qsizetype len = notation ? NameLength(c.s, c.i) : NmtokenLength(c.s, c.i);
                if (len == 0)
                    return FailDtd(c, QStringLiteral("expected a name in the list of values."));
                c.i += len;
                c.SkipSpace();
            } while (c.Take(u"|"));
            if (!c.Take(u")"))
                return FailDtd(c, QStringLiteral("expected \"|\" or \")\" in the list of values."));
        }
        if (!NeedSpace(c, QStringLiteral("the attribute type")))
            return false;
        // The first definition of an attribute counts, with or without a
        // default.
        auto firstDefinition = [&] {
            if (mDeclarationsStopped)
                return false;
            const QString key = element + QLatin1Char(' ') + attribute.toString();
            if (mDeclaredAttributes.contains(key))
                return false;
            mDeclaredAttributes.insert(key);
            return true;
        };
        const bool xmlSpace = attribute == u"xml:space";
        if (c.Take(u"#REQUIRED") || c.Take(u"#IMPLIED")) {
            if (firstDefinition() && xmlSpace)
                mSpaceRules.insert(element, {!cdata, -1});
            continue;
        }
        if (c.Take(u"#FIXED") && !NeedSpace(c, QStringLiteral("#FIXED")))
            return false;
        const QChar quote = c.Peek();
        const qsizetype close = (quote == u'"' || quote == u'\'') ? c.s.indexOf(quote, c.i + 1) : -1;
        if (close < 0)
            return FailDtd(c, QStringLiteral("#REQUIRED, #IMPLIED or a default value in quotes must follow the "
                                             "attribute type."));
        const QStringView value = c.s.sliced(c.i + 1, close - c.i - 1);
        if (value.contains(u'<'))
            return FailDtd(c, QStringLiteral("the default value of ") + attribute.toString()
                                  + QStringLiteral(" contains \"<\"; write &lt; instead."));
        const qsizetype amp = BadAmpersand(value);
        if (amp >= 0)
            return Fail(value.data() + amp, AmpersandMessage());
        if (!ValueReferences(value))
            return false;
        c.i = close + 1;
        if (!firstDefinition())
            continue;
        if (attribute.contains(u':') || attribute == u"xmlns")
            mDefaults[element].list.push_back({attribute.toString(), value.toString()});
        if (xmlSpace)
            mSpaceRules.insert(element, {!cdata, SpaceMeaning(value, !cdata)});
    }
}

bool Checker::Impl::EntityDecl(Cursor& c)
{
    if (!NeedSpace(c, QStringLiteral("<!ENTITY")))
        return false;
    const bool parameter = c.Take(u"%");
    if (parameter && !NeedSpace(c, QStringLiteral("\"%\" in <!ENTITY % name ...>")))
        return false;
    const QChar* nameAt = c.At();
    const QString name = c.Name().toString();
    if (name.isEmpty())
        return FailDtd(c, QStringLiteral("an entity name must follow <!ENTITY."));
    if (name.contains(u':'))
        return Fail(nameAt, Quoted(name) + QStringLiteral(" cannot name an entity: with namespaces, such names hold no "
                                                          "colon."));
    if (!NeedSpace(c, QStringLiteral("the entity name")))
        return false;
    Entity e;
    e.inParameterEntity = mDeclarationsDepth > 0;
    if (c.Peek() == u'"' || c.Peek() == u'\'') {
        if (!EntityValue(c, e.text))
            return false;
    } else {
        if (!ExternalId(c, false))
            return false;
        e.external = true;
        const bool space = c.SkipSpace();
        if (!parameter && c.Take(u"NDATA")) {
            if (!space)
                return FailDtd(c, QStringLiteral("white space must come before NDATA."));
            if (!NeedSpace(c, QStringLiteral("NDATA")))
                return false;
            if (c.Name().isEmpty())
                return FailDtd(c, QStringLiteral("a notation name must follow NDATA."));
            e.unparsed = true;
        }
    }
    c.SkipSpace();
    if (!c.Take(u">"))
        return FailDtd(c, QStringLiteral("expected \">\" to end <!ENTITY ...>."));
    // The first declaration of a name counts; the predefined ones keep their
    // meaning.
    QHash<QString, Entity>& map = parameter ? mParameters : mGeneral;
    if (!mDeclarationsStopped && !map.contains(name) && (parameter || !Predefined(name)))
        map.insert(name, std::move(e));
    return true;
}

// A quoted entity value: its replacement text has character references
// replaced; entity references stay as written, to be read where it is used.
bool Checker::Impl::EntityValue(Cursor& c, QString& out)
{
    const QChar quote = c.Peek();
    ++c.i;
    while (true) {
        if (c.AtEnd())
            return FailDtd(c, QStringLiteral("an entity value is not closed."));
        const QChar ch = c.Peek();
        if (ch == quote) {
            ++c.i;
            return true;
        }
        if (ch == u'%')
            return Fail(c.At(), QStringLiteral("parameter-entity references cannot stand inside declarations in the "
                                               "internal subset."));
        if (ch == u'&') {
            const Reference r = ReadReference(c.s, c.i);
            if (r.kind == Reference::Malformed)
                return Fail(c.At(), AmpersandMessage());
            if (r.kind == Reference::Character) {
                if (!IsChar(r.code))
                    return Fail(c.At(), CharRefMessage());
                const char32_t ucs4 = r.code;
                out += QStringView(QChar::fromUcs4(ucs4));
            } else {
                out += c.s.sliced(c.i, r.end - c.i);
            }
            c.i = r.end;
            continue;
        }
        out += ch;
        ++c.i;
    }
}

bool Checker::Impl::NotationDecl(Cursor& c)
{
    if (!NeedSpace(c, QStringLiteral("<!NOTATION")))
        return false;
    const QChar* nameAt = c.At();
    const QStringView name = c.Name();
    if (name.isEmpty())
        return FailDtd(c, QStringLiteral("a notation name must follow <!NOTATION."));
    if (name.contains(u':'))
        return Fail(nameAt, Quoted(name) + QStringLiteral(" cannot name a notation: with namespaces, such names hold no "
                                                          "colon."));
    if (!NeedSpace(c, QStringLiteral("the notation name")) || !ExternalId(c, true))
        return false;
    c.SkipSpace();
    if (!c.Take(u">"))
        return FailDtd(c, QStringLiteral("expected \">\" to end <!NOTATION ...>."));
    return true;
}

} // namespace XmlWellFormed
