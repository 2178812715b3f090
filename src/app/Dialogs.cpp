#include "app/Dialogs.h"
#include <QColorDialog>
#include "common/StartEnvironment.h"
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

void DialogService::ShowMessage(const QString& message, const QString& explanation)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Gearloft"));
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    if (!explanation.isEmpty())
        box.setInformativeText(explanation);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QString DialogService::GetOpenFileName(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent);
}

QString DialogService::GetSaveFileName(QWidget* parent, const QString& suggestedName)
{
    return QFileDialog::getSaveFileName(parent, QString(), suggestedName);
}

QColor DialogService::PickColor(QWidget* parent, const QColor& initial)
{
    return QColorDialog::getColor(initial, parent);
}

bool DialogService::OpenUrl(const QUrl& url)
{
    // The desktop's opener (and the browser or viewer it starts) gets the
    // environment the program was started with; QDesktopServices would hand
    // on the process's own, to which the web engine adds. In a sandbox the
    // portal opens it, and without xdg-open Qt knows other ways.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const bool sandboxed = QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
    if (!url.isValid() || opener.isEmpty() || sandboxed)
        return QDesktopServices::openUrl(url);
    QProcess open;
    open.setProgram(opener);
    open.setArguments({QString::fromUtf8(url.toEncoded())});
    open.setProcessEnvironment(Gearloft::StartProcessEnvironment());
    open.setStandardInputFile(QProcess::nullDevice());
    return open.startDetached();
}

namespace Dialogs {
namespace {
DialogService* gOverride = nullptr;
}

DialogService& Service()
{
    static DialogService real;
    return gOverride ? *gOverride : real;
}

void SetService(DialogService* service)
{
    gOverride = service;
}
} // namespace Dialogs
