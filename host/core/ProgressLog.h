#ifndef NORVEL_HOST_PROGRESSLOG_H
#define NORVEL_HOST_PROGRESSLOG_H

#include <cstddef>
#include <istream>
#include <string>

#include "CurvePicture.h"

namespace NorvelHost {

// Reads the CSV log that "norvel train --log" writes: a header line
// ("epoch,error", then "test_error" where the run measured one, then
// "patterns" and "test_patterns", the sizes of the sets whose errors are
// summed), then one line per epoch. Logs of three columns, the third the
// test error, are read as well; there a test cell may be empty.
class ProgressLog {
public:
    // Longest line accepted: three numbers never need more.
    static constexpr std::size_t kMaxLineLength = 256;

    // On failure, `error` is "name:line: what went wrong".
    static bool Read(std::istream& in, const std::string& name, NorvelPictures::CurvePicture::Series& series,
                     std::string& error);
};

}  // namespace NorvelHost

#endif
