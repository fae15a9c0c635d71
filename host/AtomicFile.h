#ifndef NORVEL_HOST_ATOMICFILE_H
#define NORVEL_HOST_ATOMICFILE_H

#include <fstream>
#include <string>

namespace NorvelHost {

// An output file that appears whole or not at all: the text goes to a
// temporary file beside the target, which Commit renames into place. A file
// that is not committed is removed, and the target stays as it was.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Creates the temporary file; false with `error` set when it cannot.
    bool Open(const std::string& target, std::string& error);
    std::ostream& Stream() { return out_; }
    // Writes everything out and puts the file in place of the target.
    bool Commit(std::string& error);
    // Removes the temporary file; the target is untouched.
    void Abandon();

    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }

private:
    std::ofstream out_;
    std::string target_;
    std::string temporary_;
    bool open_ = false;
};

}  // namespace NorvelHost

#endif
