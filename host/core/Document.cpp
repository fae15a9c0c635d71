/*
 * Moves network documents between files or streams and a paradigm, and turns what goes wrong into
 * a message for the user. Reading fills a string; loading hands text or a stream to LoadNNML and
 * then judges the position it returned, since a load counts only when nothing but blanks follows
 * the outermost element. The stream form also shows the bytes to a LoadCheck on their way and asks
 * it for a verdict at the end. Nothing is kept between calls: results leave through reference
 * arguments.
 */
#include "Document.h"

#include "LoadCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace NorvelHost {

namespace {

// Reads errno, so it has to run before another call can change it; 0 means that no reason was
// left.
std::string SystemError() {
    const int e = errno;
    return e != 0 ? std::strerror(e) : "unknown error";
}

// The last read usually comes up short and sets both eof and fail, yet gcount still tells how many
// bytes arrived, so they are appended before the loop tests the stream again. Reaching the end is
// success; only bad() counts as failure.
bool ReadStream(std::istream& in, std::string& text) {
    text.clear();
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Position(const std::string& text, std::size_t byte) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
    }
    return "byte " + std::to_string(byte) + " (line " + std::to_string(line) + ")";
}

}  // namespace

std::string Document::DisplayName(const std::string& path) { return path == "-" ? "(standard input)" : path; }

bool Document::Open(const std::string& path, std::ifstream& in, std::string& error) {
    struct stat s;
    // On POSIX systems a folder can be opened for reading and fails only at the first read, so it
    // is refused here with a clear reason.
    if (stat(path.c_str(), &s) == 0 && (s.st_mode & S_IFMT) == S_IFDIR) {
        error = "cannot read '" + path + "': it is a folder";
        return false;
    }
    // Cleared so that an older failure is not given as the reason for this one if the stream
    // leaves errno alone.
    errno = 0;
    in.open(path, std::ios::binary);
    if (!in.is_open()) {
        error = "cannot open '" + path + "': " + SystemError();
        return false;
    }
    return true;
}

bool Document::ReadAll(const std::string& path, std::istream& standardInput, std::string& text, std::string& error) {
    if (path == "-") {
        if (!ReadStream(standardInput, text)) {
            error = "cannot read standard input";
            return false;
        }
        return true;
    }
    std::ifstream in;
    if (!Open(path, in, error)) return false;
    if (!ReadStream(in, text)) {
        error = "cannot read '" + path + "': " + SystemError();
        return false;
    }
    return true;
}

// A negative result is taken as an outermost element that never closed, and the text is searched
// only to say why. Otherwise the result is the offset where reading ended. With 7 for a 7-byte
// element followed by a blank and an x, the loop passes byte 7, fails at byte 8, and the message
// names byte 7, where loading stopped.
bool Document::LoadedCompletely(long result, const std::string& text, std::string& problem) {
    if (result < 0) {
        if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
            problem = "it is empty";
        } else if (text.find('<') == std::string::npos) {
            problem = "it holds no tag";
        } else {
            problem = "it ends at " + Position(text, text.size()) + " before its outermost element is closed";
        }
        return false;
    }
    const std::size_t stop = static_cast<std::size_t>(result);
    // Has to come before the loop below, which would not run for such an offset and so let the
    // load pass as complete.
    if (stop > text.size()) {
        problem = "the paradigm reported a position past its end";
        return false;
    }
    for (std::size_t i = stop; i < text.size(); ++i) {
        if (!IsBlank(text[i])) {
            problem = "loading stopped at " + Position(text, stop);
            return false;
        }
    }
    return true;
}

bool Document::Load(Norvel::Paradigm& paradigm, const std::string& text, const std::string& name,
                    std::string& error) {
    std::istringstream in(text);
    const long result = paradigm.LoadNNML(Norvel::IDX(Norvel::kTypeGeneral, 0), in);
    std::string problem;
    if (!LoadedCompletely(result, text, problem)) {
        error = DisplayName(name) + ": not a complete network document: " + problem;
        return false;
    }
    return true;
}

