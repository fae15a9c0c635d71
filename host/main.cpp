// norvel: builds, trains, runs, inspects and saves networks through a
// paradigm module loaded at run time.
#include <cstdio>
#include <iostream>

#include "Program.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#else
#  include <unistd.h>
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Documents are byte-exact on every platform: no line-end translation.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool terminal = isatty(fileno(stderr)) != 0;
#endif
    std::ios::sync_with_stdio(false);
    NorvelHost::Program program(std::cin, std::cout, std::cerr, terminal, argc > 0 && argv[0] ? argv[0] : "");
    return program.Run(argc, argv);
}
