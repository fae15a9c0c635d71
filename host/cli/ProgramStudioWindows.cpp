// norvel studio on Windows: the session on a thread of its own (Windows has
// no fork, so no worker process) and its web server, until Ctrl-C. norvel.exe
// runs norvel-studio.exe, beside it, with the same arguments.
#include "Program.h"

#if defined(NORVEL_HAVE_STUDIO)
#  include <winsock2.h>  // before windows.h
#  include <windows.h>
#  include <shellapi.h>
#  include <sys/stat.h>

#  include <atomic>
#  include <chrono>
#  include <thread>

#  include "AtomicFile.h"
#  include "Signals.h"
#  include "StudioServer.h"
#  include "StudioSession.h"
#elif defined(NORVEL_STUDIO_PROGRAM)
#  include <process.h>

#  include <cerrno>
#  include <cstring>
#  include <vector>

#  include "PluginLocator.h"
#endif

namespace NorvelHost {

namespace {

#if defined(NORVEL_HAVE_STUDIO)
// Where Ctrl-C puts unsaved work: beside NET as NAME.recovery.nnml (the
// first such name that is free), or studio.recovery.nnml here without NET.
std::string RecoveryPath(const std::string& net) {
    std::string base = net.empty() ? "studio" : net;
    const std::size_t slash = base.find_last_of("/\\");
    const std::size_t dot = base.find_last_of('.');
    // Cuts the extension only when the dot belongs to the file name and does not start it after a
    // slash: nets\xor.nnml becomes nets\xor, while nets.v2\xor stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) base = base.substr(0, dot);
    for (int k = 1; k <= 100; ++k) {
        // The first try has no number: nets\xor.recovery.nnml, then nets\xor-2.recovery.nnml, up
        // to 100. After that the empty result tells the caller that no name was free.
        const std::string path = base + (k == 1 ? "" : "-" + std::to_string(k)) + ".recovery.nnml";
        struct stat status;
        if (stat(path.c_str(), &status) != 0) return path;
    }
    return "";
}

// What is unsaved goes to a recovery file (to NET with --save-on-exit).
std::string SaveOnClose(NorvelStudio::StudioSession& session, const CommandLine& line) {
    // Training is paused first, so that the state asked about and the document written below are
    // not still changing under a run.
    session.Call({{"command", "train"}, {"action", "pause"}});
    const nlohmann::json network = session.Call({{"command", "network"}});
    if (!network.value("ok", false)) return "nothing could be saved: " + network.value("error", std::string(""));
    if (!network.value("unsaved", false)) return "nothing was unsaved";
    if (line.saveOnExit && !line.net.empty()) {
        const nlohmann::json saved = session.Call({{"command", "save"}});
        // A save that fails does not end here: control falls through to the recovery file, so the
        // work gets a second chance.
        if (saved.value("ok", false)) return "the network is saved to " + saved.value("saved", line.net);
    }
    const nlohmann::json document = session.Call({{"command", "document"}});
    const std::string path = RecoveryPath(line.net);
    std::string error = path.empty() ? "no free name for a recovery file" : "";
    AtomicFile file;
    // The order matters: without a document from the session or a free name, no file is opened.
    if (document.value("ok", false) && !path.empty() && file.Open(path, error)) {
        file.Stream() << document["text"].get<std::string>();
        if (file.Commit(error)) return "the unsaved network is saved to " + path;
    }
    // error holds a missing name or a file problem. If it is empty, the session gave no document,
    // and its own reason is used.
    return "the unsaved network could not be saved: " + (error.empty() ? document.value("error", std::string("")) : error);
}
#elif defined(NORVEL_STUDIO_PROGRAM)
// One argument as the C runtime of the program started splits its command
// line again: quoted, backslashes before a quote doubled.
std::string Quoted(const std::string& argument) {
    // Backslashes are ordinary characters unless a quote follows, so an argument without blanks or
    // quotes can go as it is. An empty one needs its quotes, or it would vanish from the command
    // line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean. Before a quote,
        // n of them become 2n + 1, the last one escaping the quote: one backslash and a quote
        // become three and a quote. Before anything else they stay n.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}
#endif

}  // namespace

// With the studio built in, the session is opened, the server bound and its address printed before
// the watcher starts; Serve then holds this thread until the server closes. Otherwise the studio's
// own program is started and waited for.
int Program::Studio(const CommandLine& line) {
#if defined(NORVEL_HAVE_STUDIO)
    NorvelStudio::StudioSession::Options options;
    options.modulePath = module_.Path();
    options.netPath = line.net;
    options.patternPaths = line.patternFiles;
    if (line.net == "-") return Fail("studio: NET must be a file, which Save can write back");
    for (const std::string& p : line.patternFiles) {
        if (p == "-") return Fail("studio: --patterns must name a file");
    }
    std::string error;
    std::unique_ptr<NorvelStudio::StudioSession> session = NorvelStudio::StudioSession::Open(options, error);
    if (!session) return Fail(error);
    NorvelStudio::StudioServer::Options serverOptions;
    if (!line.bind.empty()) serverOptions.bind = line.bind;
    if (line.hasPort) serverOptions.port = static_cast<int>(line.port);
    NorvelStudio::StudioServer server(*session, serverOptions);
    // Bound before the address is printed, so a port already in use ends the command here.
    if (!server.Bind(error)) return Fail("studio: " + error);
    if (!line.bind.empty() && line.bind != "127.0.0.1") {
        err_ << "norvel: warning: the studio listens on " << line.bind
             << ": anyone who can reach that address and has the key in its URL can use it\n";
    }
    out_ << "studio: " << server.Url() << '\n' << std::flush;
    // ShellExecute reports success by a value above 32. A failure only warns, since the server can
    // be used without it.
    if (line.open && reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", server.Url().c_str(), nullptr, nullptr,
                                                             SW_SHOWNORMAL)) <= 32) {
        err_ << "norvel: warning: cannot open a browser; open the address above yourself\n";
    }
    // Ctrl-C (Ctrl-Break, closing the console) reaches main's handler, which
    // sets the program's flags: watched here, the first saves what is
    // unsaved and closes the server, a second ends at once.
    std::atomic<bool> served{false};
    // message has no lock. It is written before saved is set, and this thread reads it only after
    // joining the watcher, which has joined the closer.
    std::atomic<bool> saved{false};
    std::string message;
    std::thread watcher([&] {
        while (!served.load() && !Signalled()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (served.load()) return;
        // Saving runs on a thread of its own so that the watcher stays free to notice a second
        // signal meanwhile.
        std::thread closer([&] {
            message = SaveOnClose(*session, line);
            // Set before Close: from here on the work is dealt with, and a second signal no longer
            // cuts the program short.
            saved = true;
            server.Close("the studio has closed (it was ended in its terminal): " + message);
        });
        while (!served.load() && !saved.load() && !(again_ != nullptr && *again_ != 0)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The loop also ends when saving is done, so the flags are asked again; only a second
        // signal that comes before that ends the process here.
        if (!saved.load() && !served.load()) {
            const std::string text = "norvel: studio ended at once by a second signal: nothing was saved\n";
            DWORD written = 0;
            WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            // Ends the process without waiting for the closer, which may still be saving. The exit
            // code is 128 plus the signal, so signal 2 gives 130.
            ExitProcess(static_cast<UINT>(128 + (signal_ != nullptr ? *signal_ : 0)));
        }
        closer.join();
    });
    const bool listened = server.Serve();
    // Releases a watcher that is still waiting for a signal; it looks every 50 ms. The join must
    // follow, since the watcher uses this function's locals and a thread may not be destroyed
    // while joinable.
    served = true;
    watcher.join();
    if (Signalled()) {
        const CaughtSignal* caught = FindCaughtSignal(static_cast<int>(*signal_));
        err_ << "norvel: studio closed by " << (caught != nullptr ? caught->name : "a signal") << ": " << message
             << '\n' << std::flush;
        return 128 + static_cast<int>(*signal_);
    }
    err_ << "norvel: studio closed\n" << std::flush;
    return listened ? kSuccess : Fail("studio: the server stopped unexpectedly");
#elif defined(NORVEL_STUDIO_PROGRAM)
    (void)line;
    const std::string path = PluginLocator::ProgramDirectory(argv0_.c_str()) + "\\" NORVEL_STUDIO_PROGRAM ".exe";
    std::vector<std::string> quoted;
    quoted.push_back(Quoted(path));
    for (const std::string& a : arguments_) quoted.push_back(Quoted(a));
    std::vector<const char*> argv;
    // The pointers lead into the strings of quoted, so they are taken only once that vector is
    // complete: growing it could move the strings.
    for (const std::string& q : quoted) argv.push_back(q.c_str());
    argv.push_back(nullptr);
    // What this program has buffered must come out before the other one writes to the same
    // console.
    out_.flush();
    err_.flush();
    // Waits for the program to end, and its exit code becomes this one's. The path to start is
    // passed unquoted; only the arguments are joined into a command line and need quoting.
    const intptr_t code = _spawnv(_P_WAIT, path.c_str(), argv.data());
    if (code == -1) {
        return Fail("studio: cannot start '" + path + "', the studio's own program, installed beside norvel: " +
                    std::strerror(errno));
    }
    return static_cast<int>(code);
#else
    (void)line;
    return Fail("this norvel was built without the studio (it needs cpp-httplib and nlohmann-json)");
#endif
}

}  // namespace NorvelHost
