// Opens the address it is given through the desktop service, as the program
// does for its links, and ends: 0 once the opener was started.
#include "app/Dialogs.h"
#include "common/StartEnvironment.h"

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>

int main(int argc, char** argv)
{
    Gearloft::KeepStartEnvironment();
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: open-url-child ADDRESS\n");
        return 2;
    }
    DialogService service;
    if (!service.OpenUrl(QUrl(QString::fromLocal8Bit(argv[1])))) {
        std::fprintf(stderr, "the address was not opened\n");
        return 1;
    }
    return 0;
}
