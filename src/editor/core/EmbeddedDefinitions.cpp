// The embedded language definitions. Each document is the TOML text that
// the definition reader receives; regexes are stored exactly.
#include "editor/core/EmbeddedDefinitions.h"

namespace SyntaxArea::EmbeddedDefinitions {

namespace {

const char* const kJson =
R"TOML(# JSON highlighting for the Gearloft code editors.
name = 'JSON'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[blocks.generic]
start = '[\{\[]\s*$'
end = '^\s*[\}\]]'
indent = 1

[contexts]
caseSensitive = true

[contexts.jsonKey]
regex = '"(?:[^"\\\r\n]|\\.)*"(?=\s*:)'
fallback = 'keyword'

[contexts.jsonString]
regex = '"(?:[^"\\\r\n]|\\.)*"(?!\s*:)'
fallback = 'string'

[contexts.jsonNumber]
regex = '-?\b\d+(?:\.\d+)?(?:[eE][+-]?\d+)?\b'
fallback = 'number'

[contexts.jsonLiteral]
keywords = [
  'true', 'false', 'null',
]
fallback = 'type'
)TOML";

const char* const kMarkdown =
R"TOML(# Markdown highlighting for the Gearloft code editors.
name = 'Markdown'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[contexts]
caseSensitive = false

[contexts.inlineCode]
regex = '\`[^\`\n]+\`'
fallback = 'code'

[contexts.blockQuote]
start = '^[ ]{0,3}<[ \t]*\w*[ \t]*'
end = '(\n\n)|$'

[contexts.doubleUnderscoreEmphasis]
start = '(?:^|\W)__[^ \t\n]'
end = '__'
fallback = 'strongEmphasis'

[contexts.doubleStarEmphasis]
start = '(?:^|\W)\*\*[^ \t\n]'
end = '\*\*'
fallback = 'strongEmphasis'

[contexts.singleUnderscoreEmphasis]
start = '(?:^|\W)_[^ \t\n]'
end = '_'
fallback = 'emphasis'

[contexts.singleStarEmphasis]
start = '(?:^|\W)\*[^ \t\n]'
end = '\*'
fallback = 'emphasis'

[contexts.h1]
regex = '^#[ \t]+[^#].+'

[contexts.h2]
regex = '^#{2}[ \t]+[^#].+'

[contexts.h3]
regex = '^#{3}[ \t]+[^#].+'

[contexts.h4]
regex = '^#{4}[ \t]+[^#].+'

[contexts.h5]
regex = '^#{5}[ \t]+[^#].+'

[contexts.h6]
regex = '^#{6}[ \t]+[^#].+'

[contexts.linkReference]
regex = '\[(?:(?:\w|[ \-#\?\!,&<>])+)\]:(?:[ \t])*[^\n]+'

[contexts.linkReference.bracketedLinkReferenceDefinition]
regex = '(?:\[)(?:(?:\w|[ \-#\?\!,&<>])+)(?:\]:(?:[ \t])*)'

[contexts.linkReference.bracketedLinkReferenceDefinition.linkReferenceDefinition]
regex = '((?:\w|[ \-#\?\!,&<>])+)'
fallback = 'linkText'

[contexts.linkReference.linkReferenceDestination]
regex = '.+'
fallback = 'url'

[contexts.link]
regex = '\[(?:(?:\w|[ \-#\?\!,&<>])+)\]\[[^\n]+\]'

[contexts.link.bracketedLinkText]
regex = '(?:\[)(?:(?:\w|[ \-#\?\!,&<>])+)(?:\]\[)'

[contexts.link.bracketedLinkText.linkText]
regex = '((?:\w|[ \-#\?\!,&<>])+)'

[contexts.link.linkDestination]
regex = '((?:\w|[ \-#&<>])+)'

[contexts.inlineLink]
regex = '\[(?:(?:\w|[ \-#\?\!,&<>])+)\]\([^\n]+\)'

[contexts.inlineLink.bracketedInlineLinkText]
regex = '(?:\[)(?:(?:\w|[ \-#\?\!,&<>])+)(?:\]\()'

[contexts.inlineLink.bracketedInlineLinkText.inlineLinkText]
regex = '((?:\w|[ \-#\?\!,&<>])+)'
fallback = 'linkText'

[contexts.inlineLink.inlineLinkDestination]
regex = '((?:\w|[ \-#|&<>])+)'
fallback = 'linkDestination'

[contexts.url]
regex = '(?:https?:\/\/)(?:[\w\-])+\.{1}(?:[a-zA-Z]{2,63})(?:[\/\w-]*)*\/?\??(?:[^ #\n\r]*)?#?(?:[^ \n\r]*)'

[contexts.cCodeFence]
extension = 'c'
start = '^```c[ ]*\n'
end = '^```(\n|$)'
fallback = 'codeFence'

[contexts.htmlCodeFence]
extension = 'HTML'
start = '^```html[ ]*\n'
end = '^```(\n|$)'
fallback = 'codeFence'

[contexts.javascriptCodeFence]
extension = 'javascript'
start = '^```javascript[ ]*\n'
end = '^```(\n|$)'
fallback = 'codeFence'

[contexts.javaCodeFence]
extension = 'java'
start = '^```java[ ]*\n'
end = '^```(\n|$)'
fallback = 'codeFence'

[contexts.phpCodeFence]
extension = 'php'
start = '^```php[ ]*\n'
end = '^```(\n|$)'
fallback = 'codeFence'

[contexts.postgresqlCodeFence]
extension = 'postgresql'
start = '^```postgresql[ ]*\n'
end = '^```(\n|$)'
fallback = 'codeFence'

[contexts.xmlCodeFence]
extension = 'xml'
start = '^```xml[ ]*\n'
end = '^```(\n|$)'
fallback = 'codeFence'

[contexts.wrenCodeFence]
extension = 'wren'
start = '^```wren[ ]*\n'
end = '^```(\n|$)'
fallback = 'codeFence'

[contexts.htmlTag]
regex = '(<[^>]*>)'

[contexts.htmlTag.stringInHtmlTag]
regex = '("[^"><]*")'
fallback = 'string'

[contexts.htmlTag.singleStringInHtmlTag]
regex = "('[^'><]*')"
fallback = 'string'

[contexts.htmlTag.entireAttributeInHtmlTag]
regex = '([\w-]*)[ \t]*=(?=[ \t]*"[^"><]*")'
fallback = 'htmlTag'

[contexts.htmlTag.entireAttributeInHtmlTag.attributeInHtmlTag]
regex = '[\w-]+'
)TOML";

