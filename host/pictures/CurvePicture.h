#ifndef NORVEL_PICTURES_CURVEPICTURE_H
#define NORVEL_PICTURES_CURVEPICTURE_H

#include <cstddef>
#include <string>
#include <vector>

namespace NorvelPictures {

// The error of training runs per epoch: one line per run in its own colour,
// the test error (where a run has one) dashed in the same colour, the goal as
// a horizontal line, a linear or logarithmic error axis.
class CurvePicture {
public:
    struct Series {
        std::string name;               // the legend's name of the run, e.g. its file name
        std::vector<double> epochs;     // training error, one value per epoch
        std::vector<double> errors;
        std::vector<double> testEpochs; // the test error, where measured
        std::vector<double> testErrors;
    };
    struct Options {
        std::string title;  // empty: "Training error per epoch", or "Training and test error ..."
        bool logScale = false;
        bool hasGoal = false;
        double goal = 0.0;
    };

    // A run longer than this is drawn as the least and the greatest error of
    // each of kMaxPoints / 2 spans of epochs, and the picture says so.
    static constexpr std::size_t kMaxPoints = 20000;

    static std::string Draw(const std::vector<Series>& runs, const Options& options);
};

}  // namespace NorvelPictures

#endif
