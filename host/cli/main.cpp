// norvel: builds, trains, runs, inspects and saves networks through a
// paradigm module loaded at run time.
#include <csignal>
#include <cstdio>
#include <iostream>

#include "OutputBuffer.h"
#include "Program.h"
#include "Signals.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#else
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace {

// The one place of the program that a signal handler may write: the number
// of the first signal, and whether a second one came.
volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_again = 0;

extern "C" void OnSignal(int number) {
    // `again` first: the program must never see a signal that writes nothing
    // without it.
    const NorvelHost::CaughtSignal* caught = NorvelHost::FindCaughtSignal(number);
    if (g_signal != 0 || caught == nullptr || !caught->writes) g_again = 1;
    g_signal = number;
#if defined(_WIN32)
    std::signal(number, OnSignal);  // the runtime resets the handler each time
#endif
}

void CatchSignals() {
#if defined(_WIN32)
    for (const NorvelHost::CaughtSignal& s : NorvelHost::kCaughtSignals) std::signal(s.number, OnSignal);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a read or write that waits returns, and the flag is seen
    for (const NorvelHost::CaughtSignal& s : NorvelHost::kCaughtSignals) {
        // A signal ignored at the start stays ignored: nohup, and a shell's
        // background jobs, rely on it.
        struct sigaction old {};
        if (sigaction(s.number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s.number, &action, nullptr);
    }
    // A reader that went away, or a file that would pass the size limit, is
    // a failed write, reported with its reason, not a silent end that leaves
    // temporary files behind.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// Descriptors 0 to 2 must be open before anything else is, or the first
// file opened would become standard output or standard error. Whether
// standard output was closed is returned: what goes there then fails.
bool OpenStandardDescriptors() {
    bool outputClosed = false;
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        if (fd == 1) outputClosed = true;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) close(opened);
    }
#endif
    return outputClosed;
}

}  // namespace

int main(int argc, char** argv) {
    const bool outputClosed = OpenStandardDescriptors();
#if defined(_WIN32)
    // Documents are byte-exact on every platform: no line-end translation.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool terminal = isatty(fileno(stderr)) != 0;
#endif
    CatchSignals();
    std::ios::sync_with_stdio(false);
    NorvelHost::OutputBuffer standardOutput(1, false, "to standard output");
    if (outputClosed) standardOutput.Refuse("it was closed when norvel started");
    std::ostream out(&standardOutput);
    NorvelHost::Program program(std::cin, out, std::cerr, terminal, argc > 0 && argv[0] ? argv[0] : "");
    program.SetSignalFlags(&g_signal, &g_again);
    standardOutput.StopWhen(&g_again);
    const int code = program.Run(argc, argv);
    out.flush();
    return code;
}
