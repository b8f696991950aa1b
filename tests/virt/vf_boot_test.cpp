// A Zeda 20 virtual function brought up from power-on: the virtualisation
// identifier says "virtual function" from the start, the video BIOS keeps
// the exchange area in VRAM, and the host answers through the mailbox and
// has written its PF2VF message with 600 retired pages before the guest
// starts.  The normal probe detects the function, asks the host for full
// access, applies the virtual-function settings, exchanges data, reserves
// the retired pages and gives access back at the end of device init.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "include/drm/drm_device.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/sriov_vf_board.h"
#include "tests/allowed_error_lines.h"
#include "tests/rings/ring_fixture.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace vf_boot_test {

using namespace orv;
using Pf2vf = sim::SriovVfBoard::Pf2vf;

constexpr u32 kVfAreaKb = 16 * 1024;   // the exchange area at VRAM 16 MB, in the CPU's window
constexpr u64 kVfArea = u64{kVfAreaKb} * 1024;
constexpr u32 kVfAreaBytes = 256 * 1024;

std::string vf_vbios() {
  sim::fixtures::SyntheticBios sb;
  sb.chip = CHIP_ZEDA20;
  sb.device = 0x66A0;
  sb.vf_area_start_kb = kVfAreaKb;
  sb.vf_area_kb = kVfAreaBytes / 1024;
  return sim::fixtures::synthetic_vbios(sb);
}

u32 vf_le32(const std::vector<u8>& m, u32 at) {
  return u32{m[at]} | u32{m[at + 1]} << 8 | u32{m[at + 2]} << 16 | u32{m[at + 3]} << 24;
}

}  // namespace vf_boot_test

using namespace vf_boot_test;

TEST(VfBoot, virtual_function_comes_up_from_power_on_through_the_host) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0, .vbios = vf_vbios()}};
  sim::SriovVfBoard vf(*b.gpu, sim::SriovHostModel::Gen::Ai, b.gpu->profile().base(NBIO_HWIP, 0, 2));
  vf.host().checksum_key = 0x2468ACE1;
  Pf2vf m;
  m.feature_flags = 0x10;
  m.interval_ms = 500;
  m.uniq_id = 0xC0FFEE0012345678ull;
  const u64 first = (2ull << 30) / 4096;   // pages in the upper half of VRAM
  for (u64 i = 0; i < 600; i++) m.retired_pages.push_back(first + i);
  m.retired_pages[7] = first + 2;   // listed twice: kept once
  vf.write_pf2vf(kVfArea, m);
  // The same message in the video BIOS copy, where the guest looks before
  // its memory manager runs (without the pages: that copy has no block).
  Pf2vf early = m;
  early.retired_pages.clear();
  vf.write_pf2vf(0, early);

  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    // Detection and the mailbox.
    EXPECT_TRUE(zeduve_sriov_vf(a));
    const zeduve_mailbox* mb = zeduve_mailbox_find(a);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->ops, &xgpu_ai_virt_ops);
    EXPECT_EQ(mb->checksum_key, 0x2468ACE1u);
    // The common block gave both mailbox sources their hooks (early init),
    // registered them (software init) and took them (late init).
    zeduve_mailbox* box = zeduve_mailbox_find(a);
    EXPECT_NE(box->rcv_irq.funcs, nullptr);
    EXPECT_NE(box->ack_irq.funcs, nullptr);
    EXPECT_TRUE(zeduve_irq_enabled(a, &box->rcv_irq, 0));
    EXPECT_TRUE(zeduve_irq_enabled(a, &box->ack_irq, 0));
    EXPECT_NE(box->flr_work.func, nullptr);
    // Full access for init, given back at its end.
    std::vector<u32> sent;
    for (const auto& msg : vf.host().messages()) sent.push_back(msg.words[0]);
    EXPECT_EQ(sent, (std::vector<u32>{IDH_REQ_GPU_INIT_ACCESS, IDH_REL_GPU_INIT_ACCESS}));
    EXPECT_TRUE(zeduve_sriov_runtime(a));
    // The virtual-function settings of the common block.
    EXPECT_TRUE(a->enable_virtual_display);
    EXPECT_EQ(a->ddev.driver_features & DRIVER_ATOMIC, 0u);
    EXPECT_EQ(a->cg_flags, 0u);
    EXPECT_EQ(a->pg_flags, 0u);
    // The exchange area from the video BIOS, the host's message taken.
    EXPECT_EQ(a->mman.fw_vram_usage_start_offset, kVfArea);
    EXPECT_EQ(a->mman.fw_vram_usage_size, kVfAreaBytes);
    EXPECT_EQ(a->virt.gim_feature, 0x10u);
    EXPECT_EQ(zeduve_virt_vf_mode(a), 1);
    EXPECT_EQ(a->virt.uniq_id, 0xC0FFEE0012345678ull);
    EXPECT_EQ(a->virt.vf2pf_update_interval_ms, 500u);
    const std::vector<u8> vf2pf = vf.read_vf2pf(kVfArea);
    EXPECT_EQ(vf_le32(vf2pf, 0), 1024u);
    EXPECT_EQ(vf_le32(vf2pf, 4), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&vf2pf[20])), "N/A");
    EXPECT_EQ(vf_le32(vf2pf, 148), u32(a->gmc.reported_vram_size >> 20));
    // The retired pages: the first 512 distinct ones reserved at their place.
    const zeduve_virt_ras_err_handler_data* d = a->virt.virt_eh_data;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, 512u);
    EXPECT_EQ(d->last_reserved, 512u);
    for (u32 i = 0; i < d->count; i++) {
      const u64 want = i < 7 ? first + i : first + i + 1;
      ASSERT_EQ(d->bps[i], want) << i;
      ASSERT_NE(d->bps_bo[i], nullptr) << i;
      EXPECT_EQ(d->bps_bo[i]->tbo.resource->start, want) << i;
    }
    EXPECT_EQ(b.lines_with("retired pages"),
              std::vector<std::string>{"zeduve: host lists 87 more retired pages than the 512 kept; they are not reserved"});
    // Device init went through; nothing but the allowed lines at error level.
    EXPECT_EQ(b.lines_with("[drm] Initialized zeduve").size(), 1u) << b.machine->board();
    for (const std::string& l : b.lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
    EXPECT_TRUE(b.lines_with("Fatal error").empty());

    // The exchange goes on: the host's next message is read after the interval.
    m.feature_flags = 0;
    vf.write_pf2vf(kVfArea, m);
    msleep(700);
    EXPECT_EQ(zeduve_virt_vf_mode(a), 2);
  });
}

