#ifndef NORVEL_HOST_EVALUATIONREPORT_H
#define NORVEL_HOST_EVALUATIONREPORT_H

#include <string>

#include "Evaluation.h"

namespace NorvelHost {

// An evaluation's summary as `norvel test` prints it: lines for people, or
// one JSON object for scripts.
class EvaluationReport {
public:
    // `digits` significant digits for the errors.
    static std::string Text(const Evaluation::Summary& summary, int digits);
    // Numbers with 17 significant digits (lossless); a value that is not
    // finite is null.
    static std::string Json(const Evaluation::Summary& summary);
};

}  // namespace NorvelHost

#endif
