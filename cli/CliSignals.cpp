#include "cli/CliSignals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void AskToStop(int signal) {
    gStopSignal = signal;
}

}  // namespace

void InstallStopSignals() {
    struct sigaction stop {};
    stop.sa_handler = AskToStop;
    sigemptyset(&stop.sa_mask);
    // Once only: the next one of these signals has its default effect and ends the process.
    stop.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int StopSignal() {
    return gStopSignal;
}