// A recovery of the virtual function goes through the host: it asks the
// host to reset the GPU, then re-initialises the common, memory-controller,
// security-processor and interrupt blocks first, in list order, and every
// other block afterwards in the late order (SMC first, then display,
// graphics, copy engines, codecs).
TEST(VfBoot, a_recovery_reinitialises_the_early_blocks_first_then_the_late_ones) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0, .vbios = vf_vbios()}};
  sim::SriovVfBoard vf(*b.gpu, sim::SriovHostModel::Gen::Ai, b.gpu->profile().base(NBIO_HWIP, 0, 2));
  vf.write_pf2vf(kVfArea, Pf2vf{});
  vf.write_pf2vf(0, Pf2vf{});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const size_t from = b.machine->board_lines().size();
    EXPECT_EQ(zeduve_device_gpu_recover(a, nullptr), 0) << b.machine->board();
    std::vector<std::string> early, late;
    const auto lines = b.machine->board_lines();
    for (size_t i = from; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (l.find("RE-INIT-early: ") != std::string::npos) early.push_back(l.substr(l.find("RE-INIT-early: ") + 15));
      if (l.find("RE-INIT-late: ") != std::string::npos) late.push_back(l.substr(l.find("RE-INIT-late: ") + 14));
    }
    std::vector<std::string> want_early, want_late;
    for (dov_ip_block_type t : {DOV_IP_BLOCK_TYPE_SMC, DOV_IP_BLOCK_TYPE_DCE, DOV_IP_BLOCK_TYPE_GFX,
                                DOV_IP_BLOCK_TYPE_SDMA, DOV_IP_BLOCK_TYPE_UVD, DOV_IP_BLOCK_TYPE_VCE,
                                DOV_IP_BLOCK_TYPE_VCN})
      for (int i = 0; i < a->num_ip_blocks; ++i)
        if (a->ip_blocks[i].status.valid && a->ip_blocks[i].version->type == t)
          want_late.push_back(std::string(a->ip_blocks[i].version->funcs->name) + " succeeded");
    for (int i = 0; i < a->num_ip_blocks; ++i) {
      const dov_ip_block_type t = a->ip_blocks[i].version->type;
      if (a->ip_blocks[i].status.valid && (t == DOV_IP_BLOCK_TYPE_COMMON || t == DOV_IP_BLOCK_TYPE_GMC ||
                                           t == DOV_IP_BLOCK_TYPE_PSP || t == DOV_IP_BLOCK_TYPE_IH))
        want_early.push_back(std::string(a->ip_blocks[i].version->funcs->name) + " succeeded");
    }
    ASSERT_EQ(want_early.size(), 4u);
    EXPECT_GE(want_late.size(), 3u);
    EXPECT_EQ(early, want_early) << b.machine->board();
    EXPECT_EQ(late, want_late) << b.machine->board();
  });
}

