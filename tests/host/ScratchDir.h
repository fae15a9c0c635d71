#ifndef NORVEL_TESTS_SCRATCHDIR_H
#define NORVEL_TESTS_SCRATCHDIR_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

// A fresh folder for one test in the temporary folder, named after the test
// and the process (builds and test runs side by side never share one), and
// removed with everything in it at the end.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name) : root_(Fresh(name)) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        std::filesystem::create_directories(root_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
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
    static std::string Fresh(const std::string& name) {
#if defined(_WIN32)
        const long process = _getpid();
#else
        const long process = getpid();
#endif
        const std::string leaf = "norvel-scratch-" + std::to_string(process) + "-" + name;
        return (std::filesystem::temp_directory_path() / leaf).generic_string();
    }

    std::string root_;
};

#endif
