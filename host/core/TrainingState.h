#ifndef NORVEL_HOST_TRAININGSTATE_H
#define NORVEL_HOST_TRAININGSTATE_H

#include <cstdint>
#include <string>

#include "KeptDocument.h"

namespace NorvelHost {

// What a checkpoint's document does not hold of a run with a test set: the
// lowest test error so far, its epoch (and so the epochs of patience used),
// and with --keep-best that epoch's network. Written beside the checkpoint
// as CHECKPOINT.state after each checkpoint, whole or not at all, so that a
// run resumed from the checkpoint stops and keeps as the uninterrupted run
// would. The file names the epoch it belongs to: a state left from another
// checkpoint is refused, never used.
//
// The file is text: a first line naming the format, "epoch N",
// "best-epoch N", "best-test-error X" (17 digits, exact), "best-network L",
// then the L bytes of the kept document (L is 0 when none is kept).
class TrainingState {
public:
    static std::string PathFor(const std::string& checkpoint) { return checkpoint + ".state"; }

    std::uint64_t epoch = 0;
    std::uint64_t bestEpoch = 0;  // 0: no epoch tested yet
    double bestTestError = 0.0;

    // Writes the state, and `best` when it holds a document, to `path`.
    bool Write(const std::string& path, KeptDocument* best, std::string& error) const;
    // Reads `path` into this and, when `best` is given and the file holds a
    // network, into `best`; `hasBest` says whether the file holds one.
    // `found` is false (and the result true) when there is no such file.
    bool Read(const std::string& path, KeptDocument* best, bool& found, bool& hasBest, std::string& error);
};

}  // namespace NorvelHost

#endif
