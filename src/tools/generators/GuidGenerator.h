#pragma once
// Version-4 GUIDs from the secure random source, in four text forms.
#include <QString>
#include <array>

namespace GuidGenerator {

using Bytes = std::array<quint8, 16>;

// Form indexes, as the segments of the format control.
enum Form { Lowercase = 0, Uppercase = 1, NoHyphens = 2, Braces = 3 };

constexpr qint64 MaxCount = 1000;

// 16 bytes from the cryptographically secure source.
Bytes RandomBytes();
// Sets the version (4) and the RFC 4122 variant bits.
Bytes Stamp(Bytes bytes);
// Text of stamped bytes in one form; an unknown form gives the lower-case form.
QString Format(const Bytes& bytes, int form);
QString NewGuid(int form);

// 1 to 1,000, whatever the value.
qint64 ClampCount(qint64 value);
QString StatusText(qint64 count);

} // namespace GuidGenerator
