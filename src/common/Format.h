#pragma once
#include <QString>

namespace Gearloft {

// "#,0": thousands always grouped with ",", whatever the system locale.
QString FormatCount(qint64 value);

} // namespace Gearloft