const char* const kHtml =
R"TOML(# HTML highlighting for the Gearloft code editors.
name = 'HTML'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[blocks.tags]
start = "(?!<link|<meta|<br|<img)<((?:\\w|-)+)(?:[ ]+(?:\\w|[-+\"'#=:\\\\\\.\\/ ])+)?>(?!.*<\\/(\\1)>)|<!--(?!.*--\\s*>)"
end = '(?U)<(\w+).*</\g1(*SKIP)(*FAIL)|</\w+>|^(?!.*?<!--).*?--\s*>'
indent = 1

[contexts]
caseSensitive = false

[contexts.htmlComment]
start = '<!--'
end = '-->'
fallback = 'comment'

[contexts.htmlComment.htmlTodo]
regex = '(?-i)TODO:|HACK:'

[contexts.inlineJavascript]
extension = 'javascript'
start = "<script(?:[ ]+(?:\\w|[-+\"'#=:\\\\\\.\\/ ])+)?>"
end = '<\/script>'

[contexts.inlinePHP]
extension = 'php'
start = '<\?php.*?(?=\?>)'
end = '\?>'

[contexts.htmlCdata]
start = '<!\s*\[CDATA\s*\['
end = '\]\s*\]\s*>'

[contexts.htmlDocType]
start = '<!'
end = '>'
fallback = 'comment'

