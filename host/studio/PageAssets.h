#ifndef NORVEL_STUDIO_PAGEASSETS_H
#define NORVEL_STUDIO_PAGEASSETS_H

#include <cstddef>
#include <string>

namespace NorvelStudio {

// The studio's page, compiled into the program from the files of page/ (the
// build generates the table): the program needs nothing beside it.
class PageAssets {
public:
    struct Asset {
        const char* name;
        const char* type;
        const char* data;
        std::size_t size;
    };
    // The asset of that exact name, or null.
    static const Asset* Find(const std::string& name);
};

}  // namespace NorvelStudio

#endif
