/*
 * Wraps the host's calls on a paradigm in short helpers for the tests. Objects are named by nested
 * indices, from the general object through layers down to nodes and connections. Editing helpers
 * first write a method's arguments into the catalogue entry, then set the active object, then
 * execute, since the method takes its input from both. Values travel in a ParInfo, and reading
 * something absent gives a marker value instead of a null pointer.
 */
#ifndef TESTS_TOPOVANE_MAPSUPPORT_H
#define TESTS_TOPOVANE_MAPSUPPORT_H

// Building and reading a Topovane network as a host does: through its
// methods and parameters, by their catalogue numbers.

#include <sstream>
#include <string>
#include <vector>

#include "TopovaneParadigm.h"

namespace topotest {

using Norvel::IDX;
using Norvel::Long;
using Norvel::ParInfo;
using Norvel::TopovaneParadigm;
using Norvel::ULong;
using P = TopovaneParadigm;

inline IDX General() { return IDX(Norvel::kTypeGeneral, 0); }
inline IDX Layer(ULong slot) { return IDX(Norvel::kTypeLayer, slot, General()); }
// The receiving layer comes first, as in Connection: Tract(1, 0) runs from layer 0 into layer 1.
inline IDX Tract(ULong to, ULong from) { return IDX(Norvel::kTypeTract, Layer(to), Layer(from)); }
inline IDX Node(ULong layer, ULong node) { return IDX(Norvel::kTypeNode, node, Layer(layer)); }
inline IDX Connection(ULong to, ULong toNode, ULong from, ULong fromNode) {
    IDX c(Norvel::kTypeConnection, Layer(to), toNode, Layer(from), fromNode);
    c.SetParentIndex(Tract(to, from));
    return c;
}

// The active object can name the slot wanted, as Layer(3) does for slot 3.
inline bool InsertLayer(P& p, Long width, Long height, IDX active = IDX()) {
    ParInfo* m = (*p.GetParameterInfo(Norvel::kTypeGeneral, 0))[P::kInsertLayer];
    m->GetArgument(0)->SetLong(width);
    m->GetArgument(1)->SetLong(height);
    p.SetActiveObject(active);
    return p.ExecuteMethod(P::kInsertLayer, General());
}

// The layer to resize is passed as the active object; only the new shape goes in as arguments.
inline bool ResizeLayer(P& p, ULong slot, Long width, Long height) {
    ParInfo* m = (*p.GetParameterInfo(Norvel::kTypeGeneral, 0))[P::kResizeLayer];
    m->GetArgument(0)->SetLong(width);
    m->GetArgument(1)->SetLong(height);
    p.SetActiveObject(Layer(slot));
    return p.ExecuteMethod(P::kResizeLayer, General());
}

// Runs a method on an active object; the active object afterwards.
inline IDX Method(P& p, ULong method, const IDX& active) {
    p.SetActiveObject(active);
    // The result is dropped here, so a caller learns of a refused tract edit or layer deletion
    // from the active object returned.
    p.ExecuteMethod(method, General());
    return p.GetActiveObject();
}

inline bool SetReal(P& p, ULong number, const IDX& object, double v) {
    ParInfo value;
    value.SetContinuous(v);
    return p.SetParameter(number, object, &value);
}
inline bool SetWhole(P& p, ULong number, const IDX& object, Long v) {
    ParInfo value;
    value.SetLong(v);
    return p.SetParameter(number, object, &value);
}
// -12345.0 marks a null result, so a test that reads a missing value fails on a comparison and
// does not crash.
inline double Real(P& p, ULong number, const IDX& object) {
    const ParInfo* v = p.GetParameter(number, object);
    return v == nullptr ? -12345.0 : v->GetContinuous();
}
inline Long Whole(P& p, ULong number, const IDX& object) {
    const ParInfo* v = p.GetParameter(number, object);
    return v == nullptr ? -12345 : v->GetLong();
}

// An input layer in slot 0 and a map in slot 1 with its codebook.
inline void BuildMap(P& p, Long inWidth, Long inHeight, Long mapWidth, Long mapHeight) {
    InsertLayer(p, inWidth, inHeight);
    InsertLayer(p, mapWidth, mapHeight);
    Method(p, P::kInsertTract, Tract(1, 0));
}

// Writes as many nodes as x has values and ignores refusals, so x should match the size of the
// layer.
inline void SetInput(P& p, const std::vector<double>& x, ULong slot = 0) {
    for (ULong j = 0; j < x.size(); ++j) SetReal(p, P::kAct, Node(slot, j), x[j]);
}

inline std::string Save(P& p) {
    std::ostringstream out;
    // 17 significant digits are enough to tell any two doubles apart, so equal documents mean
    // equal saved values.
    out.precision(17);
    p.SaveNNML(General(), out);
    return out.str();
}

}  // namespace topotest

#endif
