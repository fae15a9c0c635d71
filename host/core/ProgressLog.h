#ifndef NORVEL_HOST_PROGRESSLOG_H
#define NORVEL_HOST_PROGRESSLOG_H

#include <cstddef>
#include <istream>
#include <string>

#include "CurvePicture.h"

namespace NorvelHost {

// Reads the CSV log that "norvel train --log" writes: a header line
// ("epoch,error", with a third column of the test error where the run
// measured one), then one line per epoch. A cell of the third column may be
// empty in epochs without a test.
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
