#ifndef NORVEL_STUDIO_WORKBENCH_H
#define NORVEL_STUDIO_WORKBENCH_H

#include <chrono>
#include <list>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "NetworkDriver.h"
#include "ObjectCodec.h"
#include "ParadigmModule.h"
#include "PatternFile.h"
#include "Trainer.h"
#include "ProgressBoard.h"
#include "UndoHistory.h"
#include "RegionMap.h"
#include "WeightMatrix.h"

namespace NorvelStudio {

// Everything the studio does with a paradigm, as commands: a JSON object
// {"command": NAME, ...} in, {"ok": true, ...} or {"ok": false, "error":
// TEXT} out. It owns the paradigm and is used from one thread only (the
// session's); training is host/core's Trainer, advanced in slices of a
// bounded number of patterns between commands.
//
// It knows the paradigm only through the interface every host uses: the
// object walk, the catalogue, GetParameter/SetParameter, CanExecuteMethod/
// ExecuteMethod, patterns through a LayerComponent, and NNML; it trains,
// draws, loads and evaluates through host/core, as the command line does.
class Workbench {
public:
    struct Limits {
        std::size_t undoBytes = std::size_t(256) << 20;  // undo and redo steps together
        std::size_t patternSets = 32;
        std::size_t patternBytes = std::size_t(64) << 20;  // the texts of all sets together
        std::size_t pageSize = 1000;                       // objects or rows of one listing, at most
        std::size_t nameLength = 200;
    };

    // `module` must stay open while the workbench lives. `netPath` is the
    // file that "save" writes ("" for none); the studio never takes a path
    // from a command.
    Workbench(NorvelHost::ParadigmModule& module, std::string netPath, Limits limits, ProgressBoard& board);
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // A fresh, empty network; false with `error` when the module gives none.
    bool Start(std::string& error);
    // The network from a document, before any command (the NET of the
    // command line).
    bool OpenDocument(const std::string& text, const std::string& name, std::string& error);
    // A pattern set from a file given on the command line.
    bool AddPatternText(const std::string& name, const std::string& text, std::string& error);

    nlohmann::json Handle(const nlohmann::json& request);

    bool Training() const { return run_.state == RunState::Running; }
    // Trains for about `budget`, stopping early at a goal or limit.
    void TrainSlice(std::chrono::microseconds budget);

private:
    enum class RunState { Idle, Running, Paused, Finished };

    // A pattern file uploaded into the session, and what it parses to.
    struct UploadedPatterns {
        std::uint64_t id = 0;
        std::string name;
        std::string text;
        // Parsed for the network's current input and output widths.
        std::size_t inputs = 0, outputs = 0;
        bool parsed = false;
        std::string error;
        NorvelHost::PatternFile file;
    };

    struct Run {
        RunState state = RunState::Idle;
        std::string reason;
        std::uint64_t trainSet = 0, testSet = 0;  // 0: none
        // The trainer's settings (its epochs: the page's 0, no limit, as the
        // largest count).
        NorvelHost::Trainer::Settings settings;
        bool stepOnly = false;
        std::uint64_t epoch = 0;
        double error = 0.0, testError = -1.0;
        std::uint64_t stride = 1;  // patterns between looks at the clock
        std::vector<ProgressBoard::Point> curve;  // every `curveStride`-th epoch
        std::uint64_t curveStride = 1;  // a power of two: a mask finds its epochs
        std::vector<ProgressBoard::Point> unpublished;
        bool curveRestart = true;
        std::chrono::steady_clock::time_point rateStart;
        std::uint64_t rateEpoch = 0;
        double rate = 0.0;
        nlohmann::json evaluation;
        std::uint64_t published = 0;  // states made known, in order
        // Wall time spent running, all of it (commands served between the
        // slices included): the run's speed is its epochs over this.
        double seconds = 0.0;
        std::chrono::steady_clock::time_point runningSince;
    };

    using Json = nlohmann::json;
    using Handler = Json (Workbench::*)(const Json&);

