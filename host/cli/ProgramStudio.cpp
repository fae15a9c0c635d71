// norvel studio: the session and its web server, until Ctrl-C.
#include "Program.h"

#if defined(NORVEL_HAVE_STUDIO)
#  include <pthread.h>
#  include <signal.h>
#  include <spawn.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <atomic>
#  include <cerrno>
#  include <mutex>
#  include <thread>

#  include "AtomicFile.h"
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

#if defined(NORVEL_HAVE_STUDIO)
namespace {

// Where Ctrl-C puts unsaved work: beside NET, as NAME.recovery.nnml (the
// first such name that is free), or studio.recovery.nnml here without NET.
std::string RecoveryPath(const std::string& net) {
    std::string base = net.empty() ? "studio" : net;
    const std::size_t slash = base.find_last_of('/');
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) base = base.substr(0, dot);
    for (int k = 1; k <= 100; ++k) {
        const std::string path = base + (k == 1 ? "" : "-" + std::to_string(k)) + ".recovery.nnml";
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 && errno == ENOENT) return path;
    }
    return "";
}

// Saves what the session has not saved: to NET with --save-on-exit, else
// to a recovery file. Says what was written, for the terminal and the page.
std::string SaveOnClose(NorvelStudio::StudioSession& session, const CommandLine& line) {
    // A run stops where it is: what it trained so far is kept.
    session.Call({{"command", "train"}, {"action", "pause"}});
    const nlohmann::json network = session.Call({{"command", "network"}});
    if (!network.value("ok", false)) {
        return "nothing could be saved: " + network.value("error", std::string("the session did not answer"));
    }
    if (!network.value("unsaved", false)) return "nothing was unsaved";
    // An empty network where no file is lost nothing.
    struct stat status;
    const bool netExists = !line.net.empty() && stat(line.net.c_str(), &status) == 0;
    if (!netExists && network.contains("layers") && network["layers"].empty()) return "nothing was unsaved";
    std::string problem;
    if (line.saveOnExit && !line.net.empty()) {
        const nlohmann::json saved = session.Call({{"command", "save"}});
        if (saved.value("ok", false)) return "the network is saved to " + saved.value("saved", line.net);
        problem = " (it could not be saved to " + line.net + ": " + saved.value("error", std::string("")) + ")";
    }
    const nlohmann::json document = session.Call({{"command", "document"}});
    if (!document.value("ok", false)) {
        return "the unsaved network could not be saved: " + document.value("error", std::string(""));
    }
    const std::string path = RecoveryPath(line.net);
    std::string error;
    AtomicFile file;
    if (path.empty()) {
        error = "no free name for a recovery file beside " + line.net;
    } else if (file.Open(path, error)) {
        file.Stream() << document["text"].get<std::string>();
        if (file.Commit(error)) {
            return "the unsaved network is saved to " + path + problem + "; norvel studio " + path + " opens it";
        }
    }
    return "the unsaved network could not be saved: " + error + problem;
}

}  // namespace
#endif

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
    // The first Ctrl-C (or SIGTERM, SIGHUP) saves what is unsaved while
    // the page is still served, tells the page, and ends the server; a
    // second ends at once. Any other signal ends the server at once.
    std::atomic<bool> served{false};
    std::atomic<bool> saved{false};
    std::atomic<int> ending{0};
    std::mutex said;
    std::string message;
    std::thread closer;
    std::thread watcher([&] {
        int first = 0;
        sigwait(&signals, &first);
        if (served.load()) return;
        ending = first;
        const CaughtSignal* caught = FindCaughtSignal(first);
        if (caught == nullptr || !caught->writes) {
            server.Close("the studio has closed: it was ended by a signal, and nothing was saved");
            return;
        }
        err_ << "norvel: studio: " << caught->name << ": saving what is unsaved (another " << caught->name
             << " ends at once)\n" << std::flush;
        closer = std::thread([&] {
            const std::string what = SaveOnClose(*session, line);
            {
                std::lock_guard<std::mutex> lock(said);
                message = what;
            }
            saved = true;
            server.Close("the studio has closed (it was ended in its terminal): " + what);
        });
        int second = 0;
        sigwait(&signals, &second);
        if (served.load()) return;
        std::string text = "norvel: studio ended at once by a second signal";
        {
            std::lock_guard<std::mutex> lock(said);
            text += saved.load() ? ": " + message : ": nothing was saved";
        }
        text += "\n";
        (void)!write(2, text.data(), text.size());
        _exit(128 + second);
    });
    const bool listened = server.Serve();
    if (closer.joinable()) closer.join();
    // Wakes the watcher when the server stopped without a signal.
    served = true;
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    const int signal = ending.load();
    if (signal != 0) {
        const CaughtSignal* caught = FindCaughtSignal(signal);
        std::lock_guard<std::mutex> lock(said);
        err_ << "norvel: studio closed by " << (caught != nullptr ? caught->name : "a signal")
             << (saved.load() ? ": " + message : std::string(": nothing was saved")) << '\n' << std::flush;
        return 128 + signal;
    }
    err_ << "norvel: studio closed\n" << std::flush;
    return listened ? kSuccess : Fail("studio: the server stopped unexpectedly");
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
