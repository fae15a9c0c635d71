// norvel check: the conformance kit (host/check) on a paradigm module, for
// whoever writes one.
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ConformanceKit.h"
#include "PluginLocator.h"
#include "PluginModule.h"
#include "Program.h"

namespace NorvelHost {

namespace {

using Kit = NorvelCheck::ConformanceKit;

#if !defined(_WIN32)
// What one check may take in its own process: a module that hangs or
// takes memory without bound fails that check instead of the command (and
// the machine).
constexpr unsigned kCheckSeconds = 300;
// The cast comes before the shift because 8 << 30 is 8589934592, more than a 32-bit int can hold.
constexpr rlim_t kCheckBytes = rlim_t(8) << 30;

// Check i in a child process, its result back through a pipe: a module that
// crashes fails the check it crashed in, named.
Kit::Result Isolated(const Kit& kit, std::size_t i, const Kit::Options& options) {
    // fds[0] is the end the parent reads, fds[1] the end the child writes. Without a pipe or a
    // child the check still runs, but in this process, where a crash of the module ends the whole
    // command.
    int fds[2];
    if (pipe(fds) != 0) return kit.RunCheck(i, options);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return kit.RunCheck(i, options);
    }
    if (pid == 0) {
        close(fds[0]);
#if !defined(__SANITIZE_ADDRESS__)
        // Lowers the soft limit alone, and not when a tighter one is already set. A build with
        // AddressSanitizer leaves it out, because the sanitizer reserves far more address space
        // than this at startup.
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kCheckBytes)) {
            limit.rlim_cur = kCheckBytes;
            setrlimit(RLIMIT_AS, &limit);
        }
#endif
        // SIGALRM ends a process that does not handle it, and the parent reads that signal as the
        // time limit. The alarm is set after the fork, since a child does not inherit a pending
        // one.
        alarm(kCheckSeconds);
        const Kit::Result r = kit.RunCheck(i, options);
        // The message is one digit for the status, then the detail as it stands. A check that
        // finished thus sends at least one byte, even with an empty detail, which lets the parent
        // tell it from a child that ended early.
        const std::string message = std::string(1, static_cast<char>('0' + static_cast<int>(r.status))) + r.detail;
        // write may take less than it was given, so the loop goes on from where the last call
        // stopped.
        for (std::size_t at = 0; at < message.size();) {
            const ssize_t n = write(fds[1], message.data() + at, message.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        // _exit skips the destructors and exit handlers that belong to the parent, and does not
        // flush the copies of its stdio buffers.
        _exit(0);
    }
    // The parent has to give up its own copy of the write end: read reports the end of the data
    // once no process holds that end open, so the loop below would otherwise wait forever.
    close(fds[1]);
    std::string message;
    char buffer[4096];
    for (;;) {
        // Reading comes before waitpid. A detail larger than the pipe holds would block the child
        // in write, and a parent already waiting for its exit would never empty the pipe.
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            message.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The child sends no name, so the parent takes it from the list by the same index. The result
    // starts as failed and changes when a full message has come.
    Kit::Result r{Kit::CheckNames().at(i), Kit::Status::kFailed, std::string()};
    // The signal is looked at before the message, so a child that was killed fails even if some
    // bytes had arrived.
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        r.detail = signal == SIGALRM ? "did not end within " + std::to_string(kCheckSeconds) + " s"
                                     : "the module crashed (signal " + std::to_string(signal) + ", " +
                                           strsignal(signal) + ")";
        return r;
    }
    // Reached when the process exits before the check returns. If the module calls exit(3), the
    // detail reads "ended without a result (exit code 3)".
    if (message.empty()) {
        r.detail = "ended without a result (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
        return r;
    }
    // Undoes the child's encoding: the first character less '0' is the status, the rest the
    // detail.
    r.status = static_cast<Kit::Status>(message[0] - '0');
    r.detail = message.substr(1);
    return r;
}
#endif

}  // namespace

std::string Program::CheckUsage() {
    return "usage: norvel check MODULE [--sessions N]\n"
           "Runs the checks every paradigm module must pass on MODULE (a module's file,\n"
           "or the name of an installed one, as for --plugin) and prints each check's\n"
           "result; fails naming the first check that fails:\n"
           "  entry points         the eight functions, the interface versions, a paradigm\n"
           "  catalogue            entries named once, methods on the General object, one\n"
           "                       creating method per insertion number, its arguments\n"
           "                       named as the parameters of what it creates\n"
           "  enumeration          the walk visits every object once; ExistsObject agrees\n"
           "  parameters           every value reads back what was written, or refuses\n"
           "  document round trip  saved, loaded and saved again: the same document\n"
           "  copy                 (skipped: a module makes no copies; the tests copy)\n"
           "  random sessions      random operations keep the round-trip property\n"
           "  hostile documents    refused with nothing changed; damaged ones end\n"
           "The networks are built through the catalogue's own methods: layers by the\n"
           "method with insertion number 3, tracts by the one with 4. Each check runs in\n"
           "a process of its own (on Windows, in this one): a module that crashes, runs\n"
           "past 300 s or takes more than 8 GiB fails the check it was in.\n"
           "  --sessions N     random sessions to run (default 300)\n"
           "docs/WRITING-A-PARADIGM.md walks through writing a paradigm module.\n";
}

