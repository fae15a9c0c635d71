#ifndef NORVEL_HOST_PROGRAM_H
#define NORVEL_HOST_PROGRAM_H

#include <istream>
#include <ostream>
#include <string>

#include "CommandLine.h"
#include "NetworkDriver.h"
#include "ParadigmModule.h"
#include "PatternFile.h"

namespace NorvelHost {

// The norvel program: one command per run. Documents and results go to `out`,
// progress and messages to `err`; each failure is one line on `err` and a
// non-zero exit code.
class Program {
public:
    enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

    Program(std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal, std::string argv0);

    int Run(int argc, const char* const* argv);

private:
    int Fail(const std::string& message);
    bool OpenModule(const CommandLine& line);
    int Info();
    int New(const CommandLine& line);
    int Train(const CommandLine& line);
    int RunPatterns(const CommandLine& line);
    int Show(const CommandLine& line);

    // A new paradigm holding the network of the document `net`; null with
    // `error` set when it cannot be read or does not load completely.
    ParadigmModule::ParadigmPtr LoadNetwork(const std::string& net, std::string& error);
    // The network of NET with its input and output layer, and PATTERNS read for it.
    bool LoadWithPatterns(const CommandLine& line, PatternFile::Targets targets, ParadigmModule::ParadigmPtr& paradigm,
                          NetworkDriver::Ends& ends, PatternFile& patterns, std::string& error);

    // Writes a document to `output` ("" or "-": standard output).
    bool WriteDocument(const std::string& text, const std::string& output, std::string& error);

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    bool errIsTerminal_;
    std::string argv0_;
    ParadigmModule module_;
};

}  // namespace NorvelHost

#endif
