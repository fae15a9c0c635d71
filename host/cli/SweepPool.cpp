/*
 * Carries out numbered runs and gathers their results in run order, on forked workers or, with one
 * job or no fork, in this process. Each worker has two pipes: the parent writes a run number of 8
 * bytes down one, and the worker answers on the other with a size of 8 bytes and the encoded
 * result. The parent polls the busy workers and hands the next number to whichever has answered,
 * so slow and fast runs balance out. Closing a worker's number pipe is what tells it to finish.
 */
#include "SweepPool.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#if !defined(_WIN32)
#  include <poll.h>
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace NorvelHost {

namespace {

// Numbers go out as their bytes in memory. That suits a pipe between forks of one program, which
// share sizes and byte order, but not a file to be kept.
void PutWhole(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void PutReal(std::string& out, double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
// Length first, so text may hold any byte, including zeros.
void PutText(std::string& out, const std::string& s) {
    PutWhole(out, s.size());
    out += s;
}
void PutReals(std::string& out, const std::vector<double>& v) {
    PutWhole(out, v.size());
    out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(double));
}

// Takes values back in the order they were put. A failed read returns false without moving on. It
// refers to the bytes and does not copy them, so they must outlive it.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool Whole(std::uint64_t& v) { return Raw(&v, sizeof v); }
    bool Real(double& v) { return Raw(&v, sizeof v); }
    bool Text(std::string& s) {
        std::uint64_t n = 0;
        // Compared with what is left, since adding a huge n to the position could wrap around and
        // pass.
        if (!Whole(n) || n > bytes_.size() - at_) return false;
        s.assign(bytes_, at_, n);
        at_ += n;
        return true;
    }
    bool Reals(std::vector<double>& v) {
        std::uint64_t n = 0;
        // Divides rather than multiplies, for the same reason: with 20 bytes left, at most 2
        // doubles are accepted, and a wrong count is refused before memory is taken for it.
        if (!Whole(n) || n > (bytes_.size() - at_) / sizeof(double)) return false;
        v.resize(n);
        return n == 0 || Raw(v.data(), n * sizeof(double));
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    bool Raw(void* p, std::size_t n) {
        if (n > bytes_.size() - at_) return false;
        std::memcpy(p, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    const std::string& bytes_;
    std::size_t at_ = 0;
};

#if !defined(_WIN32)
// A pipe may take only part of the data in one write, so this goes on from where the last write
// stopped.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// False at the end of the stream or on a failure; a signal ends the wait
// only where `stop` is set.
bool ReadAll(int fd, char* data, std::size_t size, const volatile std::sig_atomic_t* stop) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR && !(stop != nullptr && *stop != 0)) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// While busy is set, run is the index in results that the worker's next answer belongs to.
struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // parent writes run numbers
    int results = -1;  // parent reads results
    std::size_t run = 0;
    bool busy = false;
};

// A worker's life: run numbers in, results out, until its input ends.
[[noreturn]] void Serve(int tasks, int results, const SweepPool::Work& work) {
    // A signal ends a worker at once; the sweep reports it.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    std::uint64_t run = 0;
    while (ReadAll(tasks, reinterpret_cast<char*>(&run), sizeof run, nullptr)) {
        SweepRun::Result result;
        work(static_cast<std::size_t>(run), result);
        const std::string bytes = SweepPool::Encode(result);
        const std::uint64_t size = bytes.size();
        if (!WriteAll(results, reinterpret_cast<const char*>(&size), sizeof size) ||
            !WriteAll(results, bytes.data(), bytes.size())) {
            // _exit, here and below, skips the exit handlers and the flushing of stdio buffers
            // copied from the parent, whose pending output could otherwise appear twice.
            _exit(1);
        }
    }
    _exit(0);
}

// Closing the pipes is enough for an idle worker, whose read then ends. One in the middle of a run
// would finish it first, so kill sends SIGTERM too. The workers are waited for in a second loop,
// so that they wind down together and not one after another.
void EndWorkers(std::vector<Worker>& workers, bool kill) {
    for (Worker& w : workers) {
        if (w.tasks >= 0) close(w.tasks);
        if (w.results >= 0) close(w.results);
        w.tasks = w.results = -1;
        if (w.pid > 0 && kill) ::kill(w.pid, SIGTERM);
    }
    for (Worker& w : workers) {
        if (w.pid <= 0) continue;
        int status = 0;
        // A signal can interrupt the wait; without another try the worker would be left unreaped.
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        w.pid = -1;
    }
}
#endif

}  // namespace

// The order of the fields is the whole format: a field added here must be added to Decode at the
// same place.
std::string SweepPool::Encode(const SweepRun::Result& r) {
    std::string out;
    PutWhole(out, r.ok ? 1 : 0);
    PutText(out, r.failure);
    PutText(out, r.stopped);
    PutWhole(out, r.epochs);
    PutReal(out, r.finalError);
    PutWhole(out, r.tested ? 1 : 0);
    PutReal(out, r.finalTestError);
    PutReal(out, r.bestTestError);
    PutWhole(out, r.bestEpoch);
    PutReal(out, r.seconds);
    PutText(out, r.document);
    PutReals(out, r.errors);
    PutReals(out, r.testErrors);
    return out;
}

// Reads stop at the first that fails, and bytes left over count as a failure. ok and tested are
// set last, so a broken message cannot mark a result as successful.
bool SweepPool::Decode(const std::string& bytes, SweepRun::Result& r) {
    Reader in(bytes);
    std::uint64_t ok = 0, tested = 0;
    return in.Whole(ok) && in.Text(r.failure) && in.Text(r.stopped) && in.Whole(r.epochs) && in.Real(r.finalError) &&
           in.Whole(tested) && in.Real(r.finalTestError) && in.Real(r.bestTestError) && in.Whole(r.bestEpoch) &&
           in.Real(r.seconds) && in.Text(r.document) && in.Reals(r.errors) && in.Reals(r.testErrors) &&
           in.AtEnd() && (r.ok = ok != 0, r.tested = tested != 0, true);
}

bool SweepPool::Run(std::size_t count, std::size_t jobs, const Work& work, const volatile std::sig_atomic_t* stop,
                    std::vector<SweepRun::Result>& results, std::string& error) {
    // Sized in advance, so that a result goes to its run's index whatever order the workers finish
    // in.
    results.assign(count, SweepRun::Result());
    auto stopped = [stop] { return stop != nullptr && *stop != 0; };
#if !defined(_WIN32)
    if (jobs > count) jobs = count;
    // A single run also goes to the loop at the end, since the jobs have just been cut to the
    // count.
    if (jobs > 1) {
        std::vector<Worker> workers(jobs);
        for (std::size_t k = 0; k < jobs; ++k) {
            int down[2], up[2];
            if (pipe(down) != 0 || pipe(up) != 0) {
                error = std::string("cannot make a pipe: ") + std::strerror(errno);
                EndWorkers(workers, true);
                return false;
            }
            const pid_t pid = fork();
            if (pid == 0) {
                close(down[1]);
                close(up[0]);
                // The fork copied the parent's ends of the earlier workers' pipes. Held open here,
                // they would keep those workers from seeing the end of their input, and the parent
                // would wait for them forever.
                for (std::size_t j = 0; j < k; ++j) {
                    close(workers[j].tasks);
                    close(workers[j].results);
                }
                Serve(down[0], up[1], work);
            }
            // The parent must not keep the worker's ends: with up[1] open here, a dead worker
            // would never show as the end of its stream.
            close(down[0]);
            close(up[1]);
            // Stored before the fork is checked, so that EndWorkers closes them if it failed.
            workers[k].tasks = down[1];
            workers[k].results = up[0];
            if (pid < 0) {
                error = std::string("cannot start a worker process: ") + std::strerror(errno);
                EndWorkers(workers, true);
                return false;
            }
            workers[k].pid = pid;
        }
        std::size_t next = 0, done = 0;
        // With no runs left the worker just stays idle, which is no failure. For 3 runs on 2
        // workers, runs 0 and 1 go out first, the worker that answers first gets run 2, and the
        // other is left idle.
        auto hand = [&](Worker& w) {
            if (next >= count) return true;
            const std::uint64_t run = next;
            w.run = next++;
            w.busy = true;
            return WriteAll(w.tasks, reinterpret_cast<const char*>(&run), sizeof run);
        };
        bool ok = true;
        for (Worker& w : workers) ok = ok && hand(w);
        std::vector<pollfd> polls(jobs);
        while (ok && done < count) {
            // poll ignores a negative descriptor, so idle workers are passed over while each entry
            // keeps its worker's index.
            for (std::size_t k = 0; k < jobs; ++k) polls[k] = {workers[k].busy ? workers[k].results : -1, POLLIN, 0};
            if (poll(polls.data(), polls.size(), -1) < 0) {
                if (errno == EINTR && !stopped()) continue;
                ok = false;
                break;
            }
            for (std::size_t k = 0; ok && k < jobs; ++k) {
                // A worker that died sets a hang-up here; the read below then meets the end of the
                // stream, and the sweep fails naming its run.
                if (polls[k].revents == 0) continue;
                Worker& w = workers[k];
                std::uint64_t size = 0;
                std::string bytes;
                // The size is limited to below 2^40 bytes before it is used to allocate.
                ok = ReadAll(w.results, reinterpret_cast<char*>(&size), sizeof size, stop) && size < (std::uint64_t(1) << 40);
                if (ok) {
                    bytes.resize(size);
                    ok = ReadAll(w.results, &bytes[0], size, stop) && Decode(bytes, results[w.run]);
                }
                if (!ok) {
                    error = stopped() ? "interrupted" : "a worker process ended during run " + std::to_string(w.run + 1);
                    break;
                }
                w.busy = false;
                ++done;
                ok = hand(w);
            }
            // A signal that arrives outside poll and read interrupts neither, so the flag is
            // looked at after each round too.
            if (stopped()) {
                ok = false;
                error = "interrupted";
            }
        }
        // After success the workers are idle and end by themselves once their pipes close;
        // otherwise they are killed.
        EndWorkers(workers, !ok);
        return ok;
    }
#else
    (void)jobs;  // no fork(): one run after another
#endif
    for (std::size_t i = 0; i < count; ++i) {
        // The flag is looked at between runs here; during a run, stopping is up to work itself.
        if (stopped()) {
            error = "interrupted";
            return false;
        }
        work(i, results[i]);
    }
    return true;
}

}  // namespace NorvelHost
