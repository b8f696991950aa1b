// A program's graphics work on a virtual function, as the OS starts the
// driver on it: every context control on the graphics ring carries the
// constant engine's metadata record ahead of it; a preemptible IB also the
// draw engine's (its length by generation), a plain one none; both kinds of
// work complete.  (The model's command processor runs the records' writes
// but keeps no save area of its own: the test reads the packets it ran.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring_types.h"
#include "include/drm/drm_device.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/program_submission.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "sim/gpu/engines/gc_v8_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/sriov_vf_board.h"
#include "sim/machine.h"

namespace vf_preemption_test {

namespace fx = sim::fixtures;
using Gen = sim::SriovHostModel::Gen;

constexpr uint32_t kEntryAreaKb = 16 * 1024;
constexpr uint32_t kEntryAreaBytes = 256 * 1024;

struct VfChip {
  const char* boot;
  Gen gen;
  // The WRITE_DATA payload (the dwords after the header) of the constant-
  // and draw-engine records: GFX8 without chained IBs 7 and 20, GFX10 13
  // and 30.
  uint32_t ce_payload, de_payload;
};

const VfChip kChips[] = {
    {"VIVUR_6920_dc_HDMI", Gen::Vi, 7, 20},
    {"ZIZA10_7310_dc_HDMI", Gen::Nv, 13, 30},
};

std::string param_name(const ::testing::TestParamInfo<VfChip>& i) { return i.param.boot; }

class VfPreemption : public ::testing::TestWithParam<VfChip> {};

TEST_P(VfPreemption, preemptible_work_carries_the_draw_engine_record_and_completes) {
  const VfChip& chip = GetParam();
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(chip.boot, &b));
  std::unique_ptr<sim::SriovVfBoard> vf;
  fx::SubmissionOutcome plain, preempt;
  // The graphics engine's WRITE_DATA packets on its ring (not in an IB) of
  // the two records' lengths, per submission.
  struct Seen {
    int ce = 0, de = 0;
  } seen_plain, seen_preempt;
  fx::BootOptions o;
  o.frame_rate = false;
  o.submit = false;
  o.configure = [&](sim::GpuConfig& g) {
    fx::SyntheticBios sb;
    sb.chip = b.chip;
    sb.device = b.device;
    sb.vf_area_start_kb = kEntryAreaKb;
    sb.vf_area_kb = kEntryAreaBytes / 1024;
    g.vbios = fx::synthetic_vbios(sb);
    g.posted = 1;
  };
  o.before_boot = [&](sim::Gpu& g) {
    vf = std::make_unique<sim::SriovVfBoard>(g, chip.gen, g.profile().base(orv::NBIO_HWIP, 0, 2));
    vf->write_pf2vf(uint64_t{kEntryAreaKb} * 1024, sim::SriovVfBoard::Pf2vf{});
    vf->write_pf2vf(0, sim::SriovVfBoard::Pf2vf{});
  };
  o.after_boot = [&](sim::Machine& m, sim::Gpu& g, fx::BootOutcome&) {
    sim::CpEngine* e = chip.gen == Gen::Vi ? g.gc_v8()->gfx_engine() : g.gc10()->queue(0, 0, 0);
    ASSERT_NE(e, nullptr);
    auto run = [&](uint32_t ib_flags, Seen* seen) {
      e->clear_packets();
      fx::SubmissionOptions s;
      s.chip = g.profile().chip;
      s.ib_flags = ib_flags;
      const fx::SubmissionOutcome r = fx::program_submission(m, s);
      for (const sim::CpEngine::Packet& p : e->packets()) {
        if (p.in_ib || p.opcode != orv::PACKET3_WRITE_DATA) continue;
        seen->ce += p.payload == chip.ce_payload;
        seen->de += p.payload == chip.de_payload;
      }
      EXPECT_EQ(e->error(), "");
      return r;
    };
    plain = run(0, &seen_plain);
    preempt = run(orv::ZEDUVE_IB_FLAG_PREEMPT, &seen_preempt);
  };
  const fx::BootOutcome out = fx::boot_board(b, o);
  ASSERT_TRUE(out.started) << out.board;
  EXPECT_TRUE(plain.completed) << plain.why;
  EXPECT_TRUE(preempt.completed) << preempt.why;
  EXPECT_GE(seen_plain.ce, 1);
  EXPECT_EQ(seen_plain.de, 0);
  EXPECT_GE(seen_preempt.ce, 1);
  EXPECT_EQ(seen_preempt.de, 1);
  EXPECT_EQ(out.errors, std::vector<std::string>{}) << out.board;
}

INSTANTIATE_TEST_SUITE_P(GraphicsVfs, VfPreemption, ::testing::ValuesIn(kChips), param_name);

}  // namespace vf_preemption_test
