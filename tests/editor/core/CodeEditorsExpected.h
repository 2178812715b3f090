// Expected values of the embedded language definitions and themes, as the
// reader must receive them.
#pragma once
#include <vector>
#include <string>

// One context of a language definition, filled by position in ExpectedDefinitions(). A context in
// that table uses exactly one of four forms: Regex, Regexes, the Start and End pair, or Keywords,
// and the other forms stay empty. An unused form still needs its placeholder, as in
// {"jsonLiteral", "", {}, "", "", {"true", "false", "null"}, "type", ""}. Most of the fields are
// strings side by side, so a value put one place too early or too late can still compile and
// merely land in the wrong field.
struct ExpectedContext {
    // A nested context is listed after its parent and repeats the parent's whole path, up to three
    // segments deep, as in "htmlTag.entireAttributeInHtmlTag.attributeInHtmlTag". The last segment
    // alone does not identify a context: the C definition has both "cPreprocessor.cNumber" and
    // "cNumber", so look contexts up by the full path.
    std::string Path; // dotted, below [contexts]
    // Holds the pattern after C++ has read the literal, so "-\?\\b[0-9]+" in the table is the
    // value -?\b[0-9]+. Neighbouring contexts may differ only in a lookahead: in {"a": "b"},
    // jsonKey matches "a" because a colon follows it, and jsonString matches "b" because none
    // does. A change to the shared part of such a pair has to be made in both.
    std::string Regex;
    // For a context with several alternative patterns. Only javaPreprocessor uses it, with one
    // pattern for import lines and one for package lines. Both stop before a trailing // comment:
    // for "import a.b; // x" the match is "import a.b; ". A context with a single pattern keeps it
    // in Regex and leaves this list empty, so a comparison has to look at both fields.
    std::vector<std::string> Regexes;
    // Filled together with End or not at all. One Start can be the beginning of another: "<!" of
    // htmlDocType also matches where "<!--" of htmlComment does, and "/\*" of javaMultiLineComment
    // matches where JavadocComment begins.
    std::string Start;
    // In the quoted strings of JavaScript, PHP, Java and C this pattern accepts a quote only after
    // an even number of backslashes. In a\" the single backslash leaves the quote escaped and the
    // string goes on, while in a\\" the two backslashes form a pair and the quote ends it. Line
    // comments end with [\n\r], so either a carriage return or a line feed closes them.
    std::string End;
    // Plain words, not patterns: the entries hold only letters, digits and underscores. They are
    // spelled as the definition gives them, in its order, which is not always alphabetical (Java
    // has "throws" before "throw"). Comparing two vectors with == depends on both order and case,
    // so sorting or lower-casing a list here changes what is expected.
    std::vector<std::string> Keywords;
    // Name of a more general style for the context, or empty. Style names and contexts do not pair
    // up one to one: h1 has no fallback but has its own row in ExpectedThemeStyles(), while
    // inlineCode names "code", which has no row there, and has a row under its own name.
    std::string Fallback;
    // Names the language embedded between Start and End, and is empty for contexts without one;
    // only Start/End contexts set it. It is not an exact copy of ExpectedDefinition::Key: the
    // fences say "HTML" and "postgresql" where the keys are "html" and "sql", and "wren" has no
    // entry in ExpectedDefinitions(). A lookup by exact Key would therefore miss some of them.
    std::string Extension;
};

// One shape for three kinds of rule, so which fields count depends on the list that holds it. A
// block fills A and B, as in {"generic", start, end, "", "", ""}. A symbol or placeholder fills A
// and leaves B empty.
struct ExpectedRule {
    // Distinguishes the rules within one list only. "generic" is the block name in several
    // languages, and "class" and "method" recur among the symbols, so a failure message needs the
    // definition's Key as well.
    std::string Name;
    // The JSON block start, [\{\[]\s*$, needs the bracket to be the last thing on its line apart
    // from spaces. A line such as "x": { starts a block, while {"a": 1} on one line does not,
    // because text follows the brace.
    std::string A; // block start / symbol or placeholder regex
    // The JSON end, ^\s*[\}\]], is anchored the other way: the closing bracket has to be the first
    // thing on its line after any spaces. An empty B belongs to a symbol or placeholder and does
    // not mean a block without an end.
    std::string B; // block end
    // LTrim is empty in each rule of the table. RTrim is "{" for the JavaScript and PHP
    // constructor and method symbols, whose patterns consume the opening brace, so that their
    // match ends in it. The Java and C function and method patterns look ahead to the brace
    // instead, so it is not in the match and RTrim stays empty. Fallback is a style name and only
    // javaPlaceholder sets it. If you change how a pattern treats the brace, check RTrim with it.
    std::string LTrim, RTrim, Fallback;
};

