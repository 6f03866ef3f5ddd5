#include <QCoreApplication>
#include <cstring>

#include "cli/CliRun.h"

namespace {

// A store URL's password, typed on the command line, is read once and then covered in the
// process's own argument strings, which every user of the machine can read (ps, /proc).
void CoverPasswords(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        char* scheme = std::strstr(argv[i], "://");
        char* at = scheme != nullptr ? std::strrchr(scheme, '@') : nullptr;
        if (at == nullptr)
            continue;
        char* colon = std::strchr(scheme + 3, ':');
        if (colon == nullptr || colon > at)
            continue;
        for (char* c = colon + 1; c < at; ++c)
            *c = '*';
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    CoverPasswords(argc, argv);
    return RunCli(arguments);
}
