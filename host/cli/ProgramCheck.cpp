// norvel check: the conformance kit (host/check) on a paradigm module, for
// whoever writes one.
#include <cstdlib>
#include <string>

#include "ConformanceKit.h"
#include "PluginLocator.h"
#include "PluginModule.h"
#include "Program.h"

namespace NorvelHost {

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
           "method with insertion number 3, tracts by the one with 4.\n"
           "  --sessions N     random sessions to run (default 300)\n"
           "docs/WRITING-A-PARADIGM.md walks through writing a paradigm module.\n";
}

int Program::Check(int argc, const char* const* argv) {
    std::string module;
    NorvelCheck::ConformanceKit::Options options;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            out_ << CheckUsage() << std::flush;
            return kSuccess;
        }
        if (a == "--sessions") {
            char* end = nullptr;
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
    const char* missing = entry.Resolve([&](const char* name) { return loaded.Symbol(name); });
    const NorvelCheck::ConformanceKit kit(entry, missing);
    const auto results = kit.Run(options);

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
        line.resize(24, ' ');
        out_ << line << status;
        // A detail of several lines (a document's difference) is indented
        // under its check.
        std::string detail;
        for (char c : r.detail) detail += c == '\n' ? std::string("\n      ") : std::string(1, c);
        if (!detail.empty()) out_ << ": " << detail;
        out_ << "\n";
    }
    out_ << results.size() << " checks: " << passed << " passed, " << results.size() - passed - skipped
         << " failed, " << skipped << " skipped\n"
         << std::flush;
    if (!firstFailed.empty()) return Fail("check: " + PluginLocator::ModuleName(path) + " fails '" + firstFailed + "'");
    return kSuccess;
}

}  // namespace NorvelHost
