#pragma once
// While a run over a large text blocks the window, the status line says
// "Working…" and the pointer is busy, so the user sees that something is
// happening. Small texts run without either.
#include <QtGlobal>

class KitView;

class BusyScope {
public:
    static constexpr qsizetype Threshold = 1 << 20; // UTF-16 units

    BusyScope(KitView* view, qsizetype textSize);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool mActive = false;
};
