#ifndef NORVEL_HOST_SIGNALS_H
#define NORVEL_HOST_SIGNALS_H

#include <csignal>

#if !defined(_WIN32)
#  include <signal.h>
#endif

namespace NorvelHost {

// The signals that end a program unless it catches them, other than those
// of its own faults. norvel catches every one, so that nothing temporary
// outlives a run that one ends. After the first of those that `writes`,
// train writes the network trained so far; any other ends the run at once,
// writing nothing.
struct CaughtSignal {
    int number;
    const char* name;
    bool writes;
};

inline constexpr CaughtSignal kCaughtSignals[] = {
    {SIGINT, "SIGINT", true},
    {SIGTERM, "SIGTERM", true},
#if !defined(_WIN32)
    {SIGHUP, "SIGHUP", true},
    {SIGQUIT, "SIGQUIT", false},
    {SIGUSR1, "SIGUSR1", false},
    {SIGUSR2, "SIGUSR2", false},
    {SIGALRM, "SIGALRM", false},
    {SIGVTALRM, "SIGVTALRM", false},
    {SIGPROF, "SIGPROF", false},
    {SIGXCPU, "SIGXCPU", false},
#endif
};

// The caught signal `number`, or null. Safe in a signal handler.
inline const CaughtSignal* FindCaughtSignal(int number) {
    for (const CaughtSignal& s : kCaughtSignals) {
        if (s.number == number) return &s;
    }
    return nullptr;
}

}  // namespace NorvelHost

#endif
