// SR-IOV guest support on a booted Zeda 20 board turned into a virtual
// function: detection by chip, full access through the mailbox host, the
// PF2VF checks, VF2PF as the host reads it, the periodic exchange, the
// host's retired pages reserved in VRAM (600 of them, 512 kept), and the VF
// error ring as the host receives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "sim/gpu/sriov_vf_board.h"
#include "tests/periph/periph_fixture.h"

namespace virt_test {

using namespace orv;
using Gen = sim::SriovHostModel::Gen;
using Pf2vf = sim::SriovVfBoard::Pf2vf;

constexpr u64 kArea = 16ull << 20;        // the reserved area's VRAM offset
constexpr u64 kAreaBytes = 256 * 1024;

u32 nbio_base(zeduve_device* a) { return a->reg_offset[NBIO_HWIP][0] ? a->reg_offset[NBIO_HWIP][0][2] : 0; }

// The booted board's device as a virtual function with its reserved area
// mapped; the destructor gives the device back as it was.
struct VfBoard {
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  std::unique_ptr<sim::SriovVfBoard> vf;
  zeduve_bo* area_bo = nullptr;
  void* area = nullptr;
  zeduve_device* adev() { return zt::Board::adev(); }
  size_t mark() const { return b.machine->board_lines().size(); }
  std::vector<std::string> lines(size_t from, const std::string& part) const {
    return pt::lines_since(b, from, part);
  }
  // Detection and the reserved area.
  void become_vf() {
    zeduve_device* a = adev();
    vf = std::make_unique<sim::SriovVfBoard>(*b.gpu, Gen::Ai, nbio_base(a));
    zeduve_detect_virtualization(a);
    ASSERT_EQ(zeduve_bo_create_kernel_at(a, kArea, kAreaBytes, ZEDUVE_GEM_DOMAIN_VRAM, &area_bo, &area), 0);
    a->mman.fw_vram_usage_va = area;
    a->mman.fw_vram_usage_size = kAreaBytes;
  }
  void restore() {
    zeduve_device* a = adev();
    zeduve_virt_fini_data_exchange(a);
    zeduve_virt_release_ras_err_handler_data(a);
    a->mman.fw_vram_usage_va = nullptr;
    a->mman.fw_vram_usage_size = 0;
    if (area_bo) zeduve_bo_free_kernel(&area_bo, nullptr, &area);
    a->virt.caps = 0;
    a->virt.pf2vf = a->virt.vf2pf = nullptr;
    a->virt.vf_errors = {};
    zeduve_mailbox_release(a);
  }
  // Pages in the upper half of VRAM, clear of what the boot placed.
  u64 first_page() { return adev()->gmc.reported_vram_size / 4096 / 2; }
};

u32 get32(const std::vector<u8>& m, u32 at) {
  return u32{m[at]} | u32{m[at + 1]} << 8 | u32{m[at + 2]} << 16 | u32{m[at + 3]} << 24;
}

}  // namespace virt_test

using namespace virt_test;

