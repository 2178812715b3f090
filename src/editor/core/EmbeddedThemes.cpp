// The two embedded editor themes as TOML documents.
#include "editor/core/EmbeddedThemes.h"

namespace SyntaxArea::EmbeddedThemes {

namespace {

// Supplies the text of a light and a dark editor colour scheme, compiled into the program so that
// no theme file has to be found at run time. A caller passes one flag to Document and gets back
// the whole matching text; nothing is parsed or checked here, so a typing error shows up only when
// the text is read as TOML. The two constants share no values. Both define the same root keys and
// the same set of style tables, so a key or style added to one needs its counterpart in the other
// to keep them interchangeable.
const char* const kNovaLight =
R"TOML(# Nova Light editor theme.
name = "Nova Light"
author = "Gearloft"
version = "1.3.0"

backColor = "&h00FFFFFF"
textColor = "&h00000000"
textSelectionColor = "&h00A4CCFE"
blockFoldedColor = "&h00FF8000"
blockFoldedEllipsisColor = "&h00AAAAAA"
blockFoldMarkerColor = "&h00555555"
gutterBackColor = "&h00FFFFFF"
gutterBorderColor = "&h00000000"
lineNumbersColor = "&h00000000"
suggestionPopupBackColor = "&h00FFFFFF"
suggestionPopupSelectedTextColor = "&h00000000"
suggestionPopupTextColor = "&h00000000"
bookmarkColor = "&h000000FF"
bracketHighlightColor = "&h000000FF"
caretColor = "&h00000000"
dirtyLinesColor = "&h00FFFF00"
invisibleCharacterColor = "&h00BFC5CC"
verticalRulerColor = "&h00AAAAAA"

[defaultStyle]
textColor = "&h00000000"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.comment]
textColor = "&h00737373"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = true
underline = false

[styles.directive]
textColor = "&h00683C00"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.escape]
textColor = "&h0000ff00"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.identifier]
textColor = "&h00B42F84"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.keyword]
textColor = "&h000061B8"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.lowercaseIdentifier]
textColor = "&h00B42F84"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.number]
textColor = "&h00000000"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.placeholder]
textColor = "&h00FFFFFF"
backColor = "&h003379F7"
hasBackColor = false
bold = true
italic = false
underline = false

[styles.string]
textColor = "&h00BD391D"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.type]
textColor = "&h00000000"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.uppercaseIdentifier]
textColor = "&h0023575A"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.url]
textColor = "&h00000000"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = true

[styles.attributeInHtmlTag]
textColor = "&h003479B2"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.htmlTag]
textColor = "&h001E4C94"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.htmlTodo]
textColor = "&h00C87200"
backColor = "&h00000000"
hasBackColor = false
bold = true
italic = false
underline = false

[styles.inlinePHP]
textColor = "&h007C3EA6"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = true
underline = false

[styles.singleStringInHtmlTag]
textColor = "&h00439729"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.stringInHtmlTag]
textColor = "&h00439729"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.tag]
textColor = "&h007C3EA6"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.blockQuote]
textColor = "&h00868E96"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = true
underline = false

[styles.codeFence]
textColor = "&h00000000"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.emphasis]
textColor = "&h00DD7930"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = true
underline = false

[styles.h1]
textColor = "&h001D4B94"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h2]
textColor = "&h001D4B94"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h3]
textColor = "&h001D4B94"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h4]
textColor = "&h001D4B94"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h5]
textColor = "&h001D4B94"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h6]
textColor = "&h001D4B94"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.inlineCode]
textColor = "&h00000000"
backColor = "&h00E5E5E5"
hasBackColor = true
bold = false
italic = false
underline = false

[styles.inlineLinkDestination]
textColor = "&h003378B2"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = true

[styles.linkDestination]
textColor = "&h003378B2"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.linkReferenceDefinition]
textColor = "&h003378B2"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.linkText]
textColor = "&h003378B2"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.strongEmphasis]
textColor = "&h003D8F3D"
backColor = "&h00000000"
hasBackColor = false
bold = true
italic = false
underline = false

[styles.wrenStringInterpolation]
textColor = "&h000A5FFE"
backColor = "&h00000000"
hasBackColor = false
bold = true
italic = false
underline = false
)TOML";

// TOML has no references, so shared colours are repeated as literals: &h00161616 is the backColor
// and also appears in gutterBackColor and suggestionPopupBackColor, and all three must change
// together to keep one background. The root textColor is &h00FFFFFF while defaultStyle uses the
// softer &h00DBE5F1; in the light theme these two are equal. Root keys must stay above
// [defaultStyle], because a key written after a table header belongs to that table. Bold, italic
// and underline match the light theme style by style, and inlineCode is the one style in either
// theme with hasBackColor = true. Colours are quoted, so TOML yields strings, not integers.
const char* const kNovaDark =
R"TOML(# Nova Dark editor theme.
name = "Nova Dark"
author = "Gearloft"
version = "1.3.0"

