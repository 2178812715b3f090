/*
 * Builds a web address that carries the kind of feedback, the running version and a description of
 * the system, and opens it through the dialog service.
 */
#include "app/Feedback.h"
#include "app/AboutHooks.h"
#include "app/Dialogs.h"
#include <QSysInfo>

namespace Feedback {

QString ArchitectureText(const QString& arch)
{
    if (arch == QLatin1String("x86_64"))
        return QStringLiteral("x64");
    if (arch == QLatin1String("arm64") || arch == QLatin1String("aarch64"))
        return QStringLiteral("arm64");
    if (arch == QLatin1String("i386"))
        return QStringLiteral("x86");
    return arch;
}

QString SystemText()
{
    QString product = QSysInfo::prettyProductName();
    if (product.isEmpty())
        product = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return product + QStringLiteral(" (") + ArchitectureText(QSysInfo::currentCpuArchitecture()) + QLatin1Char(')');
}

QUrl Address(const QString& kind)
{
    // Version and system text are percent-encoded because spaces, brackets or "&" would break the
    // query: "A (x64)" becomes "A%20%28x64%29". The kind goes in as it is, so callers must pass
    // URL-safe text.
    const QString text = QStringLiteral("https://") + QLatin1String(Host) + QStringLiteral("/gearloft/feedback/?type=") + kind
                         + QStringLiteral("&v=") + QString::fromLatin1(QUrl::toPercentEncoding(AboutHooks::CurrentVersion()))
                         + QStringLiteral("&os=") + QString::fromLatin1(QUrl::toPercentEncoding(SystemText()));
    return QUrl(text, QUrl::StrictMode);
}

void Open(const QString& kind)
{
    Dialogs::Service().OpenUrl(Address(kind));
}

} // namespace Feedback
