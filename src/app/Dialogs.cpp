#include "app/Dialogs.h"
#include <QColorDialog>
#include "common/StartEnvironment.h"
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QFile>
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

bool DialogService::OpenUrl(const QUrl& url, QString* error)
{
    // The desktop's opener (and the browser or viewer it starts) gets the
    // environment the program was started with, as every program started
    // from here; QDesktopServices would hand on the process's own, to which
    // the web engine adds. In a sandbox the portal opens it, and without
    // xdg-open Qt knows other ways.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const bool sandboxed = QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
    if (!url.isValid() || opener.isEmpty() || sandboxed) {
        if (QDesktopServices::openUrl(url))
            return true;
        if (error)
            *error = QStringLiteral("no application opens %1").arg(url.toDisplayString());
        return false;
    }
    QString why;
    if (Gearloft::StartDetached(QFile::encodeName(opener), {url.toEncoded()}, &why))
        return true;
    if (error)
        *error = why;
    else
        qWarning("%s", qPrintable(why));
    return false;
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
