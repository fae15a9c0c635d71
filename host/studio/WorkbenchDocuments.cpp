/*
 * Moves whole networks between the paradigm, document text and the file at netPath_. Open and New
 * replace the network and leave a snapshot on the undo side, while Document and Save only read it.
 * Both replacements are refused while training runs.
 */
#include "Workbench.h"

#include <limits>

#include "AtomicFile.h"
#include "Document.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using namespace WorkbenchShared;

// ---- documents

json Workbench::Document(const json&) {
    std::string text, error;
    if (!NorvelHost::Document::Save(*paradigm_, kDigits, text, error)) return Fail(error);
    return {{"text", text}};
}

json Workbench::Open(const json& request) {
    if (Training()) return Fail("training is running: pause it before opening another network");
    std::string text, name, error;
    if (!ReadText(request, "text", std::numeric_limits<std::size_t>::max(), text, error)) return Fail(error);
    if (request.contains("name") && !ReadText(request, "name", limits_.nameLength, name, error)) return Fail(error);
    if (name.empty()) name = "the document";
    UndoHistory::Step before;
    if (!Snapshot("open " + name, before, error)) return Fail(error);
    auto saved = names_;
    if (!OpenDocument(text, name, error)) {
        names_ = saved;
        return Fail(error);
    }
    // Pushed only after the load succeeded, so a refused document neither adds a step nor drops
    // the redo side.
    history_.Push(std::move(before));
    // OpenDocument cleared the flag, but here the network came from the page and is not what the
    // file holds.
    unsaved_ = true;
    return {{"history", HistoryState()}};
}

json Workbench::Save(const json&) {
    if (netPath_.empty()) return Fail("the studio was started without a network file to save to: download the document instead");
    std::string text, error;
    if (!NorvelHost::Document::Save(*paradigm_, kDigits, text, error)) return Fail(error);
    NorvelHost::AtomicFile file;
    if (!file.Open(netPath_, error)) return Fail(error);
    file.Stream() << text;
    if (!file.Commit(error)) return Fail(error);
    unsaved_ = false;
    return {{"saved", NorvelHost::Document::DisplayName(netPath_)}, {"bytes", text.size()}};
}

json Workbench::New(const json&) {
    if (Training()) return Fail("training is running: pause it before starting a new network");
    std::string error;
    NorvelHost::ParadigmModule::ParadigmPtr fresh = module_.Create();
    // Created before Remember, so a module that gives no paradigm leaves the history untouched.
    if (!fresh) return Fail(module_.Error());
    if (!Remember("new network", error)) return Fail(error);
    names_.clear();
    ReplaceParadigm(std::move(fresh));
    return {{"history", HistoryState()}};
}

}  // namespace NorvelStudio
