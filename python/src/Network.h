#ifndef NORVEL_PYTHON_NETWORK_H
#define NORVEL_PYTHON_NETWORK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Evaluation.h"
#include "NetworkDriver.h"
#include "ParadigmModule.h"
#include "PatternStore.h"
#include "norvel/IDX.h"

namespace NorvelPython {

// One paradigm module opened once and shared by every network it makes:
// a network must not outlive the module that made it.
using SharedModule = std::shared_ptr<NorvelHost::ParadigmModule>;

// A parameter's value as the catalogue types it.
struct Value {
    enum class Kind { None, Integer, Real, Boolean, Text };
    Kind kind = Kind::None;
    std::int64_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::string text;
};

// A network as the Python module shows it: one paradigm of a module, driven
// through host/core as the command line drives it. Plain data in and out;
// every operation that can fail returns false and sets Error().
class Network {
public:
    struct LayerShape {
        std::uint32_t width = 1;
        std::uint32_t height = 1;
    };
    struct TractPair {
        std::uint32_t from = 0;
        std::uint32_t to = 0;
    };
    struct LayerInfo {
        std::uint32_t slot = 0;
        std::string name;
        std::size_t width = 0;
        std::size_t height = 0;
    };

    // An empty network of `module`.
    static std::unique_ptr<Network> Create(const SharedModule& module, std::string& error);

    // Builds the layers (numbered in order) and tracts (a chain when none
    // are given), as `norvel new` does: the seed and the initial weights'
    // range set before anything is drawn.
    bool Build(const std::vector<LayerShape>& layers, const std::vector<TractPair>& tracts, bool hasSeed,
               std::uint32_t seed, bool hasInitWts, double initWts);

    // Loads a document, checked as `norvel` checks what it loads unless `lenient`.
    bool Load(const std::string& text, const std::string& name, bool lenient);
    bool Save(int precision, std::string& text);
    std::unique_ptr<Network> Copy();
    // The network a document gives, in place of this one (as a whole: a
    // document that fails leaves this network as it was).
    bool Replace(const std::string& text, const std::string& name);

    // The General object's parameters and methods, by catalogue name.
    std::vector<std::string> ParameterNames(std::uint32_t type);
    std::vector<std::string> MethodNames();
    bool GetGeneral(const std::string& name, Value& value);
    bool SetGeneral(const std::string& name, const Value& value);
    // A method of the catalogue executed on `object` (General, a layer or a tract).
    bool Execute(const std::string& method, const Norvel::IDX& object);
    // The object named: General (type General), a layer (slot `a`), a tract (to `a`, from `b`).
    bool Object(std::uint32_t type, std::uint32_t a, std::uint32_t b, Norvel::IDX& object);

    std::vector<LayerInfo> Layers();
    // Every tract as (to, from) layer slots.
    std::vector<TractPair> Tracts();
    // A node parameter of every node of a layer, in node order.
    bool GetNodeValues(std::uint32_t slot, const std::string& name, std::vector<double>& values);
    bool SetNodeValues(std::uint32_t slot, const std::string& name, const std::vector<double>& values);
    // A tract's weights: rows the to-layer's nodes, columns the from-layer's.
    bool GetWeights(std::uint32_t to, std::uint32_t from, std::size_t& rows, std::size_t& columns,
                    std::vector<double>& values);
    bool SetWeights(std::uint32_t to, std::uint32_t from, std::size_t rows, std::size_t columns,
                    const std::vector<double>& values);

    // The widths of the input and output layers.
    bool Widths(std::size_t& inputs, std::size_t& outputs);
    // Every row of `inputs` (rows x inputs, row by row) forward; the outputs row by row.
    bool Run(const double* inputs, std::size_t rows, std::vector<double>& outputs);
    bool Test(const NorvelHost::PatternStore& patterns, NorvelHost::Evaluation::Summary& summary);

    Norvel::Paradigm& Paradigm() { return *paradigm_; }
    const SharedModule& Module() const { return module_; }
    const std::string& Error() const { return error_; }

private:
    Network(SharedModule module, NorvelHost::ParadigmModule::ParadigmPtr paradigm);
    bool Fail(const std::string& message);
    bool Ends(NorvelHost::NetworkDriver::Ends& ends);
    bool FindLayer(std::uint32_t slot, Norvel::IDX& layer);
    bool FindTract(std::uint32_t to, std::uint32_t from, Norvel::IDX& tract);

    // Declared first: destroyed after the paradigm.
    SharedModule module_;
    NorvelHost::ParadigmModule::ParadigmPtr paradigm_;
    std::unique_ptr<NorvelHost::NetworkDriver> driver_;
    std::string error_;
};

}  // namespace NorvelPython

#endif