// The identifier register per chip: which chips read it, and what bits 0
// and 31 and a zero value make of the capabilities and the mailbox.
TEST(Virt, detection_follows_the_chip_and_the_identifier) {
  zt::Board b;
  b.run([&] {
    const bool hypervisor = cpu_has_feature(X86_FEATURE_HYPERVISOR);
    struct Case {
      u32 chip;
      u32 id;
      u32 caps;
      const zeduve_virt_ops* ops;
    };
    const u32 vf = ZEDUVE_SRIOV_CAPS_IS_VF;
    const Case cases[] = {
        {CHIP_ZEDA20, 1, vf, &xgpu_ai_virt_ops},
        {CHIP_ZEDA10, 0x80000001u, vf | ZEDUVE_SRIOV_CAPS_ENABLE_IOV, &xgpu_ai_virt_ops},
        {CHIP_VOVUDARU, 0x80000000u, ZEDUVE_SRIOV_CAPS_ENABLE_IOV, nullptr},
        {CHIP_DERARERIZ, 1, vf, &xgpu_ai_virt_ops},
        {CHIP_ZEDA20, 0, hypervisor ? ZEDUVE_PASSTHROUGH_MODE : 0u, nullptr},
        {CHIP_VIVUR, 1, vf, &xgpu_vi_virt_ops},
        {CHIP_DUVA, 1, vf, &xgpu_vi_virt_ops},
        // A chip that reads nothing: only a hypervisor can show.
        {CHIP_ZEDA12, 1, hypervisor ? ZEDUVE_PASSTHROUGH_MODE : 0u, nullptr},
    };
    for (const Case& c : cases) {
      zeduve_device* a = pt::chip(c.chip == CHIP_VIVUR || c.chip == CHIP_DUVA || c.chip == CHIP_ZEDA12 ? CHIP_ZEDA10
                                                                                                      : c.chip);
      a->asic_type = c.chip;
      b.gpu->set_iov_identifier(c.id);
      b.gpu->regs().poke(4 * regs::vi_mmBIF_IOV_FUNC_IDENTIFIER, c.id);
      zeduve_detect_virtualization(a);
      EXPECT_EQ(a->virt.caps, c.caps) << c.chip << " " << c.id;
      const zeduve_mailbox* mb = zeduve_mailbox_find(a);
      EXPECT_EQ(mb ? mb->ops : nullptr, c.ops) << c.chip;
      zeduve_mailbox_release(a);
      st::drop(a);
    }
    b.gpu->set_iov_identifier(0);
  });
}

// The NV chips ask for the init data at once and say whether the host has
// the handshake; Roroze Zaruzor also marks its own VF mode.
TEST(Virt, nv_detection_requests_init_data) {
  zt::Board b;
  b.run([&] {
    struct Case {
      u32 chip;
      bool silent;
      const char* line;
      u32 extra_caps;
    };
    const Case cases[] = {{CHIP_ZIZA10, false, "[drm] host supports REQ_INIT_DATA handshake", 0},
                          {CHIP_ZIZA12, true, "[drm] host doesn't support REQ_INIT_DATA handshake", 0},
                          {CHIP_ROROZE_ZARUZOR, false, "[drm] host supports REQ_INIT_DATA handshake",
                           ZEDUVE_VF_MODE_ROROZE}};
    for (const Case& c : cases) {
      zeduve_device* a = pt::chip(CHIP_ZEDA10);
      a->asic_type = c.chip;
      sim::SriovVfBoard vf(*b.gpu, Gen::Nv);
      if (c.silent) vf.host().silence();
      const size_t from = b.machine->board_lines().size();
      zeduve_detect_virtualization(a);
      EXPECT_EQ(a->virt.caps, ZEDUVE_SRIOV_CAPS_IS_VF | c.extra_caps) << c.chip;
      EXPECT_EQ(pt::lines_since(b, from, "REQ_INIT_DATA"), std::vector<std::string>{c.line}) << c.chip;
      ASSERT_FALSE(vf.host().messages().empty());
      EXPECT_EQ(vf.host().messages()[0].words[0], u32{IDH_REQ_GPU_INIT_DATA});
      zeduve_mailbox_release(a);
      st::drop(a);
    }
    b.gpu->set_iov_identifier(0);
  });
}