[contexts.htmlEscape]
start = '<\?'
end = '\?>'

[contexts.htmlTag]
regex = '(<[^!>]*>)'
fallback = 'tag'

[contexts.htmlTag.htmlStringInTag]
regex = '("[^"><]*")'
fallback = 'string'

[contexts.htmlTag.htmlSingleStringInTag]
regex = "('[^'><]*')"
fallback = 'string'

[contexts.htmlTag.htmlAttributeInTag]
regex = '([\w-]*)[ \t]*=(?=[ \t]*"[^"><]*")'

[contexts.htmlEntity]
regex = '(&\w{1,8};)'
)TOML";

const char* const kJavascript =
R"TOML(# Javascript highlighting for the Gearloft code editors.
name = 'Javascript'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[blocks.generic]
start = '\{\s*(?:$|#)'
end = '^\s*\}'
indent = 1

[symbols.class]
regex = '^\s*class [^ {]*'

[symbols.constructor]
regex = '^\s*constructor\s*\((?:\w|,|\s)*\)\s*\{'
rTrim = '{'

[symbols.method]
regex = '^\s*(?!for\b|while|do|switch)(static\s*)?\w*=?\s*\(?(?:\w|,|\s)*\)?\s*\{'
rTrim = '{'

[contexts]
caseSensitive = true

[contexts.jsType]
keywords = [
  'Boolean', 'BigInt', 'Null', 'Number', 'String', 'Symbol', 'Undefined',
]
fallback = 'type'

[contexts.jsKeyword]
keywords = [
  'break', 'case', 'catch', 'class', 'const', 'continue', 'debugger', 'default',
  'delete', 'do', 'else', 'export', 'extends', 'false', 'finally', 'for',
  'function', 'if', 'import', 'in', 'instanceof', 'new', 'null', 'return',
  'super', 'switch', 'this', 'throw', 'true', 'try', 'typeof', 'var',
  'void', 'while', 'with',
]
fallback = 'keyword'

[contexts.jsSingleQuoteString]
start = "'"
end = "(((?<!\\\\)(\\\\\\\\)*)|^)'"
fallback = 'string'

[contexts.jsDoubleQuoteString]
start = '"'
end = '(((?<!\\)(\\\\)*)|^)"'
fallback = 'string'

[contexts.jsUnicodeEscapeSequence]
regex = '\\u[[:xdigit:]]{4}'
fallback = 'string'

[contexts.jsUnicodeCodepointEscape]
regex = '\\u{[[:xdigit:]]+}'
fallback = 'string'

[contexts.jsSingleLineComment]
start = '\/\/'
end = '[\n\r]'
fallback = 'comment'

[contexts.jsBlockComment]
start = '/\*'
end = '\*/'
fallback = 'comment'

[contexts.jsHashbangComment]
start = '^\#\!'
end = '[\n\r]'
fallback = 'comment'

[contexts.jsNumber]
regex = '(?<=[^\w.]|^)(?=\d+|\d+\.|\.\d+|\d+e(?:\d|\b))((?:\d+_\d+)+n?|\d+n?|\d*\.\d*(?:e[-+]?\d*)?|\d+e[-+]?\d*)(?=[^\w.]|$)|(?<=[^\w.]|^)(?:\d+|0x[[:xdigit:]]*\b|0b[01]*\b|0o[0-7]*\b)(?=[^\w.]|$)'
fallback = 'number'

[contexts.jsUppercaseIdentifier]
regex = '\b[A-Z]\w*'
fallback = 'uppercaseIdentifier'

[contexts.jsLowercaseIdentifier]
regex = '\b[a-z]\w*'
fallback = 'lowercaseIdentifier'
)TOML";

