#ifndef NORVEL_NNML_LISTTEXT_H
#define NORVEL_NNML_LISTTEXT_H

#include <cstddef>
#include <ostream>
#include <string>

#include "NnmlText.h"
#include "norvel/NorvelTypes.h"
#include "norvel/ParInfo.h"

namespace Norvel {
namespace Nnml {

// The text of list blocks, which hold nearly all of a document. When the
// stream writes numbers plainly (WritesPlainNumbers), the text is put
// together here with the same characters the stream's formatting would give,
// and written in large pieces: one stream operation per piece instead of
// several per row. Otherwise every piece goes to the stream as it comes.
class ListText {
public:
    explicit ListText(std::ostream& out)
        : out_(out), plain_(WritesPlainNumbers(out)), precision_(static_cast<int>(out.precision())) {
        if (plain_) buffer_.reserve(kPiece + kPiece / 8);
    }

    void Put(const char* text) {
        if (!plain_) {
            out_ << text;
            return;
        }
        buffer_ += text;
        Spill();
    }
    void Put(const std::string& text) {
        if (!plain_) {
            out_ << text;
            return;
        }
        buffer_ += text;
        Spill();
    }
    void Put(ULong number) {
        if (!plain_) {
            out_ << number;
            return;
        }
        AppendInteger(buffer_, number);
        Spill();
    }

    // A value as SaveValueNNML writes it; false, with nothing written, when
    // only the stream can write it (not plainly formatted, or a real that is
    // not finite).
    bool PutValue(const ParInfo& value) {
        if (!plain_) return false;
        const ULong type = value.GetType();
        if (type & ParInfo::kLong) {
            AppendInteger(buffer_, value.GetLong());
        } else if (type & ParInfo::kDiscrete) {
            if (!AppendReal(buffer_, value.GetDiscrete(), precision_)) return false;
        } else if (type & ParInfo::kContinuous) {
            if (!AppendReal(buffer_, value.GetContinuous(), precision_)) return false;
        } else if (type & ParInfo::kBoolean) {
            buffer_ += value.GetBoolean() ? "1" : "0";
        } else if (type & ParInfo::kString) {
            buffer_ += value.GetString();
        }
        Spill();
        return true;
    }

    // Writes what is held; before anything else writes to the stream.
    void Flush() {
        if (buffer_.empty()) return;
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

private:
    static constexpr std::size_t kPiece = 1 << 16;
    void Spill() {
        if (buffer_.size() >= kPiece) Flush();
    }

    std::ostream& out_;
    const bool plain_;
    const int precision_;
    std::string buffer_;
};

}  // namespace Nnml
}  // namespace Norvel

#endif