// One language with its rules and contexts. It is an aggregate without default member values, so a
// variable declared without braces leaves CaseSensitive and TopLevelContexts unset, while trailing
// values left out of a braced list become zero. Rules and contexts are nested vectors of values,
// so copying a definition copies its strings too.
struct ExpectedDefinition {
    // Key is the short lower-case identifier and Name the text for display. One cannot be computed
    // from the other: "c" goes with "C/C++", "sql" with "PostgreSQL" and "xml" with "XML/XHTML".
    std::string Key, Name;
    bool CaseSensitive;
    // Three lists of the same type next to each other, so a rule put into the wrong one still
    // compiles. An empty list is a real expectation, not a gap: Markdown has no blocks, symbols or
    // placeholders, and each {} in its entry keeps the later values in their places.
    std::vector<ExpectedRule> Blocks, Symbols, Placeholders;
    // A flat list, with nesting expressed only through the paths. The order carries meaning for
    // code that takes the first match. JavadocComment stands before javaMultiLineComment, whose
    // Start also fits it, and postgresqlDouble before postgresqlInteger, whose pattern alone would
    // match the 12 in 12.5. Whole numbers are divided by length: ten digits fit the integer
    // pattern, eleven fit the double pattern.
    std::vector<ExpectedContext> Contexts;
    // Number of entries in Contexts whose Path has no dot. It is written by hand, so adding or
    // removing a context without a dot means changing it too, while a nested one leaves it alone.
    // XML lists eleven contexts, one of them below xmlComment and four below xmlTag, which gives
    // 11 - 5 = 6.
    int TopLevelContexts;
};

