#include <QByteArray>
#include <QCoreApplication>
#include <cstring>

#include "cli/CliRun.h"
#include "production/ProductionStore.h"

namespace {

// A store URL's password, typed on the command line, is read once and then covered in the
// process's own argument strings, which every user of the machine can read (ps, /proc).
void CoverPasswords(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const auto [first, end] =
            UrlPasswordSpan(QByteArray::fromRawData(argv[i], qsizetype(std::strlen(argv[i]))));
        std::memset(argv[i] + first, '*', size_t(end - first));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    CoverPasswords(argc, argv);
    return RunCli(arguments);
}
