#pragma once
// Says whether a text is one JSON text, without building nodes: the same
// verdict as JSONParser::Parse on that text (in the same mode), in one pass
// over the UTF-16 units, with no copy of the text and no memory that grows
// with it. For judging only; the parser gives the error and its place.
#include <QStringView>

namespace JsonSyntaxCheck {

bool IsValid(QStringView text, bool lenient = false);

} // namespace JsonSyntaxCheck