    static Json Fail(const std::string& message);
    // The views a command's "view" asks for, into its answer's "views":
    // {"network", "patterns", "object": OBJECT, "children": PARENT,
    // "diagram": {"note"}, "regions": {"set", "resolution"}, "curve",
    // "tract": {"object", "difference"}}, each as the command of its name
    // gives it (a picture as its SVG), or {"error"}.
    void AddViews(const Json& view, Json& answer);
    Json Info(const Json&);
    Json Network(const Json&);
    Json Children(const Json&);
    Json Object(const Json&);
    Json Set(const Json&);
    Json Method(const Json&);
    Json Rename(const Json&);
    Json Undo(const Json&);
    Json Redo(const Json&);
    Json Document(const Json&);
    Json Open(const Json&);
    Json Save(const Json&);
    Json New(const Json&);
    Json Patterns(const Json&);
    Json AddPatterns(const Json&);
    Json RemovePatterns(const Json&);
    Json PatternRows(const Json&);
    // A CSV file prepared into pattern sets (WorkbenchData.cpp); without a
    // target, its columns to choose one from.
    Json PrepareData(const Json&);
    Json Forward(const Json&);
    Json Activations(const Json&);
    Json Tract(const Json&);
    Json Mark(const Json&);
    Json Compare(const Json&);
    Json Train(const Json&);
    Json Status(const Json&);
    Json Evaluate(const Json&);
    Json Regions(const Json&);
    // The outputs over the input plane that a request asks for.
    bool RegionMap(const Json& request, NorvelPictures::RegionMap& map, std::string& error);
    Json Picture(const Json&);
    // The pictures, one kind each.
    Json PictureOfCurve(const Json&);
    Json PictureOfNetwork(const Json&);
    Json PictureOfRegions(const Json&);
    Json PictureOfTract(const Json&);
    Json PictureOfMap(const Json&);
    Json Seed(const Json&);
    // A tract's weights as the command line's pictures read them (with
    // `difference`, less the reference's), and how the page names a cell.
    bool TractValues(const Norvel::IDX& tract, bool difference, NorvelPictures::WeightMatrix& matrix, Json& cell,
                     std::string& error);

    // Helpers.
    bool ReadObject(const Json& request, const char* key, Norvel::IDX& index, std::string& error, bool mustExist = true);
    std::string Name(const Norvel::IDX& index);
    std::vector<Norvel::IDX> Walk(Norvel::ULong type, const Norvel::IDX& parent, std::size_t limit);
    const Norvel::ParInfo* Entry(Norvel::ULong type, Norvel::ULong subtype, Norvel::ULong number);
    Norvel::ULong Subtype(const Norvel::IDX& index);
    bool FindLayerShape(const Norvel::IDX& layer, Norvel::Long& width, Norvel::Long& height);
    Json Catalogue();
    Json HistoryState();
    Json Structure();
    // What a change from structure `before` to `after` removed, in words ("" for nothing).
    static std::string Removed(const Json& before, const Json& after);
    bool ReplaceParadigm(NorvelHost::ParadigmModule::ParadigmPtr paradigm);
    bool Snapshot(const std::string& label, UndoHistory::Step& step, std::string& error);
    bool Restore(const UndoHistory::Step& step, std::string& error);
    bool Remember(const std::string& label, std::string& error);
    // An undo (or a redo) step taken back, its opposite kept for the other way.
    Json Replay(bool undo);
    bool ApplyValue(const Norvel::IDX& object, Norvel::ULong number, const Json& value, std::string& error);
    void StructureChanged();
    UploadedPatterns* FindSet(const Json& request, const char* key, std::string& error);
    bool ParseSet(UploadedPatterns& set, std::string& error);
    bool Ends(NorvelHost::NetworkDriver::Ends& ends, std::string& error);
    bool StartRun(const Json& settings, bool stepOnly, std::string& error);
    // The rates a start command gives, set on the paradigm only once the rest
    // of the command has been found right.
    struct RunRates {
        bool hasEta = false;
        bool hasAlpha = false;
        double eta = 0.0;
        double alpha = 0.0;
    };
    bool ReadRunSettings(const Json& settings, bool resume, Run& next, RunRates& rates, std::string& error);
    bool PrepareRun(const Run& next, const RunRates& rates, std::string& error);
    // The trainer for `next`: a new one, or with `resume` the paused run's
    // given the new settings where it trains on the same sets.
    bool MakeTrainer(Run& next, bool resume, std::string& error);
    // An epoch the trainer ended: on the curve, and the run stopped where
    // the trainer stopped or a single step is done.
    void Record(const NorvelHost::Trainer::EpochResult& epoch);
    void Finish(const std::string& reason);
    // Why the trainer stopped, in the page's words.
    std::string StopReason() const;
    void Publish();
    Json RunState() const;
    // The evaluation of the run's sets, into the run.
    void EvaluateRun();
    bool EvaluateSet(const UploadedPatterns& set, Json& out, std::string& error);
    // Leaves the running state for `state`, counting the time it ran.
    void LeaveRunning(enum RunState state);

    NorvelHost::ParadigmModule& module_;
    std::string netPath_;
    Limits limits_;
    ProgressBoard& board_;
    NorvelHost::ParadigmModule::ParadigmPtr paradigm_;
    std::unique_ptr<NorvelHost::NetworkDriver> driver_;
    NorvelHost::NetworkDriver::Ends ends_;
    bool endsKnown_ = false;
    std::map<std::string, std::pair<Norvel::IDX, std::string>> names_;  // custom names the studio gave
    UndoHistory history_;
    // A list: the trainer holds its sets' patterns while others come and go.
    std::list<UploadedPatterns> sets_;
    std::uint64_t nextSetId_ = 1;
    std::string reference_;  // the marked network's document
    NorvelHost::ParadigmModule::ParadigmPtr referenceParadigm_;
    Run run_;
    std::unique_ptr<NorvelHost::Trainer> trainer_;
    std::uint64_t changes_ = 0;  // counts every change, for the page to notice
    bool unsaved_ = false;
};

}  // namespace NorvelStudio

#endif