// Request, release and reset against the host, the runtime bit they move,
// the key the request keeps, and a refused request that leaves the device
// without hardware access.
TEST(Virt, full_access_requests_and_releases_move_the_runtime_bit) {
  VfBoard t;
  t.b.run([&] {
    t.become_vf();
    zeduve_device* a = t.adev();
    ASSERT_TRUE(zeduve_sriov_vf(a));
    t.vf->host().checksum_key = 0x1234ABCD;
    a->virt.caps |= ZEDUVE_SRIOV_CAPS_RUNTIME;
    EXPECT_EQ(zeduve_virt_request_full_gpu(a, true), 0);
    EXPECT_FALSE(zeduve_sriov_runtime(a));
    EXPECT_EQ(zeduve_mailbox_find(a)->checksum_key, 0x1234ABCDu);
    EXPECT_EQ(zeduve_virt_release_full_gpu(a, true), 0);
    EXPECT_TRUE(zeduve_sriov_runtime(a));
    EXPECT_EQ(zeduve_virt_reset_gpu(a), 0);
    EXPECT_FALSE(zeduve_sriov_runtime(a));
    EXPECT_EQ(zeduve_virt_release_full_gpu(a, false), 0);
    std::vector<u32> sent;
    for (const auto& m : t.vf->host().messages()) sent.push_back(m.words[0]);
    EXPECT_EQ(sent, (std::vector<u32>{1, 2, 5, 4}));
    // AI has no wait for a reset.
    EXPECT_EQ(zeduve_virt_wait_reset(a), -22);
    // A host that never answers: the request fails, the bit stays.
    t.vf->host().faults().no_answer = true;
    EXPECT_EQ(zeduve_virt_request_full_gpu(a, false), -62);
    EXPECT_TRUE(a->no_hw_access);
    EXPECT_TRUE(zeduve_sriov_runtime(a));
    a->no_hw_access = false;
    // Without operations every call is a no-op.
    zeduve_virt_clear_ops(a);
    EXPECT_EQ(zeduve_virt_request_full_gpu(a, true), 0);
    EXPECT_EQ(zeduve_virt_release_full_gpu(a, true), 0);
    EXPECT_EQ(zeduve_virt_reset_gpu(a), 0);
    t.restore();
  });
}

// The whole exchange: the host's version 2 message with 600 retired pages
// (one listed twice), VF2PF as the host reads it, the first 512 distinct
// pages reserved at their VRAM offsets with the drop logged once, and the
// work that re-reads the host's message after the interval.
TEST(Virt, data_exchange_reserves_the_hosts_retired_pages_and_writes_vf2pf) {
  VfBoard t;
  t.b.run([&] {
    t.become_vf();
    zeduve_device* a = t.adev();
    ASSERT_EQ(zeduve_virt_request_full_gpu(a, true), 0);
    Pf2vf m;
    m.feature_flags = 0x10;
    m.interval_ms = 500;
    m.uniq_id = 0x1122334455667788ull;
    m.reg_access = 0x5;
    m.mm_bw[0][0] = 4096;
    m.mm_bw[1][0] = 8192;   // the larger of the records is taken
    m.mm_bw[2][1] = 1 << 22;
    m.mm_bw[3][2] = 1920;
    m.mm_bw[3][3] = 1920 * 1080;
    const u64 first = t.first_page();
    for (u64 i = 0; i < 600; i++) m.retired_pages.push_back(first + i);
    m.retired_pages[10] = first + 3;   // listed twice: kept once
    t.vf->write_pf2vf(kArea, m);
    const zeduve_fw_versions fw = a->fw;
    a->fw.sos.version = 0x5050A0B;
    a->fw.dmcu.version = 0xD0C0;
    const size_t from = t.mark();
    zeduve_virt_init_data_exchange(a);
    a->fw = fw;

    EXPECT_EQ(a->virt.gim_feature, 0x10u);
    EXPECT_EQ(zeduve_virt_vf_mode(a), 1);
    EXPECT_EQ(a->virt.vf2pf_update_interval_ms, 500u);
    EXPECT_EQ(a->virt.uniq_id, 0x1122334455667788ull);
    EXPECT_EQ(a->virt.reg_access, 5u);
    EXPECT_EQ(a->virt.decode_max_dimension_pixels, 8192u);
    EXPECT_EQ(a->virt.decode_max_frame_pixels, 1u << 22);
    EXPECT_EQ(a->virt.encode_max_dimension_pixels, 1920u);
    EXPECT_EQ(a->virt.encode_max_frame_pixels, 1920u * 1080);
    EXPECT_TRUE(a->virt.is_mm_bw_enabled);

    // VF2PF as the host sees it.
    const std::vector<u8> vf2pf = t.vf->read_vf2pf(kArea);
    EXPECT_EQ(get32(vf2pf, 0), 1024u);
    EXPECT_EQ(get32(vf2pf, 4), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&vf2pf[20])), "N/A");
    EXPECT_EQ(get32(vf2pf, 148), u32(a->gmc.reported_vram_size >> 20));
    EXPECT_EQ(get32(vf2pf, 144), u32(a->gmc.visible_vram_size >> 20));
    std::vector<u8> zeroed = vf2pf;
    for (int i = 16; i < 20; i++) zeroed[i] = 0;
    EXPECT_EQ(get32(vf2pf, 16), sim::SriovVfBoard::byte_sum(zeroed));
    for (u32 id = 0; id < 21; id++) EXPECT_EQ(vf2pf[152 + 5 * id], id);
    EXPECT_EQ(get32(vf2pf, 152 + 5 * 12 + 1), 0x5050A0Bu) << "PSP SOS";
    EXPECT_EQ(get32(vf2pf, 152 + 5 * 20 + 1), 0xD0C0u) << "DMCU, the last record";

    // The retired pages: 599 distinct, the first 512 kept and reserved.
    const zeduve_virt_ras_err_handler_data* d = a->virt.virt_eh_data;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, 512u);
    EXPECT_EQ(d->last_reserved, 512u);
    for (u32 i = 0; i < d->count; i++) {
      const u64 want = i < 10 ? first + i : first + i + 1;
      ASSERT_EQ(d->bps[i], want) << i;
      ASSERT_NE(d->bps_bo[i], nullptr) << i;
      EXPECT_EQ(d->bps_bo[i]->tbo.resource->start, want) << i;
    }
    EXPECT_EQ(t.lines(from, "retired pages"),
              std::vector<std::string>{"zeduve: host lists 87 more retired pages than the 512 kept; they are not reserved"});
    // The next exchange finds nothing new and says nothing again.
    zeduve_virt_exchange_data(a);
    EXPECT_EQ(a->virt.virt_eh_data->count, 512u);
    EXPECT_EQ(t.lines(from, "retired pages").size(), 1u);

    // The work re-reads the host's message after the interval.
    m.feature_flags = 0;
    t.vf->write_pf2vf(kArea, m);
    msleep(700);
    EXPECT_EQ(a->virt.gim_feature, 0u);
    EXPECT_EQ(zeduve_virt_vf_mode(a), 2);

    zeduve_virt_fini_data_exchange(a);
    EXPECT_EQ(t.lines(from, "vf2pf work"), std::vector<std::string>{"[drm] clean up the vf2pf work item"});
    EXPECT_EQ(a->virt.vf2pf_update_interval_ms, 0u);
    t.restore();
  });
}

