#pragma once
// The open-source notices text: the components built into the program and
// the licences they are used under. Lines end with LF.
#include <QString>

namespace LicenseNotices {

QString Text();

} // namespace LicenseNotices
