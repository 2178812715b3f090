#pragma once
#include <QString>

namespace Gearloft {

// "#,0": thousands always grouped with ",", whatever the system locale.
QString FormatCount(qint64 value);

// "512 B", "4.2 KB", "12.5 MB" (1024 steps, one decimal, grouped thousands).
QString FormatBytes(qint64 bytes);

} // namespace Gearloft
