#ifndef NORVEL_PICTURES_CURVEPICTURE_H
#define NORVEL_PICTURES_CURVEPICTURE_H

#include <cstddef>
#include <string>
#include <vector>

namespace NorvelPictures {

// The error of training runs per epoch: one line per run in its own colour,
// the test error (where a run has one) dashed in the same colour, the goal as
// a horizontal line over them, a linear or logarithmic error axis. The
// errors are sums over a set, or means per pattern, which the axis names.
// The legend is as wide as its entries, which stay whole and distinct.
class CurvePicture {
public:
    struct Series {
        std::string name;               // the legend's name of the run, e.g. its file name
        std::vector<double> epochs;     // training error, one value per epoch
        std::vector<double> errors;
        std::vector<double> testEpochs; // the test error, where measured
        std::vector<double> testErrors;
        // The sizes of the sets whose errors are summed (0: not known), by
        // which the errors become means per pattern.
        std::size_t patterns = 0;
        std::size_t testPatterns = 0;
    };
    // Summed errors, or means per pattern; Auto is means where test errors
    // are drawn (the sets differ in size) and every count is known.
    enum class Errors { Auto, Sum, Mean };
    struct Options {
        std::string title;  // empty: "Training error per epoch", or "Training and test error ..."
        bool logScale = false;
        bool hasGoal = false;
        double goal = 0.0;  // a summed training error, as train --goal takes it
        Errors errors = Errors::Auto;
    };

    // Whether the picture of `runs` shows means per pattern.
    static bool ShowsMeans(const std::vector<Series>& runs, Errors errors);
    // Whether the goal can be drawn as a mean: when the runs' training sets
    // are of one size.
    static bool GoalFits(const std::vector<Series>& runs, Errors errors);
    // Whether every count that means per pattern need is known.
    static bool CountsKnown(const std::vector<Series>& runs);

    // A run longer than this is drawn as the least and the greatest error of
    // each of kMaxPoints / 2 spans of epochs, and the picture says so.
    static constexpr std::size_t kMaxPoints = 20000;

    static std::string Draw(const std::vector<Series>& runs, const Options& options);
};

}  // namespace NorvelPictures

#endif
