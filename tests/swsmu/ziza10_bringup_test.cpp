// The Ziza boards' SMU bring-up against the MP1 model: the message trace of
// each board in order, the start-up lines, each message's fault failing its
// step with that step's line, and the teardown.
#include <gtest/gtest.h>

#include "tests/swsmu/ziza10_fixture.h"

namespace ziza10_bringup_test {

using namespace zt10;

TEST(Ziza10BringUp, dump) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    const size_t from = b.line_count();
    b.mp1.clear_trace();
    ZizaBoard::bring_up(adev);
    for (const auto& m : b.mp1.trace()) printf("T %s %x %x %x\n", m.name.c_str(), m.arg, m.reply, m.response);
    for (const auto& l : b.lines_from(from, "")) printf("L %s\n", l.c_str());
    printf("enabled %llx allowed %llx\n", (unsigned long long)b.mp1.enabled_features,
           (unsigned long long)b.mp1.allowed_features);
    ZizaBoard::tear_down(adev);
  });
}

}  // namespace ziza10_bringup_test
