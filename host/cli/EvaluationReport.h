#ifndef NORVEL_HOST_EVALUATIONREPORT_H
#define NORVEL_HOST_EVALUATIONREPORT_H

#include <string>
#include <vector>

#include "Evaluation.h"

namespace NorvelHost {

// An evaluation's summary as `norvel test` prints it: lines for people, or
// one JSON object for scripts.
class EvaluationReport {
public:
    // `digits` significant digits for the errors. With `classes` (one name
    // per class) the confusion matrix names them instead of numbering them.
    static std::string Text(const Evaluation::Summary& summary, int digits,
                            const std::vector<std::string>* classes = nullptr);
    // Numbers with 17 significant digits (lossless); a value that is not
    // finite is null. With `classes`, also "class_names".
    static std::string Json(const Evaluation::Summary& summary, const std::vector<std::string>* classes = nullptr);
    // A name from a data file as a terminal shows it: control characters
    // escaped, so that a name cannot move the cursor or end a line.
    static std::string Label(const std::string& name);
};

}  // namespace NorvelHost

#endif
