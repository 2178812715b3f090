#include "app/Dialogs.h"
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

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
    return QDesktopServices::openUrl(url);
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
