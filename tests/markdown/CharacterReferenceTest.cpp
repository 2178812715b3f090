// Named character reference table, the case-sensitive dictionary behind it,
// and reference / escape resolution.
#include "markdown/CharacterReferences.h"

#include <gtest/gtest.h>

using namespace DozevazaDed;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A code point above 0xFFFF, such as 0x1D56B, becomes a surrogate pair, so the result can be
// longer than the list.
QString FromCodePoints(std::initializer_list<char32_t> cps) {
    QString s;
    for (char32_t c : cps)
        s.append(QString::fromUcs4(&c, 1));
    return s;
}

} // namespace

TEST(CaseSensitiveDictionary, ExactKeysWhenOn) {
    CaseSensitiveDictionary d(true);
    d.SetValue(QStringLiteral("amp"), 38);
    d.SetValue(QStringLiteral("AMP"), 38);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_TRUE(d.HasKey(QStringLiteral("amp")));
    EXPECT_TRUE(d.HasKey(QStringLiteral("AMP")));
    EXPECT_FALSE(d.HasKey(QStringLiteral("Amp")));
    EXPECT_EQ(d.Lookup(QStringLiteral("Amp"), 0).toInt(), 0);
    EXPECT_THROW(d.Value(QStringLiteral("Amp")), KeyNotFoundException);
    // Keys come in the order they were added; sorting by code unit would put AMP first.
    EXPECT_EQ(d.Keys(), (QVariantList{QStringLiteral("amp"), QStringLiteral("AMP")}));
    for (qsizetype i = 0; i < d.Count(); ++i)
        EXPECT_EQ(d.Key(i), d.Keys().at(i));
    EXPECT_THROW(d.Key(2), Gearloft::OutOfBoundsException);
}

TEST(CaseSensitiveDictionary, FoldedKeysWhenOff) {
    CaseSensitiveDictionary d(false);
    d.SetValue(QStringLiteral("amp"), 1);
    // Folding makes AMP hit the entry of amp and overwrite its value.
    d.SetValue(QStringLiteral("AMP"), 2);
    EXPECT_EQ(d.Count(), 1);
    EXPECT_EQ(d.Value(QStringLiteral("amp")).toInt(), 2);
}

TEST(CaseSensitiveDictionary, NonAsciiEmptyAndNonStringKeys) {
    CaseSensitiveDictionary d(true);
    d.SetValue(U("é"), 1);
    EXPECT_TRUE(d.HasKey(U("é")));
    EXPECT_FALSE(d.HasKey(U("É")));
    EXPECT_FALSE(d.HasKey(U("e\xCC\x81"))); // e + combining acute
    d.SetValue(QString(), 2);
    EXPECT_TRUE(d.HasKey(QString()));
    // The key's type counts: the number 5 and the string "5" are separate keys, and Key returns
    // the number as an int.
    d.SetValue(5, 3);
    EXPECT_FALSE(d.HasKey(QStringLiteral("5")));
    EXPECT_EQ(d.Value(5).toInt(), 3);
    EXPECT_EQ(d.Key(2).metaType().id(), QMetaType::Int);
}

TEST(CaseSensitiveDictionary, ConstructorCloneAndEquivalence) {
    CaseSensitiveDictionary a(true, {{QStringLiteral("amp"), 38}, {QStringLiteral("AMP"), 38}});
    EXPECT_EQ(a.Count(), 2);
    CaseSensitiveDictionary dup(true, {{QStringLiteral("x"), 1}, {QStringLiteral("x"), 2}});
    EXPECT_EQ(dup.Count(), 1);
    EXPECT_EQ(dup.Value(QStringLiteral("x")).toInt(), 2);

    CaseSensitiveDictionary c = a.Clone();
    EXPECT_TRUE(c.CaseSensitive());
    EXPECT_TRUE(c.EquivalentTo(&a));
    c.SetValue(QStringLiteral("new"), 1);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_FALSE(c.EquivalentTo(&a));
    EXPECT_FALSE(a.EquivalentTo(nullptr));

    // Folding merges the two pairs into one entry with the later value, which is why on1 holds 39.
    CaseSensitiveDictionary off(false, {{QStringLiteral("amp"), 38}, {QStringLiteral("AMP"), 39}});
    CaseSensitiveDictionary on1(true, {{QStringLiteral("amp"), 39}});
    EXPECT_FALSE(off.EquivalentTo(&on1)); // same entries, different flags
    CaseSensitiveDictionary on2(true, {{QStringLiteral("amp"), 40}});
    EXPECT_FALSE(on1.EquivalentTo(&on2));
}

