#ifndef NORVEL_HOST_NETWORKVIEW_H
#define NORVEL_HOST_NETWORKVIEW_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "NetworkDriver.h"
#include "norvel/IDX.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// Ways to look at a network without listing every value: an object found by
// its name, the counts and spread of every layer's biases and every tract's
// weights, a tract as a matrix. Values are found by catalogue name: a node's
// "Bias", a connection's "Weight".
class NetworkView {
public:
    // More nodes and connections than this, and `show` gives the summary
    // instead of the listing of every value.
    static constexpr std::uint64_t kListingLimit = 2000;

    struct Statistics {
        std::uint64_t count = 0;
        double minimum = 0.0;
        double maximum = 0.0;
        double mean = 0.0;
        double deviation = 0.0;  // standard deviation of the values (divided by count)
    };

    struct ObjectSummary {
        Norvel::IDX object;
        std::string name;  // "Layer(1)", "Tract(1,0)"
        std::string from;  // a tract's source layer
        std::int64_t width = 0;
        std::int64_t height = 0;  // a layer's shape; a tract's rows and columns
        std::string valueName;  // "Bias", "Weight"
        Statistics values;
    };

    explicit NetworkView(Norvel::Paradigm& paradigm) : paradigm_(paradigm), driver_(paradigm) {}

    // The object named `path`: "General", "Layer(i)" or "Tract(to,from)";
    // blanks are ignored. False, with Error(), for any other name.
    bool Find(const std::string& path, Norvel::IDX& object);

    // Every layer, each followed by the tracts into it; with `within` a
    // layer or tract, that object alone.
    std::vector<ObjectSummary> Summarize(const Norvel::IDX* within = nullptr);
    // Nodes plus connections of the whole network.
    std::uint64_t CountValues();

    // The summaries as aligned lines.
    static void WriteSummary(std::ostream& out, const std::vector<ObjectSummary>& summaries, int digits);
    // A tract's weights: a row per node of the layer it leads to, a column
    // per node of the layer it comes from, numbered as in Weight(to,from).
    bool WriteMatrix(std::ostream& out, const Norvel::IDX& tract, int digits);

    const std::string& Error() const { return error_; }

private:
    ObjectSummary Summary(const Norvel::IDX& object);
    Statistics Spread(const Norvel::IDX& parent, Norvel::ULong childType, const std::string& valueName);
    std::int64_t LongValue(const Norvel::IDX& layer, const char* name);

    Norvel::Paradigm& paradigm_;
    NetworkDriver driver_;
    std::string error_;
};

}  // namespace NorvelHost

#endif
