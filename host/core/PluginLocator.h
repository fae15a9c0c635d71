#ifndef NORVEL_HOST_PLUGINLOCATOR_H
#define NORVEL_HOST_PLUGINLOCATOR_H

#include <string>
#include <vector>

namespace NorvelHost {

// Where the program looks for paradigm modules: beside the program (the
// Windows layout), in the installed module folder relative to the program,
// and last in the build tree the program was built in. Every file there whose
// name ends in ".np" is an installed module; the default module (the one the
// build names, for a command that has no document to choose by) is one of
// them.
class PluginLocator {
public:
    static constexpr const char* kModuleSuffix = ".np";

    // `programDir` is the folder of the running program; `installRelative` the
    // module folder relative to it ("../lib/norvel"); `buildTreeModule` the
    // default module's full path in the build tree, whose file name is the
    // default module's name. Empty parts are left out.
    PluginLocator(std::string programDir, std::string installRelative, std::string buildTreeModule);

    // The locator for this program, with the folders it was built with.
    static PluginLocator ForProgram(const char* argv0);

    // The places looked at for the default module, in order.
    std::vector<std::string> Candidates() const;
    // The first candidate that is an existing file; empty when there is none.
    std::string Find() const;
    // The default module's file name ("" when the build names none).
    std::string DefaultName() const;

    // The folders that hold modules, in the order they are looked at.
    std::vector<std::string> Folders() const;
    // Every installed module: the files of Folders() whose names end in
    // ".np", by name within a folder; a name found in an earlier folder
    // hides the same name in a later one.
    std::vector<std::string> Modules() const;
    // The installed module called `name`, with or without ".np"; empty when
    // there is none.
    std::string FindNamed(const std::string& name) const;
    // A module's name as people call it: its file name without ".np".
    static std::string ModuleName(const std::string& path);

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