TEST(CaseSensitiveDictionary, IteratorSnapshotAndLiveValues) {
    CaseSensitiveDictionary empty(true);
    EXPECT_FALSE(empty.Iterator().MoveNext());

    CaseSensitiveDictionary d(true, {{QStringLiteral("a"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("c"), 3}});
    // MoveNext only tells whether an entry is left; Value returns the current one and steps past
    // it. Two MoveNext calls therefore still yield a, and the next Value yields B.
    auto it = d.Iterator();
    EXPECT_TRUE(it.MoveNext());
    EXPECT_TRUE(it.MoveNext()); // does not advance
    DictionaryEntry e = it.Value();
    EXPECT_EQ(e.Key.toString(), QStringLiteral("a"));
    d.SetValue(QStringLiteral("B"), 20);
    d.SetValue(QStringLiteral("z"), 9); // not in the snapshot
    // The snapshot holds keys, while values are read when Value is called: B shows 20, and the
    // removed c is still announced but throws. That failed read also uses up c's place, leaving
    // the iterator at its end.
    d.Remove(QStringLiteral("c"));
    e = it.Value();
    EXPECT_EQ(e.Key.toString(), QStringLiteral("B"));
    EXPECT_EQ(e.Value.toInt(), 20);
    EXPECT_TRUE(it.MoveNext());
    EXPECT_THROW(it.Value(), KeyNotFoundException);
    EXPECT_FALSE(it.MoveNext());
    EXPECT_THROW(it.Value(), Gearloft::OutOfBoundsException);
}

TEST(CharacterReferenceTable, Content) {
    const CaseSensitiveDictionary& t = CharacterReferences();
    EXPECT_EQ(&t, &CharacterReferences());
    EXPECT_EQ(t.Count(), 2125);
    EXPECT_TRUE(t.CaseSensitive());

    // Darr, dArr and darr are three different arrows, so a folding table would lose entries. Rows
    // such as acE need a replacement of two code points.
    const struct {
        const char* name;
        std::initializer_list<char32_t> cps;
    } cases[] = {
        {"amp", {38}}, {"AMP", {38}}, {"nbsp", {160}}, {"Tab", {9}}, {"NewLine", {10}},
        {"zopf", {0x1D56B}}, {"CounterClockwiseContourIntegral", {0x2233}}, {"lang", {0x27E8}},
        {"rang", {0x27E9}}, {"apos", {39}}, {"Darr", {8609}}, {"dArr", {8659}}, {"darr", {8595}},
        {"emsp", {8195}}, {"emsp13", {8196}}, {"emsp14", {8197}}, {"ThickSpace", {0x205F, 0x200A}},
        {"acE", {0x223E, 0x0333}}, {"bne", {0x3D, 0x20E5}}, {"nvlt", {0x3C, 0x20D2}},
        {"fjlig", {0x66, 0x6A}}, {"NotEqualTilde", {0x2242, 0x0338}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(t.HasKey(QString::fromLatin1(c.name)));
        EXPECT_EQ(t.Value(QString::fromLatin1(c.name)).toString(), FromCodePoints(c.cps));
    }
    for (const char* missing : {"Amp", "NBSP", "amp;", "&amp", ""})
        EXPECT_FALSE(t.HasKey(QString::fromLatin1(missing))) << missing;

    // Keys are ASCII letters and digits; every replacement is 1 or 2 scalar values.
    for (const QVariant& k : t.Keys()) {
        const QString key = k.toString();
        ASSERT_FALSE(key.isEmpty());
        for (QChar ch : key)
            ASSERT_TRUE(ch.unicode() < 128 && ch.isLetterOrNumber()) << key.toStdString();
        // toUcs4 joins surrogate pairs, so zopf counts as one value here although its string has
        // two QChars.
        const QList<uint> cps = t.Value(key).toString().toUcs4();
        ASSERT_TRUE(cps.size() == 1 || cps.size() == 2) << key.toStdString();
        for (uint cp : cps)
            ASSERT_TRUE(cp != 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF));
    }
}

// Replaced text is not read again: &amp;lt; ends as &lt; and goes no further. A candidate that
// fails stays as text and the scan goes on at the next ampersand, so &am&amp; gives &am&. One
// backslash before an ampersand protects it, two do not; the backslashes themselves stay in the
// output.
TEST(CharacterReferences, ReplaceEntities) {
    // Numeric references take up to six digits in either base; a seventh leaves the text alone,
    // even if it is a leading zero. Zero, surrogates (55296 is 0xD800) and values above 0x10FFFF
    // become U+FFFD. Being in the table is not enough for a name: the 24 letters of
    // ClockwiseContourIntegral are replaced, the 31 of CounterClockwiseContourIntegral stay as
    // text.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {U("&amp;"), U("&")},
        {U("&AMP;"), U("&")},
        {U("&Amp;"), U("&Amp;")},
        {U("&nosuch;"), U("&nosuch;")},
        {U("&frac12;"), U("\u00BD")},
        {U("&ClockwiseContourIntegral;"), U("\u2232")},
        {U("&CounterClockwiseContourIntegral;"), U("&CounterClockwiseContourIntegral;")},
        {U("&#65;"), U("A")},
        {U("&#0065;"), U("A")},
        {U("&#x41;"), U("A")},
        {U("&#X41;"), U("A")},
        {U("&#x4a;"), U("J")},
        {U("&#0;"), U("\uFFFD")},
        {U("&#x0;"), U("\uFFFD")},
        {U("&#x000000;"), U("\uFFFD")},
        {U("&#123456;"), FromCodePoints({0x1E240})},
        {U("&#1234567;"), U("&#1234567;")},
        {U("&#x000041;"), U("A")},
        {U("&#x0000041;"), U("&#x0000041;")},
        {U("&#xD800;"), U("\uFFFD")},
        {U("&#55296;"), U("\uFFFD")},
        {U("&#x110000;"), U("\uFFFD")},
        {U("&#;"), U("&#;")},
        {U("&#x;"), U("&#x;")},
        {U("&#xg;"), U("&#xg;")},
        {U("&#12a;"), U("&#12a;")},
        {U("&;"), U("&;")},
        {U("&amp"), U("&amp")},
        {U("&amp &lt;"), U("&amp <")},
        {U("&amp;lt;"), U("&lt;")},
        {U("&#38;amp;"), U("&amp;")},
        {U("&&amp;"), U("&&")},
        {U("&am&amp;"), U("&am&")},
        {U("\\&amp;"), U("\\&amp;")},
        {U("\\&amp; \\&amp;"), U("\\&amp; \\&amp;")},
        {U("\\\\&amp;"), U("\\\\&")},
        {U("&acE;"), FromCodePoints({0x223E, 0x0333})},
        {U("x&"), U("x&")},
        {U("x&#"), U("x&#")},
        {U("&ouml; &amp; &#35;"), U("ö & #")},
        {U("&") + QString(31, u'a') + U(" &amp;"), U("&") + QString(31, u'a') + U(" &")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceEntities(c.in), c.out) << c.in.toStdString();
}

// Pairs are taken from the left, and a backslash goes only when an escapable character follows it.
// Three backslashes become two: the first pair gives one, and the last has nothing to escape.
TEST(CharacterReferences, Unescape) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {U("\\*"), U("*")},   {U("\\&"), U("&")},     {U("\\a"), U("\\a")},     {U("\\ "), U("\\ ")},
        {U("\\é"), U("\\é")}, {U("\\\\"), U("\\")},   {U("\\\\\\"), U("\\\\")}, {U("\\\\*"), U("\\*")},
        {U("a\\"), U("a\\")}, {QString(), QString()},
    };
    for (const auto& c : cases) {
        QString s = c.in;
        Unescape(s);
        EXPECT_EQ(s, c.out) << c.in.toStdString();
    }
}

