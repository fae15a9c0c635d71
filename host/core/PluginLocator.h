#ifndef NORVEL_HOST_PLUGINLOCATOR_H
#define NORVEL_HOST_PLUGINLOCATOR_H

#include <string>
#include <vector>

namespace NorvelHost {

// Where the program looks for its paradigm module when none is named: beside
// the program (the Windows layout), in the installed module folder relative to
// the program, and last in the build tree the program was built in.
class PluginLocator {
public:
    static constexpr const char* kModuleName = "Retrovane.np";

    // `programDir` is the folder of the running program; `installRelative` the
    // module folder relative to it ("../lib/norvel"); `buildTreeModule` the
    // module's full path in the build tree. Empty parts are left out.
    PluginLocator(std::string programDir, std::string installRelative, std::string buildTreeModule);

    // The locator for this program, with the folders it was built with.
    static PluginLocator ForProgram(const char* argv0);

    // The places looked at, in order.
    std::vector<std::string> Candidates() const;
    // The first candidate that is an existing file; empty when there is none.
    std::string Find() const;

    // The folder of the running program ("" when unknown); argv0 is the
    // fallback where the system cannot say.
    static std::string ProgramDirectory(const char* argv0);

    // A path the module loader takes as a file and not as a name to search
    // for in the system's library folders.
    static std::string Explicit(const std::string& path);

    static bool IsFile(const std::string& path);

private:
    std::string programDir_;
    std::string installRelative_;
    std::string buildTreeModule_;
};

}  // namespace NorvelHost

#endif