// What the PF2VF read refuses, and the bounds it keeps.
TEST(Virt, pf2vf_checks_size_version_checksum_and_interval) {
  VfBoard t;
  t.b.run([&] {
    t.become_vf();
    zeduve_device* a = t.adev();
    ASSERT_EQ(zeduve_virt_request_full_gpu(a, true), 0);
    const u32 key = zeduve_mailbox_find(a)->checksum_key;
    a->virt.pf2vf = static_cast<u8*>(t.area) + ZEDUVE_VIRT_PF2VF_OFFSET;
    struct Case {
      const char* name;
      Pf2vf m;
      int want;
      const char* line;
      u32 interval;
    };
    auto v1 = [](u32 k, bool bad) {
      Pf2vf m;
      m.version = 1;
      m.key = k;
      m.feature_flags = 0x77;
      m.bad_checksum = bad;
      return m;
    };
    auto v2 = [](u32 size, u32 version, u32 interval, bool bad) {
      Pf2vf m;
      m.size = size;
      m.version = version;
      m.interval_ms = interval;
      m.bad_checksum = bad;
      return m;
    };
    const Case cases[] = {
        {"v1 with the key", v1(key, false), 0, nullptr, 2000},
        {"v1 without the key", v1(0, false), -22, "zeduve: invalid pf2vf message", 0},
        {"v1 bad sum", v1(key, true), -22, "zeduve: invalid pf2vf message", 0},
        {"v2 1024 bytes", v2(1024, 2, 300, false), 0, nullptr, 300},
        {"v2 1025 bytes", v2(1025, 2, 300, false), -22, "zeduve: invalid pf2vf message size", 0},
        {"v2 bad sum", v2(0, 2, 300, true), -22, "zeduve: invalid pf2vf message", 0},
        {"version 3", v2(0, 3, 300, false), -22, "zeduve: invalid pf2vf version", 0},
        {"interval 100", v2(0, 2, 100, false), 0, nullptr, 2000},
        {"interval 199", v2(0, 2, 199, false), 0, nullptr, 2000},
        {"interval 200", v2(0, 2, 200, false), 0, nullptr, 200},
        {"interval 10000", v2(0, 2, 10000, false), 0, nullptr, 10000},
        {"interval 10001", v2(0, 2, 10001, false), 0, nullptr, 2000},
    };
    for (const Case& c : cases) {
      a->virt.vf2pf_update_interval_ms = 0;
      a->virt.gim_feature = 0;
      t.vf->write_pf2vf(kArea, c.m);
      const size_t from = t.mark();
      EXPECT_EQ(zeduve_virt_read_pf2vf_data(a), c.want) << c.name;
      EXPECT_EQ(t.lines(from, "pf2vf"), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{})
          << c.name;
      EXPECT_EQ(a->virt.vf2pf_update_interval_ms, c.interval) << c.name;
      if (!c.want && c.m.version == 1) EXPECT_EQ(a->virt.gim_feature, 0x77u) << c.name;
    }
    a->virt.pf2vf = nullptr;
    EXPECT_EQ(zeduve_virt_read_pf2vf_data(a), -22);
    EXPECT_EQ(zeduve_virt_write_vf2pf_data(a), -22);
    t.restore();
  });
}

