#ifndef NORVEL_HOST_RESULTREPORT_H
#define NORVEL_HOST_RESULTREPORT_H

#include <string>

#include "ResultEvaluation.h"

namespace NorvelHost {

// What test prints for a paradigm that learns without targets: the means of
// its per-pattern results and, with labels, the accuracy and each unit's
// label on the output layer's grid; as text or as one JSON object.
class ResultReport {
public:
    static std::string Text(const ResultEvaluation::Summary& summary, int digits);
    static std::string Json(const ResultEvaluation::Summary& summary);
};

}  // namespace NorvelHost

#endif