// Chaining the two functions above would fail in either order. ReplaceEntities first turns &#92;*
// into \*, and Unescape then drops the backslash; Unescape first turns \&amp; into &amp;, which
// then becomes a bare ampersand.
TEST(CharacterReferences, ResolveInOnePass) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        // A character produced by a reference is final.
        {U("&#92;*"), U("\\*")},
        {U("&#92;&#42;"), U("\\*")},
        {U("&#92;&amp;"), U("\\&")},
        {U("\\&amp;"), U("&amp;")},
        {U("\\\\&amp;"), U("\\&")},
        {U("\\*a\\b"), U("*a\\b")},
        {U("f&ouml;&ouml;"), U("föö")},
        {U("plain"), U("plain")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveReferencesAndEscapes(c.in), c.out) << c.in.toStdString();
}

TEST(CharacterReferences, Escapable) {
    for (const char* s : {"!", "~", "\\", "/", "@", "`", "{"})
        EXPECT_TRUE(IsEscapable(QString::fromLatin1(s))) << s;
    for (const char* s : {"a", "0", " ", "", "!!"})
        EXPECT_FALSE(IsEscapable(QString::fromLatin1(s))) << s;
    EXPECT_FALSE(IsEscapable(U("é")));
    EXPECT_EQ(EscapableCharacters().Count(), 32);
    // The order is the set's own: among ASCII punctuation sorted by code, index 15 would be the
    // colon.
    EXPECT_EQ(EscapableCharacters().Key(15).toString(), U("\\"));
    EXPECT_EQ(&EscapableCharacters(), &EscapableCharacters());
}

TEST(CharacterReferences, ManyAmpersandsStayLinear) {
    // Pathological input: every ampersand starts a long failing candidate.
    QString s;
    // Each round adds 29 letters and no semicolon; the only one comes after 600000 characters.
    // Searching for it from every ampersand would take about 20000 times 300000 steps. No time is
    // asserted, so a slow scan shows only in how long the test runs.
    for (int i = 0; i < 20000; ++i)
        s += U("&abcdefghijklmnopqrstuvwxyzabc");
    s += U(";");
    EXPECT_EQ(ReplaceEntities(s), s);
}