const char* const kXml =
R"TOML(# XML/XHTML highlighting for the Gearloft code editors.
name = 'XML/XHTML'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[blocks.generic]
start = '^\s*(<[^!?%/](?!.+?(/>|</.+?>))|<[!%]--(?!.+?--%?>)|<%[!]?(?!.+?%>))'
end = '^\s*(</[^>]+>|[/%]>|-->)\s*$'
indent = 1

[symbols.tag]
regex = '<\w+\s+[^>]*id *= *"([^"]*)"[^>]*>'

[placeholders.xmlPlaceholder]
regex = '\{#(.+?)#\}'

[contexts]
caseSensitive = false

[contexts.xmlComment]
start = '<!--'
end = '-->'
fallback = 'comment'

[contexts.xmlComment.xmlTodo]
regex = '(?-i)TODO:|HACK:'

[contexts.xmlCdata]
start = '<!\s*\[CDATA\s*\['
end = '\]\s*\]\s*>'

[contexts.xmlDocType]
start = '<!'
end = '>'

[contexts.xmlEscape]
start = '<\?'
end = '\?>'

[contexts.xmlEntity]
regex = '(&\w{1,8};)'

[contexts.xmlTag]
regex = '(<[^>]*>)'

[contexts.xmlTag.xmlStringInTag]
regex = '("[^"><]*")'
fallback = 'string'

[contexts.xmlTag.xmlSingleStringInTag]
regex = "('[^'><]*')"
fallback = 'string'

[contexts.xmlTag.xmlAttributeInTag]
regex = '([\w-]*)[ \t]*=(?=[ \t]*"[^"><]*")'
fallback = 'directive'

[contexts.xmlTag.xmlTagName]
regex = '(\w+)'
fallback = 'identifier'
)TOML";

const char* const kPhp =
R"TOML(# PHP highlighting for the Gearloft code editors.
name = 'PHP'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[blocks.generic]
start = '\{\s*(?:$|#)'
end = '^\s*\}'
indent = 1

[symbols.class]
regex = '^\s*class [^ {]*'

[symbols.constructor]
regex = '^\s*__construct\s*\((?:\w|,|\s)*\)\s*\{'
rTrim = '{'

[symbols.method]
regex = '^\s*(?!for\b|foreach|while|do|switch)((static\s*)|(public\s*)|(protected\s*)|(private\s*))?\w*=?\s*\(?(?:\w|,|\s)*\)?\s*\{'
rTrim = '{'

[contexts]
caseSensitive = false

[contexts.phpTagStart]
regex = '<\?php'
fallback = 'tag'

[contexts.phpTagEnd]
regex = '\?>'
fallback = 'tag'

[contexts.phpSingleLineComment]
start = '\/\/'
end = '[\n\r]'
fallback = 'comment'

[contexts.phpHashComment]
start = '#'
end = '[\n\r]'
fallback = 'comment'

[contexts.phpBlockComment]
start = '/\*'
end = '\*/'
fallback = 'comment'

[contexts.phpSingleQuoteString]
start = "'"
end = "(((?<!\\\\)(\\\\\\\\)*)|^)'"
fallback = 'string'

[contexts.phpDoubleQuoteString]
start = '"'
end = '(((?<!\\)(\\\\)*)|^)"'
fallback = 'string'

[contexts.phpNumber]
regex = '(?<=[^\w.]|^)(?=\d+|\d+\.|\.\d+|\d+e(?:\d|\b))((?:\d+_\d+)+n?|\d+n?|\d*\.\d*(?:e[-+]?\d*)?|\d+e[-+]?\d*)(?=[^\w.]|$)|(?<=[^\w.]|^)(?:\d+|0x[[:xdigit:]]*\b|0b[01]*\b|0o[0-7]*\b)(?=[^\w.]|$)'
fallback = 'number'

