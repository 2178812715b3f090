/*
 * Runs a real PreviewViewer against the web engine and checks what can't be told from the logic
 * alone: that a very large page arrives whole through the preview's own scheme, and that the
 * page's settings are locked down. The tests ask the loaded page by script and the settings by
 * attribute.
 */
#include "tools/preview/ui/PreviewViewer.h"
#include "WebEngineTestSupport.h"
#include "EventWait.h"

#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <cstdlib>

namespace {

TEST(PreviewViewer, LoadsAPageAboveTwoMegabytesThroughItsScheme)
{
    REQUIRE_WEB_ENGINE();
    PreviewViewer viewer(QStringLiteral("markdown"));
    viewer.resize(400, 300);
    viewer.show();
    QString big = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><div id=\"c\">");
    // One paragraph carries a character outside the BMP; in every one of
    // them its font fallback made the engine take minutes over the page.
    big += QString::fromUtf8("<p>caf\xC3\xA9 \xF0\x9F\x98\x80 paragraph text</p>");
    const QString para = QString::fromUtf8("<p>caf\xC3\xA9 paragraph text</p>");
    // QString counts UTF-16 units, so this makes about three million of them, at 26 a paragraph
    // roughly 120,000 paragraphs.
    while (big.size() < 3 * 1024 * 1024)
        big += para;
    big += QStringLiteral("</div></body></html>");
    // The spy must exist before the load starts, or an early signal would be missed.
    QSignalSpy complete(&viewer, &PreviewViewer::DocumentComplete);
    viewer.LoadPage(big);
    // Fatal, because the next lines read the first recorded signal.
    ASSERT_TRUE(WaitForNext(complete));
    EXPECT_EQ(complete.first().first().toUrl().scheme(), QStringLiteral("gearloft-preview"));
    EXPECT_EQ(viewer.Page()->CurrentPage(), complete.first().first().toUrl());
    const qint64 paragraphs = Evaluate(viewer.Page(), QStringLiteral("document.querySelectorAll('p').length")).toLongLong();
    // A loose lower bound: it shows that the page was not cut short without tying the test to an
    // exact count.
    EXPECT_GT(paragraphs, 50000);
    EXPECT_EQ(Evaluate(viewer.Page(), QStringLiteral("document.querySelector('p').textContent")).toString(),
              QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80 paragraph text"));
    // The application world still reaches a page whose scripts are off.
    EXPECT_FALSE(viewer.ScriptsEnabled());
    // The swap has to be done before the next query reads the heading, so this relies on scripts
    // running in the order they are sent.
    viewer.ExecuteJavaScript(QStringLiteral("document.getElementById('c').innerHTML = '<h1>swapped</h1>';"));
    EXPECT_EQ(Evaluate(viewer.Page(), QStringLiteral("document.querySelector('h1').textContent")).toString(),
              QStringLiteral("swapped"));
}

TEST(PreviewViewer, IsLockedDown)
{
    REQUIRE_WEB_ENGINE();
    PreviewViewer viewer(QStringLiteral("html"));
    QWebEngineSettings* s = viewer.Page()->settings();
    // Qt allows file access for local content and navigation by drop unless they are turned off,
    // so the viewer has to do so itself.
    EXPECT_FALSE(s->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_FALSE(s->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
    EXPECT_FALSE(s->testAttribute(QWebEngineSettings::NavigateOnDropEnabled));
    EXPECT_FALSE(s->testAttribute(QWebEngineSettings::JavascriptEnabled));
    // Read through the same settings object, so the change must reach the existing page and not
    // just a later one.
    viewer.SetScriptsEnabled(true);
    EXPECT_TRUE(s->testAttribute(QWebEngineSettings::JavascriptEnabled));
    // An off-the-record profile keeps cookies and cache in memory, so a previewed page leaves none
    // on disk.
    EXPECT_TRUE(viewer.Page()->profile()->isOffTheRecord());
}

} // namespace