bool Document::Load(Norvel::Paradigm& paradigm, InputBuffer& in, bool lenient, std::string& error) {
    LoadCheck check(paradigm, lenient);
    std::istream stream(&in);
    // Set before loading, so that the check sees a piece before the paradigm does, bytes read
    // ahead by Peek included.
    in.Watch([&check](const char* data, std::size_t size) { return check.See(data, size); });
    const long result = paradigm.LoadNNML(Norvel::IDX(Norvel::kTypeGeneral, 0), stream);
    // The watcher refers to the local check while the buffer outlives this call, so it must not
    // stay set. Pieces read from here on no longer reach the check.
    in.Watch(nullptr);
    const std::string name = in.Name() + ": ";
    // An interruption and a read error both look like a plain end of input to the paradigm, so
    // they are ruled out before its result is judged.
    if (in.Interrupted()) {
        error = name + "interrupted";
        return false;
    }
    if (!in.Error().empty()) {
        error = in.Error();
        return false;
    }
    const std::string notComplete = name + "not a complete network document: ";
    auto fault = [&in, &check]() {
        return in.Name() + ":" + std::to_string(check.FaultLine()) + ": " + check.Problem();
    };
    if (result < 0) {
        // A cut also marks the input as ended, so it must be asked for first, or the check's own
        // complaint would be reported as a document that ends too early.
        if (in.Cut()) {
            error = check.FaultLine() != 0 ? fault() : notComplete + check.Problem();
        } else if (in.Ended()) {
            error = notComplete + (!check.SawText() ? "it is empty"
                                   : !check.SawTag() ? "it holds no tag"
                                                     : "it ends at byte " + std::to_string(in.Position()) + " (line " +
                                                           std::to_string(in.Line()) +
                                                           ") before its outermost element is closed");
        } else {
            error = notComplete + check.LimitStop(in.Position(), in.Line());
        }
        return false;
    }
    // Only blanks may follow the outermost element; the first other
    // character is where the document went wrong.
    const std::uint64_t stop = static_cast<std::uint64_t>(result);
    // Taken before the loop, which moves the reader on; the message should name the line where
    // loading stopped, not that of the character found.
    const std::uint64_t line = in.Line();
    for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
        if (!IsBlank(static_cast<char>(c))) {
            std::uint64_t where = line;
            const std::string context = check.StopContext(stop, where);
            error = !context.empty() ? in.Name() + ":" + std::to_string(where) + ": " + context
                                     : notComplete + "loading stopped at byte " + std::to_string(stop) + " (line " +
                                           std::to_string(line) + ")";
            return false;
        }
    }
    // The loop may have fetched further pieces, so its end can again be an interruption or a read
    // error instead of the real end.
    if (in.Interrupted()) {
        error = name + "interrupted";
        return false;
    }
    if (!in.Error().empty()) {
        error = in.Error();
        return false;
    }
    // The cut can lie behind the closed outermost element. The loop then saw only blanks up to it,
    // but the document still fails.
    if (in.Cut()) {
        error = check.FaultLine() != 0 ? fault() : notComplete + check.Problem();
        return false;
    }
    std::string problem;
    std::uint64_t where = 0;
    if (!check.Compare(problem, where)) {
        error = in.Name() + ":" + std::to_string(where) + ": " + problem;
        return false;
    }
    return true;
}

bool Document::Save(Norvel::Paradigm& paradigm, int precision, std::ostream& out, std::string& error) {
    out.precision(precision);
    const bool saved = paradigm.SaveNNML(Norvel::IDX(Norvel::kTypeGeneral, 0), out);
    // Flushed before the test, so that a write failure still hidden in the stream's buffer shows
    // in its state. After a failure, part of the document may already have been written.
    out.flush();
    if (!saved || !out) {
        error = "the paradigm could not save the network";
        return false;
    }
    return true;
}

bool Document::Save(Norvel::Paradigm& paradigm, int precision, std::string& text, std::string& error) {
    std::ostringstream out;
    out.precision(precision);
    const bool saved = paradigm.SaveNNML(Norvel::IDX(Norvel::kTypeGeneral, 0), out);
    if (!saved || !out) {
        error = "the paradigm could not save the network";
        return false;
    }
    // Assigned only on success; a failed save leaves the caller's text as it was.
    text = out.str();
    return true;
}

}  // namespace NorvelHost