[contexts.phpKeyword]
keywords = [
  '__halt_compiler', 'abstract', 'and', 'array', 'as', 'break', 'callable', 'case',
  'catch', 'class', 'clone', 'const', 'continue', 'declare', 'default', 'die',
  'do', 'echo', 'else', 'elseif', 'empty', 'enddeclare', 'endfor', 'endforeach',
  'endif', 'endswitch', 'endwhile', 'eval', 'exit', 'extends', 'final', 'finally',
  'fn', 'for', 'foreach', 'function', 'global', 'goto', 'if', 'implements',
  'include', 'include_once', 'instanceof', 'insteadof', 'interface', 'isset', 'list', 'match',
  'namespace', 'new', 'or', 'print', 'private', 'protected', 'public', 'readonly',
  'require', 'require_once', 'return', 'static', 'switch', 'throw', 'trait', 'try',
  'unset', 'use', 'var', 'while', 'xor', 'yield', 'yield_from',
]
fallback = 'keyword'

[contexts.phpUppercaseIdentifier]
regex = '\b[A-Z]\w*'
fallback = 'uppercaseIdentifier'

[contexts.phpLowercaseIdentifier]
regex = '\b[a-z]\w*'
fallback = 'lowercaseIdentifier'
)TOML";

const char* const kJava =
R"TOML(# Java highlighting for the Gearloft code editors.
name = 'Java'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[blocks.generic]
start = '\{\s*(?:$|//|/\*|\\)|\s*/\*\*?\s*$'
end = '^\s*\}|^\s*\*\*?/'
indent = 1

[symbols.class]
regex = '^[ \t]*((?:public|private|protected)?[ \t]*class[^{]+)'

[symbols.method]
regex = '((?:public|private|protected)[ \t]+(?:(?:abstract|static|final|synchronized|native|strictfp)[ \t]+)*(?:[A-Za-z0-9_\-\.<>]+(?:\[\])?[ \t]+)?[A-Za-z0-9_\-]+[ \t]*\([^\)]*\)[ \t]*(?:\s*throws[ \t]*[A-Za-z0-9_\-, \t\.]+)?)\s*(?=\{?)'

[placeholders.javaPlaceholder]
regex = '<#(.+?)#>'
fallback = 'placeholder'

[contexts]
caseSensitive = true

[contexts.JavadocComment]
start = '/\*\*[\n\r]'
end = '\*/'
fallback = 'comment'

[contexts.javaMultiLineComment]
start = '/\*'
end = '\*/'
fallback = 'comment'

[contexts.javaMultiLineComment.javaTodo]
keywords = [
  'todo', 'hack',
]

[contexts.javaSingleLineComment]
start = '//'
end = '[\n\r]'
fallback = 'comment'

[contexts.javaString]
start = '"'
end = '(((?<!\\)(\\\\)*)|^)"'
fallback = 'string'

[contexts.javaCharacter]
regex = "('.')"
fallback = 'string'

[contexts.javaKeyword]
keywords = [
  'abstract', 'break', 'case', 'catch', 'class', 'continue', 'default', 'do',
  'else', 'extends', 'false', 'finally', 'for', 'goto', 'if', 'implements',
  'instanceof', 'interface', 'native', 'new', 'null', 'private', 'protected', 'public',
  'return', 'super', 'strictfp', 'switch', 'synchronized', 'this', 'throws', 'throw',
  'transient', 'true', 'try', 'volatile', 'while', 'boolean', 'byte', 'char',
  'const', 'double', 'final', 'float', 'int', 'long', 'short', 'static',
  'void',
]
fallback = 'keyword'

[contexts.javaNumber]
regex = '(?<=[^\w\d]|^)(((([0-9]+\.[0-9]*)|(\.[0-9]+))([eE][+\-]?[0-9]+)?[fFlL]?)|((([1-9][0-9]*)|0[0-7]*|(0[xX][0-9a-fA-F]+))(([uU][lL]?)|([lL][uU]?))?))(?=[^\w\d]|$)'
fallback = 'number'

[contexts.javaFunction]
regex = '([A-Za-z0-9_]+ *)(?=\()'

