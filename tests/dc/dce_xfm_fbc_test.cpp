// The DCE 11 frame-buffer compressor on a register file whose status bit
// follows the compression enable: power-up, the hardware state test,
// enable and disable with their bounded waits, the line-buffer reset on a
// running CRTC, invalidation triggers and the compressed surface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_compressor.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_xfm_rig.h"

namespace dcexfm_fbc {

namespace d8 = orv::regs::dce8;
namespace d10 = orv::regs::dce10;
using orv::u32;

// Fixture that builds a fresh compressor for each test and drives it through cp->funcs.
// fake.answer overrides what a read of one register returns, fake.writes keeps the writes in order
// and fake.reads counts reads per register, so a test can check the sequence as well as the final
// state.
class DceFbc : public dcexfm::Rig {
 protected:
  orv::compressor* cp = nullptr;

  void SetUp() override {
    Rig::SetUp();
    run([&] { cp = orv::dce110_compressor_create(&ctx); });
    ASSERT_NE(cp, nullptr);
  }
  void TearDown() override {
    run([&] { orv::kfree(cp); });
    Rig::TearDown();
  }
  // The status follows the compression enable, as the hardware does once
  // it has applied a change.
  void follow_enable() {
    // The lambda reads FBC_CNTL afresh on each status read. The enable can be returned unshifted
    // because it sits in bit 0, the bit the driver tests in the status. Without this override the
    // status stays 0 and an enable runs into the wait limit.
    fake.answer[d10::mmFBC_STATUS] = [this](u32) { return at(d10::mmFBC_CNTL) & d10::FBC_GRPH_COMP_EN; };
  }
  // A running CRTC on a pipe: the position moves on every read, the frame
  // count after `frames_after` reads.
  void running_crtc(u32 offset, int frames_after) {
    // The counters are shared pointers because the lambdas outlive this call. A position that
    // differs between two reads is what makes the driver take the CRTC as running.
    auto moved = std::make_shared<u32>(0);
    fake.answer[d8::mmCRTC_STATUS_POSITION + offset] = [moved](u32) { return ++*moved; };
    auto reads = std::make_shared<int>(0);
    // With frames_after = 3, reads one to three return 7 and the fourth returns 8. Calling the
    // helper again for an offset starts a new count.
    fake.answer[d8::mmCRTC_STATUS_FRAME_COUNT + offset] = [reads, frames_after](u32) {
      return ++*reads > frames_after ? 8u : 7u;
    };
  }
};

TEST_F(DceFbc, creation_marks_fbc_supported) {
  EXPECT_EQ(cp->ctx, &ctx);
  EXPECT_EQ(cp->options.raw, 1u);
  EXPECT_EQ(cp->dce_version, orv::DCE_VERSION_11_0);
  EXPECT_EQ(cp->min_compress_ratio, 0u);
  EXPECT_EQ(cp->attached_inst, 0u);
  EXPECT_FALSE(cp->is_enabled);
  EXPECT_EQ(cp->funcs->enable_fbc, orv::dce110_compressor_enable_fbc);
  EXPECT_EQ(cp->funcs->is_fbc_enabled_in_hw, orv::dce110_compressor_is_fbc_enabled_in_hw);
  EXPECT_NE(cp->funcs->program_compressed_surface_address_and_pitch, nullptr);
}

TEST_F(DceFbc, power_up_sets_coherency_compression_mode_and_index_tables) {
  struct Case {
    bool clock_gating_disabled;
    u32 cntl;
  };
  // From 0x40010101, power-up clears bit 0, moves the field at bit 16 from 1 to 2, sets bit 31 and
  // keeps bit 30. Bit 8 ends up set while clock gating is allowed, giving 0xC0020100, and cleared
  // when it is disabled, giving 0xC0020000.
  const Case cases[] = {{false, 0x80020100u | 0x40000000u}, {true, 0x80020000u | 0x40000000u}};
  for (const Case& c : cases) {
    fake.writes.clear();
    fake.regs[d10::mmFBC_CNTL] = 0x40010101;  // compressing, bit 8, coherency 1, a bit not ours
    fake.regs[d10::mmFBC_COMP_CNTL] = 0x100;
    fake.regs[d10::mmFBC_COMP_MODE] = 0x2;
    cp->options.bits.CLK_GATING_DISABLED = c.clock_gating_disabled;
    run([&] { cp->funcs->power_up_fbc(cp); });
    EXPECT_EQ(at(d10::mmFBC_CNTL), c.cntl) << c.clock_gating_disabled;
    EXPECT_EQ(at(d10::mmFBC_COMP_MODE), 0x10103u);
    // Two separate writes: bit 19 goes in first and the low four bits follow, while the seeded
    // 0x100 survives both.
    EXPECT_EQ(writes_to(d10::mmFBC_COMP_CNTL), (std::vector<u32>{0x80100, 0x8010F}));
    EXPECT_EQ(cp->min_compress_ratio, 1u);
    EXPECT_EQ(writes_to(d10::mmFBC_IND_LUT0), std::vector<u32>{0});
    EXPECT_EQ(writes_to(d10::mmFBC_IND_LUT1), std::vector<u32>{0xFFFFFF});
  }
}

TEST_F(DceFbc, hardware_state_from_status_or_stop_on_flip_with_compression) {
  struct Case {
    u32 status, misc, cntl;
    bool enabled;
  };
  // Status bit 0 is enough alone. With it clear, the stop-on-flip bit and the compression enable
  // are needed together, so rows three and four, with one of them each, read as off. The last row
  // sets the bits around the cleared ones to show that the driver masks exactly.
  const Case cases[] = {
      {1, 0, 0, true},
      {0, d10::FBC_STOP_ON_HFLIP_EVENT, d10::FBC_GRPH_COMP_EN, true},
      {0, d10::FBC_STOP_ON_HFLIP_EVENT, 0, false},
      {0, 0, d10::FBC_GRPH_COMP_EN, false},
      {0xFFFFFFFE, ~d10::FBC_STOP_ON_HFLIP_EVENT, 0xFFFFFFFF, false},
  };
  cp->attached_inst = 2;
  for (const Case& c : cases) {
    fake.regs[d10::mmFBC_STATUS] = c.status;
    fake.regs[d10::mmFBC_MISC] = c.misc;
    fake.regs[d10::mmFBC_CNTL] = c.cntl;
    // 99 is a marker: the attached instance is stored through the pointer only when compression is
    // on. A null pointer is accepted too, as the second call shows.
    u32 crtc = 99;
    bool on = !c.enabled;
    run([&] { on = cp->funcs->is_fbc_enabled_in_hw(cp, &crtc); });
    EXPECT_EQ(on, c.enabled) << c.status << " " << c.misc << " " << c.cntl;
    EXPECT_EQ(crtc, c.enabled ? 2u : 99u);
    run([&] { on = cp->funcs->is_fbc_enabled_in_hw(cp, nullptr); });
    EXPECT_EQ(on, c.enabled);
  }
}

TEST_F(DceFbc, enable_on_pipe_1_selects_it_and_records_controller_2) {
  follow_enable();
  fake.regs[d10::mmFBC_CNTL] = d10::FBC_EN;
  // The top bits start as 0x1F and must end as 0x14, so the driver has to replace the field rather
  // than OR into it.
  fake.regs[d10::mmFBC_MISC] = 0x1F000000;
  const orv::compressor_params params{.inst = 1, .source_view_width = 1920, .source_view_height = 1080};
  std::string board = on_board([&] { cp->funcs->enable_fbc(cp, &params); });
  // Pipe 1 is selected in the field that starts at bit 1. Compression is switched on, off and on
  // again; the final register value would be the same without the toggle, so the write sequence is
  // pinned.
  const u32 on = d10::FBC_EN | (1u << 1) | d10::FBC_GRPH_COMP_EN;
  EXPECT_EQ(writes_to(d10::mmFBC_CNTL), (std::vector<u32>{on, on & ~d10::FBC_GRPH_COMP_EN, on}));
  EXPECT_EQ(at(d10::mmFBC_MISC), (0x14u << 24) | 0x10008u);
  EXPECT_TRUE(cp->is_enabled);
  // attached_inst holds the pipe index plus one, leaving 0 for no pipe.
  EXPECT_EQ(cp->attached_inst, 2u);
  EXPECT_NE(board.find("FBC status changed to 1"), std::string::npos) << board;

  // Already on in the hardware: nothing.
  fake.writes.clear();
  run([&] { cp->funcs->enable_fbc(cp, &params); });
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DceFbc, enable_without_support_or_on_a_pipe_without_compressor_does_nothing) {
  const orv::compressor_params params{.inst = 0, .source_view_width = 1920, .source_view_height = 1080};
  cp->options.bits.FBC_SUPPORT = 0;
  run([&] {
    cp->funcs->enable_fbc(cp, &params);
    cp->funcs->disable_fbc(cp);
  });
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_TRUE(fake.reads.empty());

  cp->options.bits.FBC_SUPPORT = 1;
  const orv::compressor_params pipe3{.inst = 3, .source_view_width = 1920, .source_view_height = 1080};
  std::string board = on_board([&] { cp->funcs->enable_fbc(cp, &pipe3); });
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_FALSE(cp->is_enabled);
  EXPECT_NE(board.find("dce110_compressor_enable_fbc: pipe 3 has no compressor path"), std::string::npos) << board;
}

TEST_F(DceFbc, a_state_change_the_hardware_never_confirms_is_reported_once_after_100ms) {
  const orv::compressor_params params{.inst = 0, .source_view_width = 1920, .source_view_height = 1080};
  std::string board = on_board([&] { cp->funcs->enable_fbc(cp, &params); });
  // One status read asks whether compression is already on, then 1000 polls follow. Spread over
  // the 100 ms of the test's name, that is one poll every 100 us.
  EXPECT_EQ(fake.reads[d10::mmFBC_STATUS], 1 + 1000);
  EXPECT_EQ(dctest::count_of(board, "[drm] wait_for_fbc_state_changed: wait counter exceeded, changes to HW not applied"),
            1)
      << board;
  EXPECT_TRUE(cp->is_enabled);  // the software state is already updated
}

TEST_F(DceFbc, disable_when_off_in_hardware_writes_nothing) {
  // With status bit 0 also clear, the enable bit alone does not count as on, so disable returns
  // early and leaves attached_inst as it was.
  fake.regs[d10::mmFBC_CNTL] = d10::FBC_GRPH_COMP_EN;  // bit 13 of misc is clear
  cp->attached_inst = 1;
  run([&] { cp->funcs->disable_fbc(cp); });
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_EQ(cp->attached_inst, 1u);
}

TEST_F(DceFbc, disable_on_a_running_crtc_resets_its_line_buffer_at_the_next_frame) {
  follow_enable();
  running_crtc(0x200, 3);
  fake.regs[d10::mmLB_SYNC_RESET_SEL + 0x200] = 0x100;
  const orv::compressor_params params{.inst = 1, .source_view_width = 1920, .source_view_height = 1080};
  run([&] { cp->funcs->enable_fbc(cp, &params); });
  fake.writes.clear();
  std::string board = on_board([&] { cp->funcs->disable_fbc(cp); });
  EXPECT_EQ(at(d10::mmFBC_CNTL) & d10::FBC_GRPH_COMP_EN, 0u);
  EXPECT_EQ(cp->attached_inst, 0u);
  EXPECT_FALSE(cp->is_enabled);
  EXPECT_NE(board.find("FBC status changed to 0"), std::string::npos) << board;
  // Both writes keep the seeded 0x100. The first adds 0x13 for the duration of the wait, the
  // second leaves 0x2 once the frame count has moved.
  EXPECT_EQ(writes_to(d10::mmLB_SYNC_RESET_SEL + 0x200), (std::vector<u32>{0x113, 0x102}));
  EXPECT_EQ(board.find("Frame count did not increase"), std::string::npos) << board;
}

TEST_F(DceFbc, disable_resets_the_line_buffer_of_each_pipe_with_a_compressor_path) {
  follow_enable();
  const u32 offsets[] = {0x0, 0x200, 0x400};
  // Each round ends with compression off, so the next enable is not skipped as already on. CRTCs
  // of earlier rounds still look running, so their zero writes show that disable touches the
  // attached pipe alone.
  for (u32 pipe = 0; pipe < 3; ++pipe) {
    running_crtc(offsets[pipe], 3);
    const orv::compressor_params params{.inst = pipe, .source_view_width = 1920, .source_view_height = 1080};
    run([&] { cp->funcs->enable_fbc(cp, &params); });
    EXPECT_EQ(cp->attached_inst, pipe + 1);
    fake.writes.clear();
    run([&] { cp->funcs->disable_fbc(cp); });
    for (u32 other = 0; other < 3; ++other)
      EXPECT_EQ(writes_to(d10::mmLB_SYNC_RESET_SEL + offsets[other]).size(), other == pipe ? 2u : 0u)
          << "pipe " << pipe << " other " << other;
  }
}

TEST_F(DceFbc, line_buffer_reset_skips_a_stopped_crtc_and_reports_a_frozen_frame_count) {
  follow_enable();
  const orv::compressor_params params{.inst = 2, .source_view_width = 1920, .source_view_height = 1080};
  // Stopped: the position reads the same twice.
  run([&] {
    cp->funcs->enable_fbc(cp, &params);
    cp->funcs->disable_fbc(cp);
  });
  EXPECT_TRUE(writes_to(d10::mmLB_SYNC_RESET_SEL + 0x400).empty());

  // Running but the frame count never moves: reported after 100 ms, and
  // the reset select is still put back.
  running_crtc(0x400, 1 << 30);
  run([&] { cp->funcs->enable_fbc(cp, &params); });
  const auto start = machine.now_ns();
  std::string board = on_board([&] { cp->funcs->disable_fbc(cp); });
  EXPECT_GE(machine.now_ns() - start, 100'000'000u);
  // One read takes the starting count and 10000 polls follow, 10 us apart over 100 ms. The read
  // counter was not cleared after the first half of the test, so the stopped CRTC cost no
  // frame-count read.
  EXPECT_EQ(fake.reads[d8::mmCRTC_STATUS_FRAME_COUNT + 0x400], 1 + 10000);
  EXPECT_EQ(dctest::count_of(board, "Frame count did not increase for 100ms.\n"), 1) << board;
  EXPECT_EQ(writes_to(d10::mmLB_SYNC_RESET_SEL + 0x400), (std::vector<u32>{0x13, 0x2}));
}

TEST_F(DceFbc, invalidation_triggers_clear_the_region_mask_and_set_the_force_clear_mask) {
  fake.regs[d10::mmFBC_CLIENT_REGION_MASK] = 0xFFFFFFFF;
  run([&] { cp->funcs->set_fbc_invalidation_triggers(cp, 0x3A5); });
  EXPECT_EQ(at(d10::mmFBC_CLIENT_REGION_MASK), 0xFFF0FFFFu);
  EXPECT_EQ(at(d10::mmFBC_IDLE_FORCE_CLEAR_MASK), 0x3A5u);
}

TEST_F(DceFbc, compressed_surface_address_and_pitch) {
  struct Case {
    u32 pipe, width, ratio;
    u32 pitch;
    bool warn;
  };
  // The width is rounded up to a multiple of 256 and, at ratio 1, divided by 8: 1366 becomes 1536
  // and then 192. The register takes the pitch shifted left by 6.
  const Case cases[] = {
      {2, 1920, 1, 256, false},  // rounds up to 2048
      {2, 1792, 1, 224, false},  // a multiple of 256 stays
      {0, 1366, 1, 192, false},
      {1, 256, 1, 32, false},
      {1, 1366, 0, 1536, true},  // an unexpected ratio keeps the rounded width
  };
  for (const Case& c : cases) {
    fake.writes.clear();
    cp->min_compress_ratio = c.ratio;
    cp->compr_surface_address.quad_part = 0x0000000F12345000ull;
    const u32 o = d10::CRTC_OFFSETS[c.pipe];
    const orv::compressor_params params{.inst = c.pipe, .source_view_width = c.width, .source_view_height = 1080};
    std::string board =
        on_board([&] { cp->funcs->program_compressed_surface_address_and_pitch(cp, &params); });
    EXPECT_EQ(cp->dcp_offset, o);
    EXPECT_EQ(cp->crtc_offset, o);
    // The order is checked as well as the values: the address is zeroed first, then its high half
    // is written before the low half, and the pitch is zeroed before its real value.
    // 0x0000000F12345000 splits into 0xF and 0x12345000.
    const std::vector<std::pair<u32, u32>> want = {
        {d10::mmGRPH_COMPRESS_SURFACE_ADDRESS_HIGH + o, 0}, {d10::mmGRPH_COMPRESS_SURFACE_ADDRESS + o, 0},
        {d10::mmGRPH_COMPRESS_SURFACE_ADDRESS_HIGH + o, 0xF}, {d10::mmGRPH_COMPRESS_SURFACE_ADDRESS + o, 0x12345000},
        {d10::mmGRPH_COMPRESS_PITCH + o, 0}, {d10::mmGRPH_COMPRESS_PITCH + o, c.pitch << 6}};
    EXPECT_EQ(fake.writes, want) << c.width;
    EXPECT_EQ(board.find("[drm] dce110_compressor_program_compressed_surface_address_and_pitch: Unexpected DCE11 "
                         "compression ratio") != std::string::npos,
              c.warn)
        << board;
  }
  fake.writes.clear();
  // Pipes 0 to 2 have a path; 3 and 4 are refused with a message and without a write.
  for (u32 inst : {3u, 4u}) {
    const orv::compressor_params pipe{.inst = inst, .source_view_width = 1920, .source_view_height = 1080};
    std::string board = on_board([&] { cp->funcs->program_compressed_surface_address_and_pitch(cp, &pipe); });
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_NE(board.find("pipe " + std::to_string(inst) + " has no compressor path"), std::string::npos) << board;
  }
}

}  // namespace dcexfm_fbc
