#pragma once
// The tool contract: every tool describes itself, may claim text and creates
// its view. The shell only ever talks to tools through ITool.
#include <QString>
#include <QtGlobal>

class ToolView;

class ITool {
public:
    virtual ~ITool() = default;
    virtual QString Category() const = 0;
    // A new view for this tool (each call makes a new one); nullptr when the
    // tool has no view yet. The caller takes ownership.
    virtual ToolView* CreateView() = 0;
    virtual QString Description() const = 0;
    // How strongly the tool claims the text; 0 declines it.
    virtual qint64 Detect(const QString& text) = 0;
    virtual QString IconText() const = 0;
    virtual QString Keywords() const = 0;
    virtual void ReceiveText(ToolView* view, const QString& text) = 0;
    virtual QString ToolName() const = 0;
};

class ToolBase : public ITool {
public:
    ToolBase(QString name, QString category, QString description, QString keywords, QString iconText);

    QString Category() const override { return mCategory; }
    ToolView* CreateView() override { return nullptr; }
    QString Description() const override { return mDescription; }
    qint64 Detect(const QString& text) override;
    QString IconText() const override { return mIconText; }
    QString Keywords() const override { return mKeywords; }
    void ReceiveText(ToolView* view, const QString& text) override;
    QString ToolName() const override { return mToolName; }

private:
    QString mCategory;
    QString mDescription;
    QString mIconText;
    QString mKeywords;
    QString mToolName;
};
