#pragma once
#include "app/ITool.h"
#include "app/ToolRegistry.h"
#include "app/ToolView.h"
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <memory>

class FakeView : public ToolView {
public:
    explicit FakeView(bool openButton)
    {
        if (openButton) {
            // The button is a child of the view, which deletes it.
            new QPushButton(QStringLiteral("Open File\u2026"), this);
            SetOpensFiles(true);
        }
    }
    QStringList received;
    int opened = 0;

protected:
    void Event_Opening() override { ++opened; }
    void TextReceived(const QString& text) override { received << text; }
};

class FakeTool : public ToolBase {
public:
    FakeTool(const QString& name, const QString& category, qint64 score = 0, bool hasView = true, bool openButton = false)
        : ToolBase(name, category, name + QStringLiteral(" description"), QStringLiteral("kw"), name.left(2)),
          mScore(score), mHasView(hasView), mOpenButton(openButton)
    {
    }
    qint64 Detect(const QString& text) override
    {
        lastDetected = text;
        return mScore;
    }
    ToolView* CreateView() override
    {
        // Counts the request even when the tool has no view and null is returned.
        ++created;
        return mHasView ? new FakeView(mOpenButton) : nullptr;
    }
    int created = 0;
    QString lastDetected;
    qint64 mScore;

private:
    bool mHasView;
    bool mOpenButton;
};

// Replaces the registry with the given fakes (registry order = sorted).
struct FakeRegistry {
    // Not owning: the tools belong to pending until the loader moves them into the registry, so
    // these pointers are valid only while that owner keeps them.
    std::vector<FakeTool*> tools;
    std::vector<std::unique_ptr<ITool>> pending;
    FakeTool* Add(const QString& name, const QString& category, qint64 score = 0, bool hasView = true, bool openButton = false)
    {
        auto t = std::make_unique<FakeTool>(name, category, score, hasView, openButton);
        tools.push_back(t.get());
        pending.push_back(std::move(t));
        return tools.back();
    }
    FakeRegistry()
    {
        ToolRegistry::SetLoaderForTesting([this] {
            for (auto& t : pending)
                ToolRegistry::Register(std::move(t));
            // Moving leaves null pointers behind; without this, a second run would register them.
            // A tool added after a run waits here for the next one.
            pending.clear();
        });
    }
    // The loader captures this object, so it must be replaced before the object goes away.
    ~FakeRegistry() { ToolRegistry::SetLoaderForTesting({}); }
};
