#pragma once
// A dialog service for tests: records messages and opened addresses and
// answers file dialogs with preset names (empty = cancelled).
#include "app/Dialogs.h"
#include <QList>
#include <QStringList>
#include <QUrl>

class FakeDialogs : public DialogService {
public:
    QStringList messages;
    QStringList explanations;
    QList<QUrl> urls;
    QString openFile;
    QString saveFile;
    QString suggested; // the name the last save dialog proposed
    int saveCalls = 0;

    void ShowMessage(const QString& message, const QString& explanation) override
    {
        messages << message;
        explanations << explanation;
    }
    QString GetOpenFileName(QWidget*) override { return openFile; }
    QString GetSaveFileName(QWidget*, const QString& suggestedName) override
    {
        ++saveCalls;
        suggested = suggestedName;
        return saveFile;
    }
    bool OpenUrl(const QUrl& url, QString* = nullptr) override
    {
        urls << url;
        return true;
    }
};