// The settings a virtual function takes differently from bare metal: a
// single "lockup_timeout" value sets the compute time-out too (bare metal
// keeps compute at its default, LockupTimeout.one_value), and of the power
// feature mask only bit 0x8000 is cleared (0x4000 as well only on
// ROROZE_ZARUZOR, not this chip).
TEST(VfBoot, virtual_function_settings_one_lockup_value_for_every_kind_and_the_feature_mask) {
  const char* saved_lockup = orv::zeduve_lockup_timeout;
  const u32 saved_mask = orv::zeduve_pp_feature_mask;
  orv::zeduve_lockup_timeout = "500";
  orv::zeduve_pp_feature_mask = 0xffffffffu;
  zt::Board b{zt::BoardConfig{.device = 0x66A0, .vbios = vf_vbios()}};
  sim::SriovVfBoard vf(*b.gpu, sim::SriovHostModel::Gen::Ai, b.gpu->profile().base(NBIO_HWIP, 0, 2));
  vf.write_pf2vf(kVfArea, Pf2vf{});
  vf.write_pf2vf(0, Pf2vf{});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    EXPECT_TRUE(zeduve_sriov_vf(a));
    EXPECT_FALSE(zeduve_passthrough(a));
    EXPECT_EQ(a->gfx_timeout, 50);
    EXPECT_EQ(a->compute_timeout, 50);
    EXPECT_EQ(a->sdma_timeout, 50);
    EXPECT_EQ(a->video_timeout, 50);
    EXPECT_EQ(a->pm.pp_feature, 0xffff7fffu);
  });
  orv::zeduve_lockup_timeout = saved_lockup;
  orv::zeduve_pp_feature_mask = saved_mask;
}

// A reset the host starts (FLR notification): the guest answers "ready to
// reset", waits for the host's completion, and then recovers by itself
// only when no ring holds a pending job (with a job pending, the job's own
// time-out leads to the recovery instead).
TEST(VfBoot, a_host_reset_recovers_the_guest_only_when_no_job_is_pending) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0, .vbios = vf_vbios()}};
  sim::SriovVfBoard vf(*b.gpu, sim::SriovHostModel::Gen::Ai, b.gpu->profile().base(NBIO_HWIP, 0, 2));
  vf.write_pf2vf(kVfArea, Pf2vf{});
  vf.write_pf2vf(0, Pf2vf{});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_TRUE(zeduve_sriov_runtime(a));
    zeduve_mailbox* box = zeduve_mailbox_find(a);
    ASSERT_NE(box, nullptr);
    // The host's events reach the guest as mailbox vectors of the BIF client.
    vf.host().raise = [&](u32 source) {
      sim::IhWriter::Vector v;
      v.client = 3;
      v.source = source;
      (void)b.gpu->ih_writer()->raise(v);
    };
    EXPECT_FALSE(zeduve_device_has_job_running(a));
    auto host_reset = [&](bool recovered) {
      const u32 resets = a->gpu_reset_counter;
      const size_t sent = vf.host().messages().size();
      vf.host().post(IDH_FLR_NOTIFICATION);
      msleep(20);
      flush_work(&box->flr_work);
      ASSERT_GT(vf.host().messages().size(), sent);
      EXPECT_EQ(vf.host().messages()[sent].words[0], u32{IDH_READY_TO_RESET});
      EXPECT_EQ(a->gpu_reset_counter, resets + (recovered ? 1 : 0)) << b.machine->board();
      EXPECT_EQ(a->in_gpu_reset, 0);
    };
    {
      SCOPED_TRACE("no job");
      host_reset(true);
    }
    {
      SCOPED_TRACE("a job pending");
      // A ring with a scheduler whose pending list holds a job (as one that
      // has reached the ring).
      rt::TestRing rings[1];
      rt::make_rings(b, rings, 1, 256, 1000, &rt::te_cs_funcs, true);
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_FALSE(zeduve_device_has_job_running(a)) << "an idle scheduler";
      list_head job;
      list_add_tail(&job, &rings[0].ring.sched.pending_list);
      EXPECT_TRUE(zeduve_device_has_job_running(a));
      host_reset(false);
      list_del(&job);
      rt::take_rings_down(a, rings, 1);
    }
    vf.host().raise = nullptr;
  });
}