backColor = "&h00161616"
textColor = "&h00FFFFFF"
textSelectionColor = "&h00A4CCFE"
blockFoldedColor = "&h00FF8000"
blockFoldedEllipsisColor = "&h00AAAAAA"
blockFoldMarkerColor = "&h00555555"
gutterBackColor = "&h00161616"
gutterBorderColor = "&h00FFFFFF"
lineNumbersColor = "&h00FFFFFF"
suggestionPopupBackColor = "&h00161616"
suggestionPopupSelectedTextColor = "&h00FFFFFF"
suggestionPopupTextColor = "&h00FFFFFF"
bookmarkColor = "&h000000FF"
bracketHighlightColor = "&h000000FF"
caretColor = "&h00FFFFFF"
dirtyLinesColor = "&h00FFFF00"
invisibleCharacterColor = "&h00363A3F"
verticalRulerColor = "&h00555555"

[defaultStyle]
textColor = "&h00DBE5F1"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.comment]
textColor = "&h00798CA1"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = true
underline = false

[styles.directive]
textColor = "&h00C6A5F0"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.escape]
textColor = "&h0000ff00"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.identifier]
textColor = "&h00ffffff"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.keyword]
textColor = "&h0078B1F9"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.lowercaseIdentifier]
textColor = "&h00ffffff"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.number]
textColor = "&h00E4CE88"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.placeholder]
textColor = "&h00FFFFFF"
backColor = "&h003379F7"
hasBackColor = false
bold = true
italic = false
underline = false

[styles.string]
textColor = "&h00F09184"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.type]
textColor = "&h00FFFFFF"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.uppercaseIdentifier]
textColor = "&h00ffffff"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.url]
textColor = "&h000000FF"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = true

[styles.attributeInHtmlTag]
textColor = "&h00B0DF8F"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.htmlTag]
textColor = "&h007DD4B0"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.htmlTodo]
textColor = "&h00C87200"
backColor = "&h00000000"
hasBackColor = false
bold = true
italic = false
underline = false

[styles.inlinePHP]
textColor = "&h007C3EA6"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = true
underline = false

[styles.stringInHtmlTag]
textColor = "&h00F09084"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.singleStringInHtmlTag]
textColor = "&h00F09084"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.tag]
textColor = "&h00C6A5F0"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.blockQuote]
textColor = "&h00868E96"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = true
underline = false

[styles.codeFence]
textColor = "&h00737373"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.emphasis]
textColor = "&h00A7CA83"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = true
underline = false

[styles.h1]
textColor = "&h00ECAA70"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h2]
textColor = "&h00ECAA70"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h3]
textColor = "&h00ECAA70"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h4]
textColor = "&h00ECAA70"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h5]
textColor = "&h00ECAA70"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.h6]
textColor = "&h00ECAA70"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.inlineCode]
textColor = "&h00FFFFFF"
backColor = "&h002F3031"
hasBackColor = true
bold = false
italic = false
underline = false

[styles.inlineLinkDestination]
textColor = "&h0078B1F9"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = true

[styles.linkDestination]
textColor = "&h0078B1F9"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.linkReferenceDefinition]
textColor = "&h0078B1F9"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.linkText]
textColor = "&h0078B1F9"
backColor = "&h00000000"
hasBackColor = false
bold = false
italic = false
underline = false

[styles.strongEmphasis]
textColor = "&h0064A0BF"
backColor = "&h00000000"
hasBackColor = false
bold = true
italic = false
underline = false

[styles.wrenStringInterpolation]
textColor = "&h000A5FFE"
backColor = "&h00000000"
hasBackColor = false
bold = true
italic = false
underline = false
)TOML";

} // namespace

// Selects by a flag instead of a key, so there is no lookup that can miss: true gives the dark
// text, false the light one, and the result is never empty. This differs from the language
// definitions' Document, which returns an empty string for an unknown key. Nothing is cached, so
// each call decodes the full text again; a caller that needs it often should keep the result.
QString Document(bool dark)
{
    // The conditional picks only a pointer, so just the chosen document is decoded. With no length
    // given, fromUtf8 reads up to the terminating null, which means a null character inside a
    // document would cut it short. The QString holds its own UTF-16 copy, independent of the
    // literal. The raw strings begin right after the opening parenthesis, so the first character
    // of the result is the # of the TOML comment, with no blank line before it. Both texts are
    // plain ASCII now; any other characters added must reach the literal as UTF-8 to decode
    // correctly.
    return QString::fromUtf8(dark ? kNovaDark : kNovaLight);
}

} // namespace SyntaxArea::EmbeddedThemes
