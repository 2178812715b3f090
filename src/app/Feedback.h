#pragma once
#include <QString>
#include <QUrl>

namespace Feedback {

// The maker's web site; nothing real is contacted by accident.
inline constexpr const char* Host = "gearloft.example.org";

QString SystemText();
QString ArchitectureText(const QString& cpuArchitecture);
QUrl Address(const QString& kind);
void Open(const QString& kind);

} // namespace Feedback
