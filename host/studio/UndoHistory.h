#ifndef NORVEL_STUDIO_UNDOHISTORY_H
#define NORVEL_STUDIO_UNDOHISTORY_H

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "norvel/IDX.h"
#include "norvel/NorvelTypes.h"

namespace NorvelStudio {

// The steps that undo and redo go back and forth over, bounded by the bytes
// they hold together: past the bound the oldest steps are forgotten. A step
// is either a whole network (its 17-digit document and the custom names the
// document does not carry) or one value that changed.
class UndoHistory {
public:
    struct Step {
        std::string label;
        bool snapshot = false;
        // A snapshot.
        std::string document;
        std::vector<std::pair<Norvel::IDX, std::string>> names;
        // A value: parameter `number` of `object`, before and after.
        Norvel::IDX object;
        Norvel::ULong number = 0;
        nlohmann::json before;
        nlohmann::json after;

        std::size_t Bytes() const;
    };

    explicit UndoHistory(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // A new change: its step goes on the undo side and the redo side is
    // dropped. False when the step alone passes the bound: then nothing
    // before it can be undone either.
    bool Push(Step step);
    bool TakeUndo(Step& step);
    bool TakeRedo(Step& step);
    // The opposite step of one just undone or redone.
    void PutRedo(Step step);
    void PutUndo(Step step);
    void Clear();

    std::size_t UndoCount() const { return undo_.size(); }
    std::size_t RedoCount() const { return redo_.size(); }
    std::size_t Bytes() const { return bytes_; }
    std::size_t MaxBytes() const { return maxBytes_; }
    const std::string& UndoLabel() const;
    const std::string& RedoLabel() const;

private:
    void Trim();

    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
    std::deque<Step> undo_;
    std::deque<Step> redo_;
};

}  // namespace NorvelStudio

#endif
