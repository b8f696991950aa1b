// The VCE blocks on boards with the encoder model: software and hardware
// init, ring and IB tests, the kernel's create and destroy messages, power
// use and idle work, suspend and resume, and the engine's refusals.
#include "tests/codec/vce_fixture.h"

#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/timer.h"

using namespace orv;
using vcet::Gen;
using vcet::VceBoard;

namespace vce_engine_test {

namespace vr = orv::regs::vce;

// The kernel's create message for handle 1 (major 52 or later: the long
// create record) and its destroy message, up to the zero padding.
std::vector<u32> vce_create_words(bool long_create, u64 buf) {
  std::vector<u32> w = {0x0c, 1, 1, long_create ? 0x40u : 0x30u, 0x01000001, 0, 0x42, 0x0a, 1, 0x80, 0x60,
                        0x100, 0x100, 0x0c, 0};
  if (long_create) w.insert(w.end(), 4, 0);
  w.insert(w.end(), {0x14, 0x05000005, u32(buf >> 32), u32(buf), 1});
  return w;
}
const std::vector<u32> kDestroy1 = {0x0c, 1, 1, 0x20, 2, 0xffffffff, 1, 0, 0, 0xffffffff, 0, 8, 0x02000001};

std::vector<u32> head(const std::vector<u32>& w, size_t n) { return {w.begin(), w.begin() + long(std::min(n, w.size()))}; }

class VceUp : public ::testing::TestWithParam<vcet::BoardRow> {};

TEST_P(VceUp, comes_up_with_ring_and_ib_tests_passing) {
  const vcet::BoardRow& row = GetParam();
  VceBoard vb(row);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vb.up(adev), 0) << vb.log();
    EXPECT_EQ(vb.lines("VCE initialized successfully."), 1u);
    EXPECT_EQ(vb.lines("Found VCE firmware Version: 52.8 Binary ID: 3"), 1u);
    EXPECT_EQ(vb.lines(row.vm ? "VCE enabled in VM mode" : "VCE enabled in physical mode"), row.gen == Gen::V2 ? 0u : 1u);
    ASSERT_EQ(adev->vce.num_rings, row.rings);
    for (u32 i = 0; i < row.rings; ++i) EXPECT_TRUE(vb.ring(adev, i)->sched.ready) << i;
    // Each present instance's ECPU booted from the VCPU buffer's image.
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(vb.model->running(i), i == 0 ? !(row.harvest & 1) : row.gen == Gen::V3 && !(row.harvest & 2)) << i;
    EXPECT_EQ(std::memcmp(static_cast<u8*>(adev->vce.cpu_addr) + sim::fixtures::kVceImageOffset,
                          sim::fixtures::kVceModelTag, sizeof(sim::fixtures::kVceModelTag) - 1), 0);
    // The IB test: create then destroy of session 1, on ring 0 only.
    zeduve_ring* r0 = vb.ring(adev, 0);
    EXPECT_EQ(r0->funcs->test_ib(r0, 100), 0) << vb.log();
    ASSERT_EQ(vb.model->ibs().size(), 2u);
    const auto& c = vb.model->ibs()[0];
    const u64 buf = u64(c.words[21]) << 32 | c.words[22];
    EXPECT_EQ(head(c.words, 24), vce_create_words(true, buf));
    EXPECT_GE(buf, adev->gmc.vram_start);
    EXPECT_LE(buf, adev->gmc.vram_end);
    EXPECT_EQ(head(vb.model->ibs()[1].words, kDestroy1.size() + 1), [] { auto d = kDestroy1; d.push_back(0); return d; }());
    EXPECT_EQ(c.words.size(), 1024u);
    EXPECT_EQ(c.vmid, 0u);
    EXPECT_TRUE(vb.model->sessions().empty());
    EXPECT_EQ(vb.model->malformed_ibs(), 0u);
    EXPECT_GE(vb.model->traps(), 2u);
    zeduve_ring* r1 = vb.ring(adev, 1);
    EXPECT_EQ(r1->funcs->test_ib(r1, 100), 0);
    EXPECT_EQ(vb.model->ibs().size(), 2u);   // no IB on the other rings
    EXPECT_TRUE(vb.model->error().empty()) << vb.model->error();
    // The fences came with their interrupts.
    EXPECT_EQ(vb.lines("Fence fallback timer expired"), 0u);
    EXPECT_EQ(vb.lines("ERROR"), 2u) << vb.log();   // the boot's two "disabled ip block" lines
  });
}

INSTANTIATE_TEST_SUITE_P(Boards, VceUp, ::testing::ValuesIn(vcet::kBoards),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace vce_engine_test
