/*
 * Joins CSV reading to a preparation: Begin reads the header and binds its columns, then each Next
 * applies that binding to one record, so Begin must succeed before Next is called.
 */
#include "PreparedRows.h"

namespace NorvelHost {

bool PreparedRows::Begin(std::istream& in, const std::string& name, const Preparation& preparation,
                         bool targetRequired, std::string& error) {
    preparation_ = &preparation;
    if (!reader_.Begin(in, name, error)) return false;
    if (!preparation.Bind(reader_.Header(), targetRequired, binding_, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

bool PreparedRows::Next(std::vector<double>& inputs, std::vector<double>& targets, std::uint64_t& line,
                        std::string& error) {
    // Without a Begin this returns false and leaves error as it was.
    if (preparation_ == nullptr || !reader_.Next(fields_, error)) return false;
    line = reader_.Line();
    return preparation_->Apply(binding_, fields_, reader_, inputs, targets, error);
}

}  // namespace NorvelHost
