// ToHTML from several threads at once gives what one thread gives.
#include "markdown/ToHTML.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

using DozevazaDed::ToHTML;

namespace {

// Varied documents: every construct that keeps state during a parse (link
// definitions, nested containers, delimiter runs, tables, raw HTML, entities).
QStringList Documents()
{
    QStringList docs = {
        QStringLiteral("# Title\n\nSome *emphasis*, **strong** and `code`.\n\n[ref]: /url \"T\"\n\nSee [it][ref]."),
        QStringLiteral("- a\n  - b\n    1. c\n    2. d\n\n      code in item\n- e\n\n> quote\n> > nested *x*"),
        QStringLiteral("```cpp\nint main() { return 0; }\n```\n\n    indented\n    code\n\n<div>\n*raw*\n</div>\n"),
        QStringLiteral("| a | b |\n|:--|--:|\n| 1 | 2 |\n| 3 |\n\n&copy; &amp; &#x1F600; &bogus; \\* \\_"),
        QStringLiteral("Setext\n======\n\n***a** b*  \nc\\\nd ___e___ <span class=\"x\">f</span>"),
        QStringLiteral("Ünïcödé — 日本語 😀 [link](</a b> 'ti\"tle') ![img](x.png)\n\n* * *\n\n<!-- c -->"),
        QString::fromUtf8("[x]\n\n[x]: <https://e.com/ü> 'T'\n\n<https://e.com> <a@b.co> ``a ` b``"),
    };
    // A longer one made from the others, so that threads overlap for a while.
    QString big;
    for (int i = 0; i < 40; ++i)
        big += docs.at(i % docs.size()) + QStringLiteral("\n\n");
    docs << big;
    return docs;
}

} // namespace

TEST(ToHTMLThreads, EightThreadsMatchSequentialOutput)
{
    const QStringList docs = Documents();
    std::vector<QString> expected;
    for (const QString& d : docs)
        expected.push_back(ToHTML(d));

    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    std::atomic<int> ready{0};
    std::vector<QStringList> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Start together so that the calls really overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int r = 0; r < kRounds; ++r) {
                // Each thread walks the documents from a different place.
                const int i = static_cast<int>((t + r) % docs.size());
                QString html = ToHTML(docs.at(i));
                if (html != expected[static_cast<size_t>(i)])
                    results[static_cast<size_t>(t)].push_back(QStringLiteral("doc %1 round %2").arg(i).arg(r));
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(results[static_cast<size_t>(t)].empty())
            << "thread " << t << " differs on " << results[static_cast<size_t>(t)].join(QStringLiteral(", ")).toStdString();
}