// Builds the table on the first call and returns the same object on later ones. C++ makes that
// initialization happen once even if several threads arrive together. Because the function is
// inline, the test sources that include this header share one table instead of having a copy each.
inline const std::vector<ExpectedDefinition>& ExpectedDefinitions()
{
    static const std::vector<ExpectedDefinition> all = {
        {"json", "JSON", true,
         {{"generic", "[\\{\\[]\\s*$", "^\\s*[\\}\\]]", "", "", ""}},
         {},
         {},
         {
             {"jsonKey", "\"(\?:[^\"\\\\\\r\\n]|\\\\.)*\"(\?=\\s*:)", {}, "", "", {}, "keyword", ""},
             {"jsonString", "\"(\?:[^\"\\\\\\r\\n]|\\\\.)*\"(\?!\\s*:)", {}, "", "", {}, "string", ""},
             {"jsonNumber", "-\?\\b[0-9]+(\?:\\.[0-9]+)\?(\?:[eE][+-]\?[0-9]+)\?\\b", {}, "", "", {}, "number", ""},
             {"jsonLiteral", "", {}, "", "", {"true", "false", "null"}, "type", ""},
         },
         4},
        {"markdown", "Markdown", false,
         {},
         {},
         {},
         {
             {"inlineCode", "\\`[^\\`\\n]+\\`", {}, "", "", {}, "code", ""},
             {"blockQuote", "", {}, "^[ ]{0,3}<[ \\t]*\\w*[ \\t]*", "(\\n\\n)|$", {}, "", ""},
             {"doubleUnderscoreEmphasis", "", {}, "(\?:^|\\W)__[^ \\t\\n]", "__", {}, "strongEmphasis", ""},
             {"doubleStarEmphasis", "", {}, "(\?:^|\\W)\\*\\*[^ \\t\\n]", "\\*\\*", {}, "strongEmphasis", ""},
             {"singleUnderscoreEmphasis", "", {}, "(\?:^|\\W)_[^ \\t\\n]", "_", {}, "emphasis", ""},
             {"singleStarEmphasis", "", {}, "(\?:^|\\W)\\*[^ \\t\\n]", "\\*", {}, "emphasis", ""},
             {"h1", "^#[ \\t]+[^#].+", {}, "", "", {}, "", ""},
             {"h2", "^#{2}[ \\t]+[^#].+", {}, "", "", {}, "", ""},
             {"h3", "^#{3}[ \\t]+[^#].+", {}, "", "", {}, "", ""},
             {"h4", "^#{4}[ \\t]+[^#].+", {}, "", "", {}, "", ""},
             {"h5", "^#{5}[ \\t]+[^#].+", {}, "", "", {}, "", ""},
             {"h6", "^#{6}[ \\t]+[^#].+", {}, "", "", {}, "", ""},
             {"linkReference", "\\[(\?:(\?:\\w|[ \\-#\\\?\\!,&<>])+)\\]:(\?:[ \\t])*[^\\n]+", {}, "", "", {}, "", ""},
             {"linkReference.bracketedLinkReferenceDefinition", "(\?:\\[)(\?:(\?:\\w|[ \\-#\\\?\\!,&<>])+)(\?:\\]:(\?:[ \\t])*)", {}, "", "", {}, "", ""},
             {"linkReference.bracketedLinkReferenceDefinition.linkReferenceDefinition", "((\?:\\w|[ \\-#\\\?\\!,&<>])+)", {}, "", "", {}, "linkText", ""},
             {"linkReference.linkReferenceDestination", ".+", {}, "", "", {}, "url", ""},
             {"link", "\\[(\?:(\?:\\w|[ \\-#\\\?\\!,&<>])+)\\]\\[[^\\n]+\\]", {}, "", "", {}, "", ""},
             {"link.bracketedLinkText", "(\?:\\[)(\?:(\?:\\w|[ \\-#\\\?\\!,&<>])+)(\?:\\]\\[)", {}, "", "", {}, "", ""},
             {"link.bracketedLinkText.linkText", "((\?:\\w|[ \\-#\\\?\\!,&<>])+)", {}, "", "", {}, "", ""},
             {"link.linkDestination", "((\?:\\w|[ \\-#&<>])+)", {}, "", "", {}, "", ""},
             {"inlineLink", "\\[(\?:(\?:\\w|[ \\-#\\\?\\!,&<>])+)\\]\\([^\\n]+\\)", {}, "", "", {}, "", ""},
             {"inlineLink.bracketedInlineLinkText", "(\?:\\[)(\?:(\?:\\w|[ \\-#\\\?\\!,&<>])+)(\?:\\]\\()", {}, "", "", {}, "", ""},
             {"inlineLink.bracketedInlineLinkText.inlineLinkText", "((\?:\\w|[ \\-#\\\?\\!,&<>])+)", {}, "", "", {}, "linkText", ""},
             {"inlineLink.inlineLinkDestination", "((\?:\\w|[ \\-#|&<>])+)", {}, "", "", {}, "linkDestination", ""},
             {"url", "(\?:https\?:\\/\\/)(\?:[\\w\\-])+\\.{1}(\?:[a-zA-Z]{2,63})(\?:[\\/\\w-]*)*\\/\?\\\?\?(\?:[^ #\\n\\r]*)\?#\?(\?:[^ \\n\\r]*)", {}, "", "", {}, "", ""},
             {"cCodeFence", "", {}, "^```c[ ]*\\n", "^```(\\n|$)", {}, "codeFence", "c"},
             {"htmlCodeFence", "", {}, "^```html[ ]*\\n", "^```(\\n|$)", {}, "codeFence", "HTML"},
             {"javascriptCodeFence", "", {}, "^```javascript[ ]*\\n", "^```(\\n|$)", {}, "codeFence", "javascript"},
             {"javaCodeFence", "", {}, "^```java[ ]*\\n", "^```(\\n|$)", {}, "codeFence", "java"},
             {"phpCodeFence", "", {}, "^```php[ ]*\\n", "^```(\\n|$)", {}, "codeFence", "php"},
             {"postgresqlCodeFence", "", {}, "^```postgresql[ ]*\\n", "^```(\\n|$)", {}, "codeFence", "postgresql"},
             {"xmlCodeFence", "", {}, "^```xml[ ]*\\n", "^```(\\n|$)", {}, "codeFence", "xml"},
             {"wrenCodeFence", "", {}, "^```wren[ ]*\\n", "^```(\\n|$)", {}, "codeFence", "wren"},
             {"htmlTag", "(<[^>]*>)", {}, "", "", {}, "", ""},
             {"htmlTag.stringInHtmlTag", "(\"[^\"><]*\")", {}, "", "", {}, "string", ""},
             {"htmlTag.singleStringInHtmlTag", "('[^'><]*')", {}, "", "", {}, "string", ""},
             {"htmlTag.entireAttributeInHtmlTag", "([\\w-]*)[ \\t]*=(\?=[ \\t]*\"[^\"><]*\")", {}, "", "", {}, "htmlTag", ""},
             {"htmlTag.entireAttributeInHtmlTag.attributeInHtmlTag", "[\\w-]+", {}, "", "", {}, "", ""},
         },
         25},
        {"html", "HTML", false,
         {{"tags", "(\?!<link|<meta|<br|<img)<((\?:\\w|-)+)(\?:[ ]+(\?:\\w|[-+\"'#=:\\\\\\.\\/ ])+)\?>(\?!.*<\\/(\\1)>)|<!--(\?!.*--\\s*>)", "(\?U)<(\\w+).*</\\g1(*SKIP)(*FAIL)|</\\w+>|^(\?!.*\?<!--).*\?--\\s*>", "", "", ""}},
         {},
         {},
         {
             {"htmlComment", "", {}, "<!--", "-->", {}, "comment", ""},
             {"htmlComment.htmlTodo", "(\?-i)TODO:|HACK:", {}, "", "", {}, "", ""},
             {"inlineJavascript", "", {}, "<script(\?:[ ]+(\?:\\w|[-+\"'#=:\\\\\\.\\/ ])+)\?>", "<\\/script>", {}, "", "javascript"},
             {"inlinePHP", "", {}, "<\\\?php.*\?(\?=\\\?>)", "\\\?>", {}, "", "php"},
             {"htmlCdata", "", {}, "<!\\s*\\[CDATA\\s*\\[", "\\]\\s*\\]\\s*>", {}, "", ""},
             {"htmlDocType", "", {}, "<!", ">", {}, "comment", ""},
             {"htmlEscape", "", {}, "<\\\?", "\\\?>", {}, "", ""},
             {"htmlTag", "(<[^!>]*>)", {}, "", "", {}, "tag", ""},
             {"htmlTag.htmlStringInTag", "(\"[^\"><]*\")", {}, "", "", {}, "string", ""},
             {"htmlTag.htmlSingleStringInTag", "('[^'><]*')", {}, "", "", {}, "string", ""},
             {"htmlTag.htmlAttributeInTag", "([\\w-]*)[ \\t]*=(\?=[ \\t]*\"[^\"><]*\")", {}, "", "", {}, "", ""},
             {"htmlEntity", "(&\\w{1,8};)", {}, "", "", {}, "", ""},
         },
         8},
        {"javascript", "Javascript", true,
         {{"generic", "\\{\\s*(\?:$|#)", "^\\s*\\}", "", "", ""}},
         {{"class", "^\\s*class [^ {]*", "", "", "", ""}, {"constructor", "^\\s*constructor\\s*\\((\?:\\w|,|\\s)*\\)\\s*\\{", "", "", "{", ""}, {"method", "^\\s*(\?!for\\b|while|do|switch)(static\\s*)\?\\w*=\?\\s*\\(\?(\?:\\w|,|\\s)*\\)\?\\s*\\{", "", "", "{", ""}},
         {},
         {
             {"jsType", "", {}, "", "", {"Boolean", "BigInt", "Null", "Number", "String", "Symbol", "Undefined"}, "type", ""},
             {"jsKeyword", "", {}, "", "", {"break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete", "do", "else", "export", "extends", "false", "finally", "for", "function", "if", "import", "in", "instanceof", "new", "null", "return", "super", "switch", "this", "throw", "true", "try", "typeof", "var", "void", "while", "with"}, "keyword", ""},
             {"jsSingleQuoteString", "", {}, "'", "(((\?<!\\\\)(\\\\\\\\)*)|^)'", {}, "string", ""},
             {"jsDoubleQuoteString", "", {}, "\"", "(((\?<!\\\\)(\\\\\\\\)*)|^)\"", {}, "string", ""},
             {"jsUnicodeEscapeSequence", "\\\\u[[:xdigit:]]{4}", {}, "", "", {}, "string", ""},
             {"jsUnicodeCodepointEscape", "\\\\u{[[:xdigit:]]+}", {}, "", "", {}, "string", ""},
             {"jsSingleLineComment", "", {}, "\\/\\/", "[\\n\\r]", {}, "comment", ""},
             {"jsBlockComment", "", {}, "/\\*", "\\*/", {}, "comment", ""},
             {"jsHashbangComment", "", {}, "^\\#\\!", "[\\n\\r]", {}, "comment", ""},
             {"jsNumber", "(\?<=[^\\w.]|^)(\?=[0-9]+|[0-9]+\\.|\\.[0-9]+|[0-9]+e(\?:[0-9]|\\b))((\?:[0-9]+_[0-9]+)+n\?|[0-9]+n\?|[0-9]*\\.[0-9]*(\?:e[-+]\?[0-9]*)\?|[0-9]+e[-+]\?[0-9]*)(\?=[^\\w.]|$)|(\?<=[^\\w.]|^)(\?:[0-9]+|0x[[:xdigit:]]*\\b|0b[01]*\\b|0o[0-7]*\\b)(\?=[^\\w.]|$)", {}, "", "", {}, "number", ""},
             {"jsUppercaseIdentifier", "\\b[A-Z]\\w*", {}, "", "", {}, "uppercaseIdentifier", ""},
             {"jsLowercaseIdentifier", "\\b[a-z]\\w*", {}, "", "", {}, "lowercaseIdentifier", ""},
         },
         12},
        {"xml", "XML/XHTML", false,
         {{"generic", "^\\s*(<[^!\?%/](\?!.+\?(/>|</.+\?>))|<[!%]--(\?!.+\?--%\?>)|<%[!]\?(\?!.+\?%>))", "^\\s*(</[^>]+>|[/%]>|-->)\\s*$", "", "", ""}},
         {{"tag", "<\\w+\\s+[^>]*id *= *\"([^\"]*)\"[^>]*>", "", "", "", ""}},
         {{"xmlPlaceholder", "\\{#(.+\?)#\\}", "", "", "", ""}},
         {
             {"xmlComment", "", {}, "<!--", "-->", {}, "comment", ""},
             {"xmlComment.xmlTodo", "(\?-i)TODO:|HACK:", {}, "", "", {}, "", ""},
             {"xmlCdata", "", {}, "<!\\s*\\[CDATA\\s*\\[", "\\]\\s*\\]\\s*>", {}, "", ""},
             {"xmlDocType", "", {}, "<!", ">", {}, "", ""},
             {"xmlEscape", "", {}, "<\\\?", "\\\?>", {}, "", ""},
             {"xmlEntity", "(&\\w{1,8};)", {}, "", "", {}, "", ""},
             {"xmlTag", "(<[^>]*>)", {}, "", "", {}, "", ""},
             {"xmlTag.xmlStringInTag", "(\"[^\"><]*\")", {}, "", "", {}, "string", ""},
             {"xmlTag.xmlSingleStringInTag", "('[^'><]*')", {}, "", "", {}, "string", ""},
             {"xmlTag.xmlAttributeInTag", "([\\w-]*)[ \\t]*=(\?=[ \\t]*\"[^\"><]*\")", {}, "", "", {}, "directive", ""},
             {"xmlTag.xmlTagName", "(\\w+)", {}, "", "", {}, "identifier", ""},
         },
         6},
        {"php", "PHP", false,
         {{"generic", "\\{\\s*(\?:$|#)", "^\\s*\\}", "", "", ""}},
         {{"class", "^\\s*class [^ {]*", "", "", "", ""}, {"constructor", "^\\s*__construct\\s*\\((\?:\\w|,|\\s)*\\)\\s*\\{", "", "", "{", ""}, {"method", "^\\s*(\?!for\\b|foreach|while|do|switch)((static\\s*)|(public\\s*)|(protected\\s*)|(private\\s*))\?\\w*=\?\\s*\\(\?(\?:\\w|,|\\s)*\\)\?\\s*\\{", "", "", "{", ""}},
         {},
         {
             {"phpTagStart", "<\\\?php", {}, "", "", {}, "tag", ""},
             {"phpTagEnd", "\\\?>", {}, "", "", {}, "tag", ""},
             {"phpSingleLineComment", "", {}, "\\/\\/", "[\\n\\r]", {}, "comment", ""},
             {"phpHashComment", "", {}, "#", "[\\n\\r]", {}, "comment", ""},
             {"phpBlockComment", "", {}, "/\\*", "\\*/", {}, "comment", ""},
             {"phpSingleQuoteString", "", {}, "'", "(((\?<!\\\\)(\\\\\\\\)*)|^)'", {}, "string", ""},
             {"phpDoubleQuoteString", "", {}, "\"", "(((\?<!\\\\)(\\\\\\\\)*)|^)\"", {}, "string", ""},
             {"phpNumber", "(\?<=[^\\w.]|^)(\?=[0-9]+|[0-9]+\\.|\\.[0-9]+|[0-9]+e(\?:[0-9]|\\b))((\?:[0-9]+_[0-9]+)+n\?|[0-9]+n\?|[0-9]*\\.[0-9]*(\?:e[-+]\?[0-9]*)\?|[0-9]+e[-+]\?[0-9]*)(\?=[^\\w.]|$)|(\?<=[^\\w.]|^)(\?:[0-9]+|0x[[:xdigit:]]*\\b|0b[01]*\\b|0o[0-7]*\\b)(\?=[^\\w.]|$)", {}, "", "", {}, "number", ""},
             {"phpKeyword", "", {}, "", "", {"__halt_compiler", "abstract", "and", "array", "as", "break", "callable", "case", "catch", "class", "clone", "const", "continue", "declare", "default", "die", "do", "echo", "else", "elseif", "empty", "enddeclare", "endfor", "endforeach", "endif", "endswitch", "endwhile", "eval", "exit", "extends", "final", "finally", "fn", "for", "foreach", "function", "global", "goto", "if", "implements", "include", "include_once", "instanceof", "insteadof", "interface", "isset", "list", "match", "namespace", "new", "or", "print", "private", "protected", "public", "readonly", "require", "require_once", "return", "static", "switch", "throw", "trait", "try", "unset", "use", "var", "while", "xor", "yield", "yield_from"}, "keyword", ""},
             {"phpUppercaseIdentifier", "\\b[A-Z]\\w*", {}, "", "", {}, "uppercaseIdentifier", ""},
             {"phpLowercaseIdentifier", "\\b[a-z]\\w*", {}, "", "", {}, "lowercaseIdentifier", ""},
         },
         11},
        {"java", "Java", true,
         {{"generic", "\\{\\s*(\?:$|//|/\\*|\\\\)|\\s*/\\*\\*\?\\s*$", "^\\s*\\}|^\\s*\\*\\*\?/", "", "", ""}},
         {{"class", "^[ \\t]*((\?:public|private|protected)\?[ \\t]*class[^{]+)", "", "", "", ""}, {"method", "((\?:public|private|protected)[ \\t]+(\?:(\?:abstract|static|final|synchronized|native|strictfp)[ \\t]+)*(\?:[A-Za-z0-9_\\-\\.<>]+(\?:\\[\\])\?[ \\t]+)\?[A-Za-z0-9_\\-]+[ \\t]*\\([^\\)]*\\)[ \\t]*(\?:\\s*throws[ \\t]*[A-Za-z0-9_\\-, \\t\\.]+)\?)\\s*(\?=\\{\?)", "", "", "", ""}},
         {{"javaPlaceholder", "<#(.+\?)#>", "", "", "", "placeholder"}},
         {
             {"JavadocComment", "", {}, "/\\*\\*[\\n\\r]", "\\*/", {}, "comment", ""},
             {"javaMultiLineComment", "", {}, "/\\*", "\\*/", {}, "comment", ""},
             {"javaMultiLineComment.javaTodo", "", {}, "", "", {"todo", "hack"}, "", ""},
             {"javaSingleLineComment", "", {}, "//", "[\\n\\r]", {}, "comment", ""},
             {"javaString", "", {}, "\"", "(((\?<!\\\\)(\\\\\\\\)*)|^)\"", {}, "string", ""},
             {"javaCharacter", "('.')", {}, "", "", {}, "string", ""},
             {"javaKeyword", "", {}, "", "", {"abstract", "break", "case", "catch", "class", "continue", "default", "do", "else", "extends", "false", "finally", "for", "goto", "if", "implements", "instanceof", "interface", "native", "new", "null", "private", "protected", "public", "return", "super", "strictfp", "switch", "synchronized", "this", "throws", "throw", "transient", "true", "try", "volatile", "while", "boolean", "byte", "char", "const", "double", "final", "float", "int", "long", "short", "static", "void"}, "keyword", ""},
             {"javaNumber", "(\?<=[^\\w\\d]|^)(((([0-9]+\\.[0-9]*)|(\\.[0-9]+))([eE][+\\-]\?[0-9]+)\?[fFlL]\?)|((([1-9][0-9]*)|0[0-7]*|(0[xX][0-9a-fA-F]+))(([uU][lL]\?)|([lL][uU]\?))\?))(\?=[^\\w\\d]|$)", {}, "", "", {}, "number", ""},
             {"javaFunction", "([A-Za-z0-9_]+ *)(\?=\\()", {}, "", "", {}, "", ""},
             {"javaPreprocessor", "", {"(^[ \\t]*import[^\\/\\n\\r]*)(\?=\\/\\/|$)", "(^[ \\t]*package[^\\/\\n\\r]*)(\?=\\/\\/|$)"}, "", "", {}, "directive", ""},
         },
         9},
        {"c", "C/C++", true,
         {{"generic", "\\{\\s*(\?:$|//|/\\*|\\\\)|\\s*/\\*\\s*$", "^\\s*\\}|^\\s*\\*/", "", "", ""}},
         {{"function", "^[ \\t]*(\?:[\\w0-9_*]+\\s+){1,3}[\\w0-9_*]+[ \\t]*\\([\\]\\[\\w0-9_,\\s*&<>/]*\\)(\?!;)(\?=\\s*\\{\?)", "", "", "", ""}, {"method", "^[ \\t]*(\?:[\\w0-9_*]+(\?:::[\\w0-9_]+)\?\\s+){0,3}[\\w0-9_]+::[\\w0-9_]+[ \\t]*\\([\\]\\[\\w0-9_,\\s*&<>/]*\\)(\?=\\s*\\{\?)", "", "", "", ""}, {"class", "^[ \\t]*(\?:template[\\t ]*<[^>]*>[\\t\\r\\n ]*)\?class[\\t ]([\\w0-9_]*)(\?:[\\t ]*:[\\t ]*[\\w0-9_]+[\\t ][\\w0-9_<>]+)\?(\?=\\s*\\{\?)", "", "", "", ""}, {"define", "^\\s*#define[ \\t]*([\\w\\d()]*)[ \\t]+[^\\n\\r]*[\\n\\r]<", "", "", "", ""}},
         {},
         {
             {"cPreprocessor", "", {}, "^#", "[\\n\\r]", {}, "directive", ""},
             {"cPreprocessor.cNumber", "(\?<=[^\\w\\d]|^)(((([0-9]+\\.[0-9]*)|(\\.[0-9]+))([eE][+\\-]\?[0-9]+)\?[fFlL]\?)|((([1-9][0-9]*)|0[0-7]*|(0[xX][0-9a-fA-F]+))(([uU][lL]\?)|([lL][uU]\?))\?))(\?=[^\\w\\d]|$)", {}, "", "", {}, "number", ""},
             {"cString", "", {}, "\"", "(((\?<!\\\\)(\\\\\\\\)*)|^)\"", {}, "string", ""},
             {"cCharacter", "", {}, "'", "(\\'')|(.')", {}, "string", ""},
             {"cKeyword", "", {}, "", "", {"break", "case", "continue", "default", "do", "else", "enum", "extern", "for", "goto", "if", "NULL", "void", "return", "sizeof", "struct", "switch", "typedef", "union", "while", "self", "super", "int", "long", "float", "double", "char", "unichar", "unsigned", "signed", "const", "static", "auto", "register", "short", "volatile", "class", "public", "protected", "private", "this"}, "keyword", ""},
             {"cNumber", "(\?<=[^\\w\\d]|^)(((([0-9]+\\.[0-9]*)|(\\.[0-9]+))([eE][+\\-]\?[0-9]+)\?[fFlL]\?)|((([1-9][0-9]*)|0[0-7]*|(0[xX][0-9a-fA-F]+))(([uU][lL]\?)|([lL][uU]\?))\?))(\?=[^\\w\\d]|$)", {}, "", "", {}, "number", ""},
             {"cIdentifier", "([A-Za-z0-9_]+ *)\\(", {}, "", "", {}, "identifier", ""},
             {"cComment", "", {}, "//", "[\\n\\r]", {}, "comment", ""},
             {"cMultiLineComment", "", {}, "/\\*", "\\*/", {}, "comment", ""},
         },
         8},
        {"sql", "PostgreSQL", false,
         {{"generic", "\\s*\\(\\s*$", "^\\s*\\)", "", "", ""}},
         {},
         {},
         {
             {"postgresqlDoubleDashComment", "", {}, "--", "[\\n\\r]", {}, "comment", ""},
             {"postgresqlDoubleSlashComment", "", {}, "//", "[\\n\\r]", {}, "comment", ""},
             {"postgresqlMultilineComment", "", {}, "/\\*", "\\*/", {}, "comment", ""},
             {"postgresqlSquareBracketCommand", "", {}, "\\[:", "\\]", {}, "", ""},
             {"postgresqlView", "", {}, "\\[view", "\\]", {}, "", ""},
             {"postgresqlString", "", {}, "\"", "[^\"]*\"", {}, "string", ""},
             {"postgresqlString.postgresqlSquareBracketCommandInString", "", {}, "\\[:", "\\]", {}, "", ""},
             {"postgresqlStringB", "", {}, "'", "[^']*'", {}, "string", ""},
             {"postgresqlStringB.postgresqlSquareBracketCommandInStringB", "", {}, "\\[:", "\\]", {}, "", ""},
             {"postgresqlDouble", "(\?<=[^\\w\\d]|^)(([0-9]+\\.[0-9]*)|([0-9]{11,}))(\?=[^\\w\\d]|$)", {}, "", "", {}, "number", ""},
             {"postgresqlInteger", "(\?<=[^\\w\\d]|^)([0-9]{1,10})(\?=[^\\w\\d]|$)", {}, "", "", {}, "number", ""},
             {"postgresqlRedString", "", {}, "", "", {"DELETE", "UPDATE", "DROP", "ALTER"}, "keyword", ""},
             {"postgresqlDataType", "", {}, "", "", {"varchar", "integer", "smallint", "double", "boolean", "text", "blob", "real", "datetime", "dec", "timestamp"}, "type", ""},
             {"postgresqlKeyword", "", {}, "", "", {"abort", "abs", "accept", "access", "age", "all", "and", "array", "arraylen", "as", "asc", "assert", "at", "avg", "begin", "between", "body", "by", "case", "coalesce", "columns", "commit", "constant", "count", "create", "cursor", "declare", "default", "definition", "delete", "desc", "dispose", "distinct", "do", "else", "elsif", "end", "entry", "exception", "exists", "exit", "extract", "false", "fetch", "for", "from", "function", "goto", "group", "having", "if", "in", "insert", "intersect", "interval", "into", "is", "join", "left", "like", "limit", "loop", "max", "min", "minus", "mod", "new", "not", "null", "of", "offset", "on", "open", "or", "order", "out", "outer", "overlaps", "package", "partition", "positive", "pragma", "primary", "private", "procedure", "public", "range", "record", "rem", "replace", "return", "right", "rollback", "rowtype", "rowcount", "run", "savepoint", "select", "set", "size", "start", "stddev", "sum", "then", "to", "to_char", "trunc", "type", "union", "unique", "update", "use", "values", "variance", "when", "where", "while", "with", "xor"}, "keyword", ""},
         },
         12},
    };
    // The reference stays valid until static objects are destroyed at exit, and the table is
    // const, so references to its elements hold too. Receive it with const auto&; plain auto would
    // copy each string in it.
    return all;
}

