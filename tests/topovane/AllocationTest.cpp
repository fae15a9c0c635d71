// What a host does for every pattern allocates nothing; and an edit that
// cannot obtain its memory is refused with the network as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationHooks.h"
#include "MapSupport.h"

namespace topotest {
namespace {

TEST(TopovaneAllocation, TheStepAllocatesNothing) {
    for (Long topology : {0, 1}) {
        P p;
        BuildMap(p, 8, 8, 10, 10);
        SetWhole(p, P::kTopology, General(), topology);
        SetWhole(p, P::kSteps, General(), 50);
        Norvel::PatternSet pattern(8, std::vector<double>(8, 0.25));
        IDX input = Layer(0);
        const IDX general = General();
        alloc::Count count;
        for (int k = 0; k < 100; ++k) {
            pattern[k % 8][k % 7] = 0.01 * k;
            p.SetPattern(input, pattern);
            p.ExecuteMethod(P::kUpsweep, general);
            p.GetParameter(P::kTSE, general);
            p.ExecuteMethod(P::kDownsweep, general);
            p.ExecuteMethod(P::kSweep, general);
        }
        EXPECT_EQ(count.Allocations(), 0u) << "topology " << topology;
    }
}

// Every allocation of each edit made to fail in turn: the edit is refused
// and the network saves as before, or it succeeds. Only the paradigm's own
// call runs while allocations fail (the indices are made before).
TEST(TopovaneAllocation, AnEditWithoutItsMemoryChangesNothing) {
    struct Edit {
        const char* name;
        ULong method;
        IDX active;
        Long width, height;
    };
    const Edit edits[] = {
        {"Insert Layer", P::kInsertLayer, IDX(), 4, 3},
        {"Insert Layer past the slots", P::kInsertLayer, Layer(9), 2, 2},
        {"Insert Tract", P::kInsertTract, Tract(2, 0), 0, 0},
        {"Resize the map", P::kResizeLayer, Layer(1), 5, 4},
        {"Resize the input", P::kResizeLayer, Layer(0), 7, 1},
    };
    const IDX general = General();
    for (const Edit& e : edits) {
        for (std::size_t n = 0;; ++n) {
            P p;
            p.SetSeed(4);
            BuildMap(p, 3, 1, 3, 2);
            InsertLayer(p, 2, 2);
            const std::string before = Save(p);
            ParInfo* m = (*p.GetParameterInfo(Norvel::kTypeGeneral, 0))[e.method];
            if (e.method != P::kInsertTract) {
                m->GetArgument(0)->SetLong(e.width);
                m->GetArgument(1)->SetLong(e.height);
            }
            p.SetActiveObject(e.active);
            bool refused = false;
            {
                alloc::FailFrom fail(n);
                p.ExecuteMethod(e.method, general);
                refused = fail.Refused();
            }
            if (!refused) break;  // the edit needs fewer than n + 1 allocations
            EXPECT_EQ(Save(p), before) << e.name << ", allocation " << n << " failing";
        }
    }
}

}  // namespace
}  // namespace topotest
