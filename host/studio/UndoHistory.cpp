/*
 * Keeps undo and redo as two deques whose backs are the next steps to take, with bytes_ as their
 * shared total. Steps enter through Push, PutRedo or PutUndo, each of which ends by trimming to
 * maxBytes_, and leave through TakeUndo or TakeRedo. A caller that takes a step puts its opposite
 * on the other side.
 */
#include "UndoHistory.h"

namespace NorvelStudio {

// The size is computed anew at each call, so a step must not change while it is held: what leaves
// bytes_ has to equal what was added.
std::size_t UndoHistory::Step::Bytes() const {
    std::size_t n = sizeof(Step) + label.size() + document.size();
    for (const auto& name : names) n += sizeof name + name.second.size();
    if (!snapshot) n += before.dump().size() + after.dump().size();
    return n;
}

bool UndoHistory::Push(Step step) {
    for (const Step& s : redo_) bytes_ -= s.Bytes();
    redo_.clear();
    const std::size_t n = step.Bytes();
    if (n > maxBytes_) {
        Clear();
        return false;
    }
    bytes_ += n;
    undo_.push_back(std::move(step));
    Trim();
    return true;
}

bool UndoHistory::TakeUndo(Step& step) {
    if (undo_.empty()) return false;
    step = std::move(undo_.back());
    undo_.pop_back();
    // Measured on `step`, since the element at the back has been moved from.
    bytes_ -= step.Bytes();
    return true;
}

bool UndoHistory::TakeRedo(Step& step) {
    if (redo_.empty()) return false;
    step = std::move(redo_.back());
    redo_.pop_back();
    bytes_ -= step.Bytes();
    return true;
}

void UndoHistory::PutRedo(Step step) {
    bytes_ += step.Bytes();
    redo_.push_back(std::move(step));
    Trim();
}

void UndoHistory::PutUndo(Step step) {
    bytes_ += step.Bytes();
    undo_.push_back(std::move(step));
    Trim();
}

void UndoHistory::Clear() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
}

void UndoHistory::Trim() {
    // The oldest undo steps go first, then the farthest redo steps.
    while (bytes_ > maxBytes_ && !undo_.empty()) {
        bytes_ -= undo_.front().Bytes();
        undo_.pop_front();
    }
    while (bytes_ > maxBytes_ && !redo_.empty()) {
        bytes_ -= redo_.front().Bytes();
        redo_.pop_front();
    }
}

const std::string& UndoHistory::UndoLabel() const {
    static const std::string none;
    return undo_.empty() ? none : undo_.back().label;
}

const std::string& UndoHistory::RedoLabel() const {
    static const std::string none;
    return redo_.empty() ? none : redo_.back().label;
}

}  // namespace NorvelStudio
