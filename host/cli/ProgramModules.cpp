// Which paradigm module a run uses, and norvel info.
#include <memory>
#include <string>
#include <vector>

#include "Document.h"
#include "ModuleChoice.h"
#include "NumberText.h"
#include "ObjectTypes.h"
#include "PluginLocator.h"
#include "Program.h"

namespace NorvelHost {

namespace {

// Writes the mask as a number, then the name of each table entry that shares a bit with it. The
// separator is ": " before the first name and ", " after that; a mask that matches no entry stays
// a bare number, so 0 gives "0".
std::string TypeList(Norvel::ULong types) {
    std::string text = std::to_string(types);
    const char* separator = ": ";
    for (const ObjectTypes::Entry* n = ObjectTypes::Begin(); n != ObjectTypes::End(); ++n) {
        if ((types & n->type) != 0) {
            text += separator;
            text += n->name;
            separator = ", ";
        }
    }
    return text;
}

// Whether the command reads the network document NET.
bool ReadsDocument(const CommandLine& line) {
    switch (line.command) {
        case CommandLine::Command::Train:
        case CommandLine::Command::Run:
        case CommandLine::Command::Test:
        case CommandLine::Command::Show: return true;
        // A curve is drawn from training logs, so there is no network whose General object could
        // choose the module.
        case CommandLine::Command::Plot: return line.picture != CommandLine::Picture::Curve;
        // Studio may start without a network, and then there is nothing to choose by.
        case CommandLine::Command::Studio: return !line.net.empty();
        default: return false;
    }
}

// Joins the names for an error message, with "none" for an empty list so that the sentence still
// reads.
std::string Installed(const std::vector<std::string>& modules) {
    std::string text;
    for (const std::string& m : modules) text += (text.empty() ? "" : ", ") + PluginLocator::ModuleName(m);
    return text.empty() ? "none" : text;
}

}  // namespace

// True means that path is set, not that the module loads; that shows when OpenModule opens it.
// False means the error has already been reported.
bool Program::ResolvePlugin(const std::string& plugin, std::string& path) {
    // A file of that name first, as --plugin PATH always meant; then an
    // installed module of that name.
    if (PluginLocator::IsFile(plugin)) {
        path = PluginLocator::Explicit(plugin);
        return true;
    }
    const PluginLocator locator = PluginLocator::ForProgram(argv0_.c_str());
    path = locator.FindNamed(plugin);
    // An argument with a slash, or with a module's suffix, was plainly meant as a path. It goes on
    // to the loader, whose message tells more than "not installed" would. The length test keeps a
    // bare suffix from counting as a file name.
    if (!path.empty()) return true;
    // Not a name either: the loader says why the path does not load.
    if (plugin.find_first_of("/\\") != std::string::npos ||
        (plugin.size() > 3 && plugin.compare(plugin.size() - 3, 3, PluginLocator::kModuleSuffix) == 0)) {
        path = PluginLocator::Explicit(plugin);
        return true;
    }
    Fail("--plugin: no module '" + plugin + "' is installed (installed: " + Installed(locator.Modules()) +
         "); name a module's file with --plugin PATH");
    return false;
}

// Returns false when no candidate can be chosen, with the error reported. In the other cases it
// returns true, and an empty path then tells OpenModule to take the default module.
bool Program::ChooseByDocument(const CommandLine& line, std::string& path) {
    path.clear();
    std::string error;
    std::unique_ptr<InputBuffer> input = OpenInput(line.net, error);
    // What cannot be read is reported where it is loaded, as before.
    if (!input) return true;
    // Looks at the head of the document alone, since the names on its General object are enough to
    // choose by.
    const std::size_t size = input->Peek(ModuleChoice::kHeadBytes);
    // The opened input is kept with its path instead of being dropped: from a pipe or standard
    // input the bytes already taken could not be read a second time. After the move input is null,
    // so the code below goes through netInput_.
    netInput_ = std::move(input);
    netInputPath_ = line.net;
    std::vector<std::string> names;
    // Not a document, or one that names no General parameter: the default
    // module reads it, and says what is wrong with it.
    if (!ModuleChoice::GeneralNames(netInput_->PeekData(), size, names) || names.empty()) return true;
    const PluginLocator locator = PluginLocator::ForProgram(argv0_.c_str());
    const std::vector<ModuleChoice::Candidate> candidates = ModuleChoice::Survey(locator.Modules());
    if (candidates.empty()) return true;
    // The document's display name is passed along for the error text, which Choose fills in when
    // it refuses.
    if (!ModuleChoice::Choose(candidates, names, Document::DisplayName(line.net), path, error)) {
        Fail(error);
        return false;
    }
    return true;
}

// Settles the path in order: --plugin, then the document's own parameters, then the default
// module. On success module_ is open, except for info without --plugin, which opens modules of its
// own.
bool Program::OpenModule(const CommandLine& line) {
    std::string path;
    if (!line.plugin.empty()) {
        if (!ResolvePlugin(line.plugin, path)) return false;
    } else if (line.command == CommandLine::Command::Info) {
        // info describes every installed module.
        return true;
    } else if (ReadsDocument(line) && !ChooseByDocument(line, path)) {
        return false;
    }
    // Still empty when the command reads no document, or when the document gave no choice.
    if (path.empty()) {
        const PluginLocator locator = PluginLocator::ForProgram(argv0_.c_str());
        path = locator.Find();
        if (path.empty()) {
            std::string places;
            // Lists the places that were tried, so that the user can see where a module was
            // expected.
            for (const std::string& c : locator.Candidates()) places += (places.empty() ? "" : ", ") + c;
            Fail("cannot find " + locator.DefaultName() + " (looked at: " + (places.empty() ? "nothing" : places) +
                 "); name it with --plugin PATH");
            return false;
        }
    }
    if (!module_.Open(path)) {
        Fail(module_.Error());
        return false;
    }
    return true;
}

// Creates a paradigm before it prints, because the last lines need its name, version and object
// types. A module that cannot create one therefore leaves no half-written description.
bool Program::DescribeModule(ParadigmModule& module) {
    ParadigmModule::ParadigmPtr paradigm = module.Create();
    if (!paradigm) {
        Fail(module.Error());
        return false;
    }
    const std::string reference = module.Reference();
    out_ << "Module            " << module.Path() << '\n'
         << "Description       " << module.Description() << '\n'
         << "Reference         " << (reference.empty() ? "(none)" : reference) << '\n'
         << "Author            " << module.Author() << '\n'
         << "Paradigm version  " << NumberText::FormatVersion(module.ParadigmVersion()) << '\n'
         << "Built against     Paradigms " << NumberText::FormatVersion(module.ParadigmsVersion()) << '\n'
         << "                  Components " << NumberText::FormatVersion(module.ComponentsVersion()) << '\n'
         << "                  NorvelCore " << NumberText::FormatVersion(module.NorvelCoreVersion()) << '\n'
         << "Paradigm name     " << paradigm->GetParadigmName() << " (version " << paradigm->GetMajorVersion() << "."
         << paradigm->GetMinorVersion() << ")\n"
         << "Object types      " << TypeList(paradigm->ImplementsWhichObject()) << '\n';
    return true;
}

int Program::Info(const CommandLine& line) {
    // With --plugin, OpenModule has already opened module_. Without it module_ is not open, and
    // each installed module is opened here in turn.
    if (!line.plugin.empty()) {
        if (!DescribeModule(module_)) return kFailure;
    } else {
        // Every installed module, the default one among them; one that does
        // not load is named with the reason, and fails the command.
        const PluginLocator locator = PluginLocator::ForProgram(argv0_.c_str());
        const std::vector<std::string> modules = locator.Modules();
        if (modules.empty()) {
            std::string places;
            for (const std::string& f : locator.Folders()) places += (places.empty() ? "" : ", ") + f;
            return Fail("no paradigm module is installed (looked in: " + (places.empty() ? "nothing" : places) +
                        "); name one with --plugin PATH");
        }
        bool all = true;
        for (std::size_t i = 0; i < modules.size(); ++i) {
            if (i > 0) out_ << '\n';
            // Declared inside the loop, so each module object is destroyed before the next one is
            // opened.
            ParadigmModule module;
            if (!module.Open(modules[i])) {
                // Fail is called for its message here and its return value dropped. The loop goes
                // on, so one bad module does not hide the rest, and all carries the failure to the
                // end.
                Fail(module.Error());
                all = false;
                continue;
            }
            if (!DescribeModule(module)) all = false;
        }
        if (!all) {
            out_ << std::flush;
            return kFailure;
        }
    }
    out_ << std::flush;
    // The stream is tested after the flush, since a full disk or a closed pipe may show up only
    // when the buffered text is written.
    return out_ ? kSuccess : Fail(StandardOutputErrorText());
}

}  // namespace NorvelHost