[contexts.javaPreprocessor]
regexes = ['(^[ \t]*import[^\/\n\r]*)(?=\/\/|$)', '(^[ \t]*package[^\/\n\r]*)(?=\/\/|$)']
fallback = 'directive'
)TOML";

const char* const kC =
R"TOML(# C/C++ highlighting for the Gearloft code editors.
name = 'C/C++'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[blocks.generic]
start = '\{\s*(?:$|//|/\*|\\)|\s*/\*\s*$'
end = '^\s*\}|^\s*\*/'
indent = 1

[symbols.function]
regex = '^[ \t]*(?:[\w0-9_*]+\s+){1,3}[\w0-9_*]+[ \t]*\([\]\[\w0-9_,\s*&<>/]*\)(?!;)(?=\s*\{?)'

[symbols.method]
regex = '^[ \t]*(?:[\w0-9_*]+(?:::[\w0-9_]+)?\s+){0,3}[\w0-9_]+::[\w0-9_]+[ \t]*\([\]\[\w0-9_,\s*&<>/]*\)(?=\s*\{?)'

[symbols.class]
regex = '^[ \t]*(?:template[\t ]*<[^>]*>[\t\r\n ]*)?class[\t ]([\w0-9_]*)(?:[\t ]*:[\t ]*[\w0-9_]+[\t ][\w0-9_<>]+)?(?=\s*\{?)'

[symbols.define]
regex = '^\s*#define[ \t]*([\w\d()]*)[ \t]+[^\n\r]*[\n\r]<'

[contexts]
caseSensitive = true

[contexts.cPreprocessor]
start = '^#'
end = '[\n\r]'
fallback = 'directive'

[contexts.cPreprocessor.cNumber]
regex = '(?<=[^\w\d]|^)(((([0-9]+\.[0-9]*)|(\.[0-9]+))([eE][+\-]?[0-9]+)?[fFlL]?)|((([1-9][0-9]*)|0[0-7]*|(0[xX][0-9a-fA-F]+))(([uU][lL]?)|([lL][uU]?))?))(?=[^\w\d]|$)'
fallback = 'number'

[contexts.cString]
start = '"'
end = '(((?<!\\)(\\\\)*)|^)"'
fallback = 'string'

[contexts.cCharacter]
start = "'"
end = "(\\'')|(.')"
fallback = 'string'

[contexts.cKeyword]
keywords = [
  'break', 'case', 'continue', 'default', 'do', 'else', 'enum', 'extern',
  'for', 'goto', 'if', 'NULL', 'void', 'return', 'sizeof', 'struct',
  'switch', 'typedef', 'union', 'while', 'self', 'super', 'int', 'long',
  'float', 'double', 'char', 'unichar', 'unsigned', 'signed', 'const', 'static',
  'auto', 'register', 'short', 'volatile', 'class', 'public', 'protected', 'private',
  'this',
]
fallback = 'keyword'

[contexts.cNumber]
regex = '(?<=[^\w\d]|^)(((([0-9]+\.[0-9]*)|(\.[0-9]+))([eE][+\-]?[0-9]+)?[fFlL]?)|((([1-9][0-9]*)|0[0-7]*|(0[xX][0-9a-fA-F]+))(([uU][lL]?)|([lL][uU]?))?))(?=[^\w\d]|$)'
fallback = 'number'

[contexts.cIdentifier]
regex = '([A-Za-z0-9_]+ *)\('
fallback = 'identifier'

[contexts.cComment]
start = '//'
end = '[\n\r]'
fallback = 'comment'

[contexts.cMultiLineComment]
start = '/\*'
end = '\*/'
fallback = 'comment'
)TOML";

const char* const kSql =
R"TOML(# PostgreSQL highlighting for the Gearloft code editors.
name = 'PostgreSQL'
engineVersion = "2.0.0"
definitionVersion = "1.0.0"

[blocks.generic]
start = '\s*\(\s*$'
end = '^\s*\)'
indent = 1

[contexts]
caseSensitive = false

