#ifndef NORVEL_PICTURES_NETWORKPICTURE_H
#define NORVEL_PICTURES_NETWORKPICTURE_H

#include <cstddef>
#include <string>

#include "NetworkDescription.h"

namespace NorvelPictures {

// A network's shape: its layers from the input at the left to the output at
// the right, each the grid of its nodes filled by activation or bias; tracts
// between neighbouring layers as arrows, skip and backward tracts as dashed
// arcs, a layer's tract to itself as a loop, each labelled with its size and
// weight range; for small layers every connection, its width and colour by
// its weight.
class NetworkPicture {
public:
    enum class Fill { Activation, Bias };
    struct Options {
        std::string title = "Network";
        Fill fill = Fill::Activation;
        std::string note;  // a line under the title, e.g. which pattern the activations are of
    };

    // Connections are drawn for a tract whose two layers have at most this
    // many nodes each.
    static constexpr std::size_t kConnectionsUpTo = 32;
    // A layer of more than kBlocksPerSide nodes along its longer side (a
    // one-row layer stands upright: its width) is drawn as averages of square
    // blocks of nodes, at most kBlocksPerSide of them along that side, so that
    // no node is drawn too small to see.
    static constexpr std::size_t kBlocksPerSide = 64;

    static std::string Draw(const NetworkDescription& network, const Options& options);
};

}  // namespace NorvelPictures

#endif
