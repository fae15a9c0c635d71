// norvel studio: the session and its web server, until Ctrl-C.
#include "Program.h"

#if defined(NORVEL_HAVE_STUDIO)
#  include <pthread.h>
#  include <signal.h>
#  include <spawn.h>
#  include <sys/wait.h>

#  include <thread>

#  include "Signals.h"
#  include "StudioServer.h"
#  include "StudioSession.h"

extern char** environ;
#elif defined(NORVEL_STUDIO_PROGRAM)
#  include <unistd.h>

#  include <cerrno>
#  include <cstring>
#  include <vector>

#  include "PluginLocator.h"
#endif

namespace NorvelHost {

int Program::Studio(const CommandLine& line) {
#if defined(NORVEL_HAVE_STUDIO)
    NorvelStudio::StudioSession::Options options;
    options.modulePath = module_.Path();
    options.netPath = line.net;
    options.patternPaths = line.patternFiles;
    // Forked before this process starts a thread, the worker learns as fast
    // as norvel train.
    options.worker = true;
    if (line.net == "-") return Fail("studio: NET must be a file, which Save can write back");
    for (const std::string& p : line.patternFiles) {
        if (p == "-") return Fail("studio: --patterns must name a file");
    }
    // Ctrl-C, termination and the other signals that end a program are
    // taken by a thread of their own, so the session's threads, started
    // after this, never see them: SIGINT and SIGTERM always (the watcher is
    // woken with SIGTERM), any other unless it was ignored from the start.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    for (const CaughtSignal& s : kCaughtSignals) {
        struct sigaction current {};
        if (sigaction(s.number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&signals, s.number);
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::string error;
    std::unique_ptr<NorvelStudio::StudioSession> session = NorvelStudio::StudioSession::Open(options, error);
    if (!session) return Fail(error);
    NorvelStudio::StudioServer::Options serverOptions;
    if (!line.bind.empty()) serverOptions.bind = line.bind;
    if (line.hasPort) serverOptions.port = static_cast<int>(line.port);
    NorvelStudio::StudioServer server(*session, serverOptions);
    if (!server.Bind(error)) return Fail("studio: " + error);
    if (!line.bind.empty() && line.bind != "127.0.0.1") {
        err_ << "norvel: warning: the studio listens on " << line.bind
             << ": anyone who can reach that address and has the key in its URL can use it\n";
    }
    out_ << "studio: " << server.Url() << '\n' << std::flush;
    if (line.open) {
        const std::string url = server.Url();
        const char* argv[] = {"xdg-open", url.c_str(), nullptr};
        pid_t child = 0;
        if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            err_ << "norvel: warning: cannot start xdg-open; open the address above yourself\n";
        } else {
            // Reaped whenever it ends (it may stay as long as the browser it started).
            std::thread([child] { waitpid(child, nullptr, 0); }).detach();
        }
    }
    std::thread watcher([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.Stop();
    });
    const bool served = server.Serve();
    // Wakes the watcher when the server stopped on its own.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    err_ << "norvel: studio closed\n" << std::flush;
    return served ? kSuccess : Fail("studio: the server stopped unexpectedly");
#elif defined(NORVEL_STUDIO_PROGRAM)
    // The studio's own program, beside this one, with the same arguments.
    (void)line;
    const std::string path = PluginLocator::ProgramDirectory(argv0_.c_str()) + "/" NORVEL_STUDIO_PROGRAM;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments_) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    out_.flush();
    err_.flush();
    execv(path.c_str(), argv.data());
    return Fail("studio: cannot start '" + path + "', the studio's own program, installed beside norvel: " +
                std::strerror(errno));
#else
    (void)line;
    return Fail("this norvel was built without the studio (it needs Linux, cpp-httplib and nlohmann-json)");
#endif
}

}  // namespace NorvelHost