// One style in both colour modes. The name and four colours come first and the four flags last, so
// two flags swapped in a row compile unnoticed. Trailing flags left out of a braced row become
// false.
struct ExpectedStyle {
    // For a nested context this is the last segment of its path, not the dotted path:
    // "attributeInHtmlTag" here belongs to "htmlTag.entireAttributeInHtmlTag.attributeInHtmlTag".
    // A style may also have no context in ExpectedDefinitions(), as with wrenStringInterpolation.
    std::string Name; // "defaultStyle" for the default style
    // Colours are kept as text, and the case of the hex digits varies: "&h00ffffff" and
    // "&h00FFFFFF" are the same number but different strings. A comparison has to parse both sides
    // or bring them to one case. Light and Dark are text colours, and the other two are the
    // matching backgrounds.
    std::string Light, Dark, BackLight, BackDark;
    // HasBack is a value of its own and cannot be worked out from the background colours. The
    // placeholder row has "&h003379F7" for both backgrounds with HasBack false, while inlineCode
    // is the only row that sets it. Testing a background against zero would give a different
    // answer for placeholder.
    bool HasBack, Bold, Italic, Underline;
};

// Each row is a name, the light value and the dark value, in that order. The first two rows show
// it: white behind black text, then "&h00161616" behind white text. The inner vectors have no
// fixed length, so a row with a missing value compiles, and reading its index 2 would then be out
// of range.
inline const std::vector<std::vector<std::string>>& ExpectedThemeColors()
{
    // A colour that is the same in both modes is written twice, as for bookmarkColor, and never
    // left blank, so a reader of the table needs no rule for missing values. These are colours of
    // the editor as a whole; the ones for pieces of text are in ExpectedThemeStyles(), and the two
    // can differ. The dark textColor is "&h00FFFFFF" and the dark defaultStyle is "&h00DBE5F1".
    static const std::vector<std::vector<std::string>> all = {
        {"backColor", "&h00FFFFFF", "&h00161616"},
        {"textColor", "&h00000000", "&h00FFFFFF"},
        {"textSelectionColor", "&h00A4CCFE", "&h00A4CCFE"},
        {"blockFoldedColor", "&h00FF8000", "&h00FF8000"},
        {"blockFoldedEllipsisColor", "&h00AAAAAA", "&h00AAAAAA"},
        {"blockFoldMarkerColor", "&h00555555", "&h00555555"},
        {"gutterBackColor", "&h00FFFFFF", "&h00161616"},
        {"gutterBorderColor", "&h00000000", "&h00FFFFFF"},
        {"lineNumbersColor", "&h00000000", "&h00FFFFFF"},
        {"suggestionPopupBackColor", "&h00FFFFFF", "&h00161616"},
        {"suggestionPopupSelectedTextColor", "&h00000000", "&h00FFFFFF"},
        {"suggestionPopupTextColor", "&h00000000", "&h00FFFFFF"},
        {"bookmarkColor", "&h000000FF", "&h000000FF"},
        {"bracketHighlightColor", "&h000000FF", "&h000000FF"},
        {"caretColor", "&h00000000", "&h00FFFFFF"},
        {"dirtyLinesColor", "&h00FFFF00", "&h00FFFF00"},
        {"invisibleCharacterColor", "&h00BFC5CC", "&h00363A3F"},
        {"verticalRulerColor", "&h00AAAAAA", "&h00555555"},
    };
    // Callers index the result by row and column: [0][0] is "backColor" and [0][2] its dark value,
    // "&h00161616". Looking a row up by its name survives reordering, a fixed row number does not.
    return all;
}