// Retired-page blocks the host places badly: outside the reserved area
// (refused with a line), or listing a page past VRAM (kept, not reserved,
// never wrapped onto a low page).
TEST(Virt, retired_page_block_outside_the_area_or_vram_is_not_reserved) {
  VfBoard t;
  t.b.run([&] {
    t.become_vf();
    zeduve_device* a = t.adev();
    Pf2vf m;
    m.retired_pages = {t.first_page()};
    m.block_offset = kAreaBytes - 4;   // runs past the area's end
    t.vf->write_pf2vf(kArea, m);
    size_t from = t.mark();
    zeduve_virt_exchange_data(a);
    EXPECT_EQ(t.lines(from, "retired-page block").size(), 1u);
    EXPECT_EQ(a->virt.virt_eh_data, nullptr);

    m.block_offset = 0;
    // Wrapped to 32 bits the first page number would name a free page.
    m.retired_pages = {(1ull << 32) + t.first_page() + 1, t.first_page()};
    t.vf->write_pf2vf(kArea, m);
    zeduve_virt_exchange_data(a);
    const zeduve_virt_ras_err_handler_data* d = a->virt.virt_eh_data;
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->count, 2u);
    EXPECT_EQ(d->bps_bo[0], nullptr);
    EXPECT_NE(d->bps_bo[1], nullptr);
    EXPECT_EQ(d->last_reserved, 1u);
    t.restore();
  });
}

// Twenty errors put before a transfer: the host gets the last sixteen, in
// order, with the code, flags and data words; later puts go on from there.
TEST(Virt, vf_error_ring_sends_the_last_sixteen) {
  VfBoard t;
  t.b.run([&] {
    t.become_vf();
    zeduve_device* a = t.adev();
    for (u16 i = 0; i < 20; i++) zeduve_vf_error_put(a, 0x1000 | i, 0x40 + i, (u64{i} << 32) | (0x100 + i));
    zeduve_vf_error_trans_all(a);
    const auto& sent = t.vf->host().messages();
    ASSERT_EQ(sent.size(), 16u);
    for (u32 k = 0; k < 16; k++) {
      const u32 i = k + 4;
      EXPECT_EQ(sent[k].words[0], 200u);
      EXPECT_EQ(sent[k].words[1], (0x3000u | i) << 16 | (0x40 + i)) << k;
      EXPECT_EQ(sent[k].words[2], 0x100 + i);
      EXPECT_EQ(sent[k].words[3], i);
    }
    zeduve_vf_error_put(a, 7, 0, 0);
    zeduve_vf_error_trans_all(a);
    ASSERT_EQ(sent.size(), 17u);
    EXPECT_EQ(sent[16].words[1], 0x3007u << 16);
    zeduve_vf_error_trans_all(a);
    EXPECT_EQ(sent.size(), 17u) << "nothing unread";
    // A physical function records nothing.
    a->virt.caps = 0;
    zeduve_vf_error_put(a, 1, 0, 0);
    EXPECT_EQ(a->virt.vf_errors.write_count, 21);
    t.restore();
  });
}

