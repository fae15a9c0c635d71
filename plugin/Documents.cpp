#include <cstdint>
#include <istream>
#include <ostream>

#include "RetrovaneParadigm.h"

namespace Norvel {

// Saving and loading go through the framework's writer and reader; while
// they run, the paradigm shows them what a network holds beyond what a host
// walks through:
//
// - The slots after the last layer. Slots emptied by "Delete Layer" keep
//   existing: "Resize Layer" fills one again, and a tract out of one keeps
//   its rows (its to-layer computes). Empty slots below a layer come back by
//   themselves, since a loaded layer goes into its own slot; the last slot,
//   when it is empty, is written as a layer of no nodes, so that a load
//   makes every slot. Networks whose last slot holds a layer give the same
//   document as before.
// - The shape of a layer's nodes. "Width" and "Height" written as parameters
//   change the fields alone, and a document cannot hold a node count apart
//   from them: loading builds width × height nodes. Where the fields no longer
//   give the node count, the document holds a shape that does (see
//   DocumentShape), so that the layer comes back with its nodes and tracts.
class RetrovaneParadigm::DocumentScope {
public:
    explicit DocumentScope(RetrovaneParadigm& p) noexcept : p_(p), was_(p.inDocument) { p.inDocument = true; }
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;
    ~DocumentScope() { p_.inDocument = was_; }

private:
    RetrovaneParadigm& p_;
    const bool was_;
};

bool RetrovaneParadigm::SaveNNML(IDX index, std::ostream& out) {
    DocumentScope scope(*this);
    return Paradigm::SaveNNML(index, out);
}

Long RetrovaneParadigm::LoadNNML(IDX target, std::istream& in) {
    DocumentScope scope(*this);
    return Paradigm::LoadNNML(target, in);
}

// The fields when they give the node count; otherwise the width kept when the
// nodes fill whole rows of it, else the height kept when they fill whole
// columns of it, else one row of all nodes.
void RetrovaneParadigm::DocumentShape(const NetLayer& layer, Long& width, Long& height) const noexcept {
    const auto n = static_cast<std::int64_t>(layer.activations.size());
    const std::int64_t w = layer.width;
    const std::int64_t h = layer.height;
    if (w >= 0 && h >= 0 && w * h == n) return;
    if (w >= 1 && n % w == 0) {
        height = static_cast<Long>(n / w);
    } else if (h >= 1 && n % h == 0) {
        width = static_cast<Long>(n / h);
    } else {
        width = static_cast<Long>(n);
        height = 1;
    }
}

}  // namespace Norvel
