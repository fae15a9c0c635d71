/*
 * Trains a network epoch by epoch, in slices if the caller wants. Step and Advance lead to Learn,
 * which carries the order, position and error sum of an unfinished epoch in members, and after the
 * last pattern to EndEpoch, which tests, keeps the best network, writes checkpoints and picks the
 * reason to stop. Once stop_ has left Running, no further pattern is learned. RestoreState belongs
 * before the first step, since it replaces the record of the best epoch.
 */
#include "Trainer.h"

#include <cmath>
#include <numeric>
#include <utility>

#include "AtomicFile.h"
#include "Document.h"
#include "Evaluation.h"
#include "TrainingState.h"

namespace NorvelHost {

namespace {

// splitmix64: a well-mixed stream of 64-bit numbers from any start.
std::uint64_t Mix(std::uint64_t& state) {
    // Sums and products wrap modulo 2^64. Changing a constant or shift changes the shuffled
    // orders, so a resumed run would no longer continue the earlier ones.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in [0, n), without the bias of a plain remainder.
std::uint64_t Below(std::uint64_t& state, std::uint64_t n) {
    // This is 2^64 mod n, computed in 64 bits; n must not be 0. Dropping the draws below it leaves
    // a multiple of n values, so each remainder is equally likely. For n = 10 it is 6, and draws 0
    // to 5 are repeated.
    const std::uint64_t threshold = (0 - n) % n;
    while (true) {
        const std::uint64_t x = Mix(state);
        if (x >= threshold) return x % n;
    }
}

}  // namespace

Trainer::Trainer(Norvel::Paradigm& paradigm, const NetworkDriver::Ends& ends, const PatternStore& patterns,
                 const PatternStore* test, Settings settings)
    : paradigm_(paradigm),
      driver_(paradigm),
      ends_(ends),
      patterns_(patterns),
      test_(test),
      settings_(std::move(settings)),
      epoch_(settings_.resumeAfter) {
    // A run resumed at or past its last epoch has nothing to do, so the first Step returns false.
    if (epoch_ >= settings_.epochs) stop_ = Stop::Epochs;
    // Patterns that stay in the caches need no fetching ahead.
    prefetch_ = patterns_.AllValues().size * sizeof(double) > kPrefetchAbove;
}

std::vector<std::size_t> Trainer::Order(std::size_t count, std::uint32_t seed, std::uint64_t epoch) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The seed fills the upper half and the epoch the lower, so seed 1 and epoch 2 start from
    // 0x100000002.
    std::uint64_t state = (static_cast<std::uint64_t>(seed) << 32) ^ epoch;
    Mix(state);
    // Fisher-Yates from the back: place i - 1 swaps with one of the places 0 to i - 1, itself
    // included, which makes all orders equally likely. Counts 0 and 1 draw nothing.
    for (std::size_t i = count; i > 1; --i) std::swap(order[i - 1], order[Below(state, i)]);
    return order;
}

bool Trainer::Fail(const std::string& message) {
    error_ = message;
    stop_ = Stop::Failed;
    return false;
}

bool Trainer::Learn(std::size_t count) {
    const std::size_t total = patterns_.Size();
    // Position 0 marks the start of an epoch. The order is made only then, since a later slice
    // must go on in the order it began with; epoch_ counts finished epochs, hence the + 1.
    if (position_ == 0) {
        sum_ = 0.0;
        shuffled_ = settings_.shuffle;
        if (shuffled_) order_ = Order(total, settings_.seed, epoch_ + 1);
    }
    const bool shuffle = shuffled_;
    // Kept in locals: the step below is a call that could, for all the
    // compiler knows, change the members, which it would read again for
    // every pattern.
    const double* const values = patterns_.AllValues().data;
    const std::size_t inputs = patterns_.InputWidth();
    const std::size_t targets = patterns_.TargetWidth();
    const std::size_t stride = inputs + targets;
    const std::size_t* const order = order_.data();
    const std::size_t begin = position_;
    // Compared by subtraction so that begin + count cannot overflow. With 100 patterns and 30
    // learned, a count of 50 ends at 80 and a count of 100 at 100.
    const std::size_t end = count < total - begin ? begin + count : total;
    const bool prefetch = prefetch_;
    const volatile std::sig_atomic_t* const stop = settings_.stop;
    const NetworkDriver::Ends& ends = ends_;
    double sum = sum_;
    for (std::size_t i = begin; i < end; ++i) {
        const std::size_t index = shuffle ? order[i] : i;
        const double* const p = values + index * stride;
        // Bounded by total, not end, so a slice's last pattern already fetches the first of the
        // next slice.
        if (prefetch && i + 1 < total) {
            NetworkDriver::Prefetch(Values(values + (shuffle ? order[i + 1] : i + 1) * stride, stride));
        }
        double patternError = 0.0;
        if (!driver_.TrainPattern(ends, Values(p, inputs), Values(p + inputs, targets), patternError)) {
            sum_ = sum;
            position_ = i;
            return Fail(settings_.patternsName + ":" + std::to_string(patterns_.Line(index)) + ": " + driver_.Error());
        }
        sum += patternError;
        // Looked at after the pattern is learned, so that pattern counts in the sum and position.
        // The epoch is not finished: no test or checkpoint follows.
        if (stop != nullptr && *stop != 0) {
            sum_ = sum;
            position_ = i + 1;
            stop_ = Stop::Interrupted;
            return false;
        }
    }
    sum_ = sum;
    position_ = end;
    return true;
}

bool Trainer::Test(double& sum) {
    // Passes forward change the activations, which a tract from a layer to
    // itself reads in the next step: they are put back as learning left them.
    if (!driver_.ReadActivations(activations_)) return Fail(driver_.Error());
    Evaluation evaluation(ends_.outputNodes.size());
    if (!evaluation.Measure(driver_, ends_, *test_, settings_.testName, error_)) return Fail(error_);
    if (!driver_.WriteActivations(activations_)) return Fail(driver_.Error());
    sum = evaluation.Result().sumSquaredError;
    return true;
}

bool Trainer::WriteCheckpoint() {
    // Saved straight into the file: no second copy of the network in memory.
    std::string error;
    AtomicFile file;
    // The order matters: Commit is reached only when the whole document was saved and the stream
    // has not failed.
    const bool written = file.Open(settings_.checkpoint, error) &&
                         Document::Save(paradigm_, settings_.precision, file.Stream(), error) && !file.Failed() &&
                         file.Commit(error);
    if (!written) {
        if (file.Failed()) error = file.Error();
        file.Abandon();
        return Fail("checkpoint after epoch " + std::to_string(epoch_) + ": " + error);
    }
    if (test_ == nullptr) return true;
    TrainingState state;
    state.epoch = epoch_;
    state.bestEpoch = bestEpoch_;
    state.bestTestError = bestTestError_;
    if (!state.Write(TrainingState::PathFor(settings_.checkpoint), settings_.keepBest ? &best_ : nullptr, error)) {
        return Fail("training state after epoch " + std::to_string(epoch_) + ": " + error);
    }
    return true;
}

bool Trainer::RestoreState(const std::string& path, bool& found) {
    TrainingState state;
    bool hasBest = false;
    std::string error;
    if (!state.Read(path, settings_.keepBest ? &best_ : nullptr, found, hasBest, error)) return Fail(error);
    if (!found) return true;
    if (state.epoch != settings_.resumeAfter) {
        return Fail("'" + path + "' is the training state after epoch " + std::to_string(state.epoch) +
                    ", not after epoch " + std::to_string(settings_.resumeAfter) +
                    " that --resume names (remove it to resume without the lowest test error so far)");
    }
    if (settings_.keepBest && state.bestEpoch != 0 && !hasBest) {
        return Fail("'" + path + "' holds no network of the best epoch: the run that wrote it had no --keep-best");
    }
    bestEpoch_ = state.bestEpoch;
    bestTestError_ = state.bestTestError;
    return true;
}

bool Trainer::Step(EpochResult& result) { return Advance(patterns_.Size(), result); }

bool Trainer::Advance(std::size_t patterns, EpochResult& result) {
    if (stop_ != Stop::Running) return false;
    result = EpochResult();
    if (!Learn(patterns)) return false;
    if (position_ < patterns_.Size()) return true;
    return EndEpoch(result);
}

void Trainer::ChangeSettings(Settings settings) {
    // The epoch in progress keeps the order it began with (shuffled_).
    settings.resumeAfter = settings_.resumeAfter;
    settings_ = std::move(settings);
    // In mid-epoch the new limit waits for EndEpoch. A stop already reached is not taken back.
    if (stop_ == Stop::Running && position_ == 0 && epoch_ >= settings_.epochs) stop_ = Stop::Epochs;
}

bool Trainer::EndEpoch(EpochResult& result) {
    const double sum = sum_;
    position_ = 0;
    sum_ = 0.0;
    result.epoch = ++epoch_;
    result.error = lastError_ = sum;
    // Comes before the test and the checkpoint, so that a ruined network neither becomes the best
    // nor replaces an earlier checkpoint.
    if (!std::isfinite(sum)) {
        // The advice names --eta only for a paradigm that has an "Eta".
        Norvel::ULong eta = 0;
        const bool hasEta = driver_.FindParameter(Norvel::kTypeGeneral, "Eta", eta);
        return Fail("epoch " + std::to_string(epoch_) + ": the summed squared error is not finite; a smaller " +
                    (hasEta ? "--eta" : "learning rate") + " may help");
    }
    if (test_ != nullptr) {
        if (!Test(result.testError)) return false;
        result.tested = true;
        // Without the check for 0, the initial bestTestError_ of 0.0 would pass for a record. An
        // equal error is no improvement and lets patience run on.
        if (bestEpoch_ == 0 || result.testError < bestTestError_) {
            result.best = true;
            bestEpoch_ = epoch_;
            bestTestError_ = result.testError;
            if (settings_.keepBest && !best_.Keep(paradigm_, settings_.precision, error_)) return Fail(error_);
        }
    }
    // Done after the best epoch is updated, so the training state includes this epoch. Numbers
    // count from the whole run's start: every 10, resumed after 25, writes after 30.
    if (settings_.checkpointEvery > 0 && epoch_ % settings_.checkpointEvery == 0) {
        if (!WriteCheckpoint()) return false;
        result.checkpointed = true;
    }
    if (settings_.hasGoal && sum <= settings_.goal) {
        stop_ = Stop::Goal;
    } else if (settings_.patience > 0 && result.tested && epoch_ - bestEpoch_ >= settings_.patience) {
        // With the best epoch 40 and a patience of 10, the run stops after epoch 50.
        stop_ = Stop::Patience;
    } else if (epoch_ >= settings_.epochs) {
        stop_ = Stop::Epochs;
    }
    // True even when a stop was just reached, so that the caller still gets this epoch's figures.
    return true;
}

bool Trainer::Result(std::string& document, std::string& error) {
    if (settings_.keepBest && bestEpoch_ != 0) return best_.Text(document, error);
    // After an interruption this includes the patterns learned in the unfinished epoch.
    return Document::Save(paradigm_, settings_.precision, document, error);
}

bool Trainer::Result(std::ostream& out, std::string& error) {
    if (settings_.keepBest && bestEpoch_ != 0) return best_.WriteTo(out, error);
    return Document::Save(paradigm_, settings_.precision, out, error);
}

}  // namespace NorvelHost