// The host's limits on the video codecs, and debug access.
TEST(Virt, codec_limits_and_debug_access) {
  zt::Board b;
  b.run([&] {
    zeduve_device* a = pt::chip(CHIP_ZEDA20);
    a->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF | ZEDUVE_SRIOV_CAPS_RUNTIME;
    zeduve_video_codec_info enc[2] = {{0, 1, 2, 3, 4}, {1, 1, 2, 3, 4}};
    zeduve_video_codec_info dec[1] = {{2, 1, 2, 3, 4}};
    zeduve_virt_update_sriov_video_codec(a, enc, 2, dec, 1);
    EXPECT_EQ(enc[0].max_width, 1u) << "without the bandwidth flag nothing changes";
    a->virt.is_mm_bw_enabled = true;
    a->virt.encode_max_dimension_pixels = 1920;
    a->virt.encode_max_frame_pixels = 1920 * 1080;
    a->virt.decode_max_dimension_pixels = 0;
    a->virt.decode_max_frame_pixels = 100;
    zeduve_virt_update_sriov_video_codec(a, enc, 2, dec, 1);
    for (const auto& c : enc) {
      EXPECT_EQ(c.max_width, 1920u);
      EXPECT_EQ(c.max_pixels_per_frame, 1920u * 1080);
      EXPECT_EQ(c.max_height, 1080u);
    }
    EXPECT_EQ(dec[0].max_width, 0u);
    EXPECT_EQ(dec[0].max_height, 0u) << "a zero width gives height 0";
    EXPECT_EQ(dec[0].max_level, 4u);

    EXPECT_EQ(zeduve_virt_enable_access_debugfs(a), -1) << "debug flag clear";
    a->virt.access_debugfs = true;
    a->in_gpu_reset = 1;
    EXPECT_EQ(zeduve_virt_enable_access_debugfs(a), -1) << "during a reset";
    a->in_gpu_reset = 0;
    EXPECT_EQ(zeduve_virt_enable_access_debugfs(a), 0);
    EXPECT_FALSE(zeduve_sriov_runtime(a));
    zeduve_virt_disable_access_debugfs(a);
    EXPECT_TRUE(zeduve_sriov_runtime(a));
    EXPECT_EQ(zeduve_virt_vf_mode(a), 2);
    a->virt.caps = 0;
    EXPECT_EQ(zeduve_virt_vf_mode(a), 0);
    st::drop(a);
  });
}

// A first message the guest refuses: VF2PF is still written, none of its
// pages is reserved, and the work starts at the default 2000 ms (there is
// no interval) and takes the host's next good message.
TEST(Virt, refused_first_message_retries_at_the_default_interval) {
  VfBoard t;
  t.b.run([&] {
    t.become_vf();
    zeduve_device* a = t.adev();
    Pf2vf m;
    m.bad_checksum = true;
    m.feature_flags = 0x10;
    m.retired_pages = {t.first_page()};
    t.vf->write_pf2vf(kArea, m);
    zeduve_virt_init_data_exchange(a);
    EXPECT_EQ(a->virt.gim_feature, 0u);
    EXPECT_EQ(a->virt.virt_eh_data, nullptr) << "no page of a refused message is reserved";
    EXPECT_EQ(get32(t.vf->read_vf2pf(kArea), 4), 3u) << "VF2PF is written all the same";
    EXPECT_EQ(a->virt.vf2pf_update_interval_ms, 2000u);
    m.bad_checksum = false;
    m.interval_ms = 300;
    t.vf->write_pf2vf(kArea, m);
    msleep(1500);
    EXPECT_EQ(a->virt.gim_feature, 0u) << "not before the default interval";
    msleep(700);
    EXPECT_EQ(a->virt.gim_feature, 0x10u);
    EXPECT_EQ(a->virt.vf2pf_update_interval_ms, 300u);
    t.restore();
  });
}