// Shares its lifetime rules with the other two tables: built on first use, then constant and
// common to the including sources. The rows are structs rather than string lists because each also
// carries flags.
inline const std::vector<ExpectedStyle>& ExpectedThemeStyles()
{
    // Values that look alike are separate expectations. The dark colour of string is "&h00F09184"
    // and that of stringInHtmlTag "&h00F09084", one digit apart, and htmlTag and h1 are similarly
    // close in light mode. Do not merge or round them to match. Headings h1 to h6 hold equal
    // values but keep a row each, since each is looked up under its own name.
    static const std::vector<ExpectedStyle> all = {
        {"defaultStyle", "&h00000000", "&h00DBE5F1", "&h00000000", "&h00000000", false, false, false, false},
        {"comment", "&h00737373", "&h00798CA1", "&h00000000", "&h00000000", false, false, true, false},
        {"directive", "&h00683C00", "&h00C6A5F0", "&h00000000", "&h00000000", false, false, false, false},
        {"escape", "&h0000ff00", "&h0000ff00", "&h00000000", "&h00000000", false, false, false, false},
        {"identifier", "&h00B42F84", "&h00ffffff", "&h00000000", "&h00000000", false, false, false, false},
        {"keyword", "&h000061B8", "&h0078B1F9", "&h00000000", "&h00000000", false, false, false, false},
        {"lowercaseIdentifier", "&h00B42F84", "&h00ffffff", "&h00000000", "&h00000000", false, false, false, false},
        {"number", "&h00000000", "&h00E4CE88", "&h00000000", "&h00000000", false, false, false, false},
        {"placeholder", "&h00FFFFFF", "&h00FFFFFF", "&h003379F7", "&h003379F7", false, true, false, false},
        {"string", "&h00BD391D", "&h00F09184", "&h00000000", "&h00000000", false, false, false, false},
        {"type", "&h00000000", "&h00FFFFFF", "&h00000000", "&h00000000", false, false, false, false},
        {"uppercaseIdentifier", "&h0023575A", "&h00ffffff", "&h00000000", "&h00000000", false, false, false, false},
        {"url", "&h00000000", "&h000000FF", "&h00000000", "&h00000000", false, false, false, true},
        {"attributeInHtmlTag", "&h003479B2", "&h00B0DF8F", "&h00000000", "&h00000000", false, false, false, false},
        {"htmlTag", "&h001E4C94", "&h007DD4B0", "&h00000000", "&h00000000", false, false, false, false},
        {"htmlTodo", "&h00C87200", "&h00C87200", "&h00000000", "&h00000000", false, true, false, false},
        {"inlinePHP", "&h007C3EA6", "&h007C3EA6", "&h00000000", "&h00000000", false, false, true, false},
        {"singleStringInHtmlTag", "&h00439729", "&h00F09084", "&h00000000", "&h00000000", false, false, false, false},
        {"stringInHtmlTag", "&h00439729", "&h00F09084", "&h00000000", "&h00000000", false, false, false, false},
        {"tag", "&h007C3EA6", "&h00C6A5F0", "&h00000000", "&h00000000", false, false, false, false},
        {"blockQuote", "&h00868E96", "&h00868E96", "&h00000000", "&h00000000", false, false, true, false},
        {"codeFence", "&h00000000", "&h00737373", "&h00000000", "&h00000000", false, false, false, false},
        {"emphasis", "&h00DD7930", "&h00A7CA83", "&h00000000", "&h00000000", false, false, true, false},
        {"h1", "&h001D4B94", "&h00ECAA70", "&h00000000", "&h00000000", false, false, false, false},
        {"h2", "&h001D4B94", "&h00ECAA70", "&h00000000", "&h00000000", false, false, false, false},
        {"h3", "&h001D4B94", "&h00ECAA70", "&h00000000", "&h00000000", false, false, false, false},
        {"h4", "&h001D4B94", "&h00ECAA70", "&h00000000", "&h00000000", false, false, false, false},
        {"h5", "&h001D4B94", "&h00ECAA70", "&h00000000", "&h00000000", false, false, false, false},
        {"h6", "&h001D4B94", "&h00ECAA70", "&h00000000", "&h00000000", false, false, false, false},
        {"inlineCode", "&h00000000", "&h00FFFFFF", "&h00E5E5E5", "&h002F3031", true, false, false, false},
        {"inlineLinkDestination", "&h003378B2", "&h0078B1F9", "&h00000000", "&h00000000", false, false, false, true},
        {"linkDestination", "&h003378B2", "&h0078B1F9", "&h00000000", "&h00000000", false, false, false, false},
        {"linkReferenceDefinition", "&h003378B2", "&h0078B1F9", "&h00000000", "&h00000000", false, false, false, false},
        {"linkText", "&h003378B2", "&h0078B1F9", "&h00000000", "&h00000000", false, false, false, false},
        {"strongEmphasis", "&h003D8F3D", "&h0064A0BF", "&h00000000", "&h00000000", false, true, false, false},
        {"wrenStringInterpolation", "&h000A5FFE", "&h000A5FFE", "&h00000000", "&h00000000", false, true, false, false},
    };
    // The default style is the first element, but finding it by the name "defaultStyle" does not
    // depend on that position.
    return all;
}
