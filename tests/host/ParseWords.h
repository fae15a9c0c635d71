#ifndef NORVEL_TESTS_PARSEWORDS_H
#define NORVEL_TESTS_PARSEWORDS_H

#include <string>
#include <vector>

#include "CommandLine.h"

// Parses the words as the arguments after the program's name.
inline bool Parse(const std::vector<std::string>& words, NorvelHost::CommandLine& line, std::string& error) {
    std::vector<const char*> argv{"norvel"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    return line.Parse(static_cast<int>(argv.size()), argv.data(), error);
}

#endif