[contexts.postgresqlDoubleDashComment]
start = '--'
end = '[\n\r]'
fallback = 'comment'

[contexts.postgresqlDoubleSlashComment]
start = '//'
end = '[\n\r]'
fallback = 'comment'

[contexts.postgresqlMultilineComment]
start = '/\*'
end = '\*/'
fallback = 'comment'

[contexts.postgresqlSquareBracketCommand]
start = '\[:'
end = '\]'

[contexts.postgresqlView]
start = '\[view'
end = '\]'

[contexts.postgresqlString]
start = '"'
end = '[^"]*"'
fallback = 'string'

[contexts.postgresqlString.postgresqlSquareBracketCommandInString]
start = '\[:'
end = '\]'

[contexts.postgresqlStringB]
start = "'"
end = "[^']*'"
fallback = 'string'

[contexts.postgresqlStringB.postgresqlSquareBracketCommandInStringB]
start = '\[:'
end = '\]'

[contexts.postgresqlDouble]
regex = '(?<=[^\w\d]|^)(([0-9]+\.[0-9]*)|([0-9]{11,}))(?=[^\w\d]|$)'
fallback = 'number'

[contexts.postgresqlInteger]
regex = '(?<=[^\w\d]|^)([0-9]{1,10})(?=[^\w\d]|$)'
fallback = 'number'

[contexts.postgresqlRedString]
keywords = [
  'DELETE', 'UPDATE', 'DROP', 'ALTER',
]
fallback = 'keyword'

[contexts.postgresqlDataType]
keywords = [
  'varchar', 'integer', 'smallint', 'double', 'boolean', 'text', 'blob', 'real',
  'datetime', 'dec', 'timestamp',
]
fallback = 'type'

[contexts.postgresqlKeyword]
keywords = [
  'abort', 'abs', 'accept', 'access', 'age', 'all', 'and', 'array',
  'arraylen', 'as', 'asc', 'assert', 'at', 'avg', 'begin', 'between',
  'body', 'by', 'case', 'coalesce', 'columns', 'commit', 'constant', 'count',
  'create', 'cursor', 'declare', 'default', 'definition', 'delete', 'desc', 'dispose',
  'distinct', 'do', 'else', 'elsif', 'end', 'entry', 'exception', 'exists',
  'exit', 'extract', 'false', 'fetch', 'for', 'from', 'function', 'goto',
  'group', 'having', 'if', 'in', 'insert', 'intersect', 'interval', 'into',
  'is', 'join', 'left', 'like', 'limit', 'loop', 'max', 'min',
  'minus', 'mod', 'new', 'not', 'null', 'of', 'offset', 'on',
  'open', 'or', 'order', 'out', 'outer', 'overlaps', 'package', 'partition',
  'positive', 'pragma', 'primary', 'private', 'procedure', 'public', 'range', 'record',
  'rem', 'replace', 'return', 'right', 'rollback', 'rowtype', 'rowcount', 'run',
  'savepoint', 'select', 'set', 'size', 'start', 'stddev', 'sum', 'then',
  'to', 'to_char', 'trunc', 'type', 'union', 'unique', 'update', 'use',
  'values', 'variance', 'when', 'where', 'while', 'with', 'xor',
]
fallback = 'keyword'
)TOML";

} // namespace

const QStringList& Keys()
{
    static const QStringList keys{QStringLiteral("json"), QStringLiteral("markdown"), QStringLiteral("html"),
                                  QStringLiteral("javascript"), QStringLiteral("xml"), QStringLiteral("php"),
                                  QStringLiteral("java"), QStringLiteral("c"), QStringLiteral("sql")};
    return keys;
}

QString Document(const QString& key)
{
    static const char* const documents[] = {kJson, kMarkdown, kHtml, kJavascript, kXml, kPhp, kJava, kC, kSql};
    const QStringList& keys = Keys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (key.compare(keys[i], Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(documents[i]);
    return {};
}

} // namespace SyntaxArea::EmbeddedDefinitions