int Program::Check(int argc, const char* const* argv) {
    std::string module;
    NorvelCheck::ConformanceKit::Options options;
    // Starts at 2, after the program's name and the word check.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            out_ << CheckUsage() << std::flush;
            return kSuccess;
        }
        if (a == "--sessions") {
            char* end = nullptr;
            // With no value after the option, end stays null; the test below looks at argc first
            // and so does not follow it. "12x" is refused because end stops at the x, and a number
            // too large for the type comes back as the largest value, which is above the limit.
            const unsigned long long n = i + 1 < argc ? std::strtoull(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || n > 1000000) {
                err_ << "norvel: check: --sessions needs a count from 0 to 1000000\n" << std::flush;
                return kUsage;
            }
            options.sessions = n;
            ++i;
        } else if (module.empty() && (a.empty() || a[0] != '-')) {
            module = a;
        } else {
            err_ << "norvel: check: unexpected argument '" << a << "' (norvel check --help)\n" << std::flush;
            return kUsage;
        }
    }
    // Also catches an empty argument, which the loop takes as the module without complaint.
    if (module.empty()) {
        err_ << "norvel: check: give the MODULE to check (norvel check --help)\n" << std::flush;
        return kUsage;
    }
    std::string path;
    if (PluginLocator::IsFile(module)) {
        path = PluginLocator::Explicit(module);
    } else {
        path = PluginLocator::ForProgram(argv0_.c_str()).FindNamed(module);
        if (path.empty()) return Fail("check: no module file or installed module '" + module + "'");
    }
    // Loaded as it is: the kit reports what is missing or does not match.
    PluginModule loaded;
    if (!loaded.Open(path)) return Fail("check: " + loaded.Error());
    Norvel::ModuleEntryPoints entry;
    // The entry points come out of loaded, which is declared before the kit and so outlives it.
    const char* missing = entry.Resolve([&](const char* name) { return loaded.Symbol(name); });
    const NorvelCheck::ConformanceKit kit(entry, missing);
#if defined(_WIN32)
    const auto results = kit.Run(options);
#else
    // Each check in a process of its own, as the kit's Run would run them.
    out_ << std::flush;
    err_ << std::flush;
    std::vector<Kit::Result> results;
    for (std::size_t i = 0; i < Kit::CheckNames().size(); ++i) {
        // Later checks need what the first one establishes. If it did not pass they are recorded
        // as skipped and no process is started, so results still has one entry for each check
        // name, in order.
        if (i > 0 && results[0].status != Kit::Status::kPassed) {
            results.push_back({Kit::CheckNames()[i], Kit::Status::kSkipped, "the module gives no paradigm to check"});
            continue;
        }
        results.push_back(Isolated(kit, i, options));
    }
#endif

    out_ << "Checking " << path << "\n";
    std::string firstFailed;
    std::size_t passed = 0, skipped = 0;
    for (const auto& r : results) {
        std::string status = "passed";
        if (r.status == NorvelCheck::ConformanceKit::Status::kFailed) {
            status = "FAILED";
            if (firstFailed.empty()) firstFailed = r.check;
        } else if (r.status == NorvelCheck::ConformanceKit::Status::kSkipped) {
            status = "skipped";
            ++skipped;
        } else {
            ++passed;
        }
        std::string line = "  " + r.check;
        // Pads the name to column 24 so that the statuses line up.
        line.resize(24, ' ');
        out_ << line << status;
        // A detail of several lines (a document's difference) is indented
        // under its check.
        std::string detail;
        for (char c : r.detail) detail += c == '\n' ? std::string("\n      ") : std::string(1, c);
        if (!detail.empty()) out_ << ": " << detail;
        out_ << "\n";
    }
    // Failures are what remains: of eight results with the first failed and seven skipped, 8 - 0 -
    // 7 gives 1 failed.
    out_ << results.size() << " checks: " << passed << " passed, " << results.size() - passed - skipped
         << " failed, " << skipped << " skipped\n"
         << std::flush;
    // Skipped checks do not fail the command.
    if (!firstFailed.empty()) return Fail("check: " + PluginLocator::ModuleName(path) + " fails '" + firstFailed + "'");
    return kSuccess;
}

}  // namespace NorvelHost
