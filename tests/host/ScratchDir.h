/*
 * Gives a test a real folder on disk: the constructor empties and recreates it, and the static
 * helpers make, write, check and read paths. The helpers take whole paths, so a caller first joins
 * a file name to the folder with Path. No destructor removes the folder, so its files stay until
 * the same name is used again.
 */
#ifndef NORVEL_TESTS_SCRATCHDIR_H
#define NORVEL_TESTS_SCRATCHDIR_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder for one test under the current directory, emptied first.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name) : root_("scratch-" + name) {
        std::error_code ignored;
        // A removal error is dropped, but creating the folder below throws on failure.
        std::filesystem::remove_all(root_, ignored);
        std::filesystem::create_directories(root_);
    }

    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
    const std::string& Root() const { return root_; }

    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order, so tests can compare the list only once sorted.
        std::sort(names.begin(), names.end());
        return names;
    }

    static void MakeDirectories(const std::string& path) { std::filesystem::create_directories(path); }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string root_;
};

#endif
