#include "cli/CliSignals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
volatile std::sig_atomic_t gLastSignal = 0;
volatile std::sig_atomic_t gSignals = 0;

void AskToStop(int signal) {
    if (gStopSignal == 0)
        gStopSignal = signal;
    gLastSignal = signal;
    gSignals = gSignals + 1;
}

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

void Install(int flags) {
    struct sigaction stop {};
    stop.sa_handler = AskToStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART | flags;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A signal that came while they were blocked is handled now.
    const sigset_t set = StopSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void InstallStopSignals() {
    // Once only: the next one of these signals has its default effect and ends the process.
    Install(SA_RESETHAND);
}

void InstallRelaySignals() {
    Install(0);
}

int StopSignal() {
    return gStopSignal;
}

int StopSignalCount() {
    return gSignals;
}

int LastStopSignal() {
    return gLastSignal;
}
