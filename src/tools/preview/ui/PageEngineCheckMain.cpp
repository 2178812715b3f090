// gearloft-page-engine-check: starts the web engine and shows it one page,
// offscreen, with the switches and environment it was given; 0 once the
// page has loaded. The program runs it before its own engine starts: some
// failures at the engine's start end the process they happen in.
#include <QGuiApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>

int main(int argc, char** argv)
{
    // Nothing is shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication application(argc, argv);
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QObject::connect(&page, &QWebEnginePage::loadFinished, &application, [](bool ok) {
        if (!ok)
            std::fprintf(stderr, "the engine started but did not show a page\n");
        QCoreApplication::exit(ok ? 0 : 1);
    });
    page.setHtml(QStringLiteral("<p>ok</p>"));
    return application.exec();
}
