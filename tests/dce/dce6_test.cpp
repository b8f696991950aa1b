// The DCE 6 engine of the SI boards (Vezizu, DCE 6.0; Rizov, DCE 6.4):
// the register deltas against DCE 8, pinned to the literal offsets; the
// generation's register writes as one table of operation x register x
// expected value; the pair-wise line-buffer split and priority marks
// against the reference formulas; the PLL choice; DisplayPort and HDMI
// audio with monitors that have audio descriptors; soft reset.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/si_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_audio.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_bandwidth.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "sim/gpu/ih_writer.h"
#include "tests/dce/bandwidth_reference.h"
#include "tests/dce/flip_fixture.h"

namespace dce6_test {
namespace {

namespace d6 = orv::regs::dce6;
namespace fxt = sim::fixtures;
using Bytes = fxt::Bytes;
using u32 = uint32_t;

// --- The register header --------------------------------------------------------

TEST(Dce6Regs, pins_every_literal_register_offset_that_differs_from_dce8) {
  // Keeps the constant from the register header beside a literal typed in by hand; what names the
  // register in the failure message.
  struct Pin {
    u32 header, text;
    const char* what;
  };
  // The later tests use the header's names both to program and to check, so a wrong constant there
  // would agree with itself. These literals are what catches it, which is why they must not be
  // rewritten in terms of the header.
  const Pin pins[] = {
      {d6::mmINT_MASK, 0x1AD0, "vblank enable"}, {d6::VBLANK_INT_MASK, 0x1, "vblank enable bit"},
      {d6::mmVBLANK_STATUS, 0x1AEF, "vblank acknowledge"}, {d6::mmVLINE_STATUS, 0x1AEE, "vline acknowledge"},
      {d6::mmLB_DESKTOP_HEIGHT, 0x1AC1, "desktop height"}, {d6::mmLB_MEMORY_CTRL, 0x1AC3, "line-buffer split"},
      {d6::LB_MEMORY_SPLIT_SHIFT, 20, "split field"}, {d6::WATERMARK_SET_SHIFT, 16, "watermark set field"},
      {d6::mmPRIORITY_A_CNT, 0x1AC6, "priority A"}, {d6::mmPRIORITY_B_CNT, 0x1AC7, "priority B"},
      {d6::PRIORITY_MARK_MASK, 0x7FFF, "mark bits"}, {d6::PRIORITY_OFF, 0x10000, "priority off"},
      {d6::PRIORITY_ALWAYS_ON, 0x100000, "priority always on"},
      {d6::mmDCCG_AUDIO_DTO1_PHASE, 0x170, "DTO1 phase"}, {d6::mmDCCG_AUDIO_DTO1_MODULE, 0x171, "DTO1 modulo"},
      {d6::DCCG_AUDIO_DTO_SEL, 0x10, "DTO select"}, {d6::mmDCCG_AUDIO_DTO_SOURCE, 0x16B, "DTO source"},
      {d6::mmDP_SEC_CNTL, 0x1CA0, "secondary data"}, {d6::DP_SEC_ENABLES, 0x1111, "secondary-data enables"},
      {d6::mmDP_SEC_TIMESTAMP, 0x1CA9, "secondary-data timestamp"},
      {d6::AZ_ENDPOINT_REG_WRITE_EN, 0x100, "endpoint index bit"},
      // Names that stay DCE 8's resolve to the DCE 8 offsets.
      {d6::mmGRPH_PRIMARY_SURFACE_ADDRESS, 0x1A04, "primary low"}, {d6::mmVGA_RENDER_CONTROL, 0xC0, "VGA render"},
      {d6::mmHDMI_GC, 0x1C16, "general control"}, {d6::CRTC_OFFSETS[5], 0x2F00, "CRTC 5"},
  };
  for (const Pin& p : pins) EXPECT_EQ(p.header, p.text) << p.what;
}

// A name ends in its block number, and its dword is the block 0 offset plus the offset of that
// block's CRTC: INT_MASK_5 is 0x1AD0 + 0x2F00 = 0x49D0. A name the chip does not have yields ~0u,
// so an absence can be checked the same way as an address.
TEST(Dce6Regs, si_display_chips_name_their_registers_without_collisions) {
  struct Row {
    uint32_t chip;
    bool display;
  };
  for (const Row& r : {Row{orv::CHIP_VEZIZU, true}, Row{orv::CHIP_ROVAZAZI, true}, Row{orv::CHIP_VODEZ, true},
                       Row{orv::CHIP_RIZOV, true}, Row{orv::CHIP_DAZEVO, false}}) {
    SCOPED_TRACE(r.chip);
    sim::GpuConfig c;
    c.chip = int(r.chip);
    c.vram_bytes = 16u << 20;
    sim::Gpu g(c);   // the router refuses two names on one dword
    // A chip without a display has neither the register names nor a scanout, so the offsets below
    // do not apply to it.
    if (!r.display) {
      EXPECT_EQ(g.named_dword("INT_MASK_0"), ~0u);
      EXPECT_EQ(g.dce_scanout(), nullptr);
      continue;
    }
    EXPECT_EQ(g.named_dword("INT_MASK_5"), 0x1AD0u + 0x2F00u);
    EXPECT_EQ(g.named_dword("VBLANK_STATUS_1"), 0x1AEFu + 0x300u);
    EXPECT_EQ(g.named_dword("LB_MEMORY_CTRL_0"), 0x1AC3u);
    EXPECT_EQ(g.named_dword("LB_DESKTOP_HEIGHT_0"), 0x1AC1u);
    EXPECT_EQ(g.named_dword("PRIORITY_B_CNT_2"), 0x1AC7u + 0x2600u);
    EXPECT_EQ(g.named_dword("DP_SEC_CNTL_5"), 0x1CA0u + 0x2F00u);
    EXPECT_EQ(g.named_dword("DCCG_AUDIO_DTO1_MODULE_0"), 0x171u);
    EXPECT_EQ(g.named_dword("LB_INTERRUPT_MASK_0"), ~0u);   // DCE 8 only
    EXPECT_EQ(g.named_dword("AFMT_AUDIO_SRC_CONTROL_6"), ~0u);   // six digital encoders
    EXPECT_NE(g.dce_scanout(), nullptr);
  }
}

// --- The generation's writes on a booted Vezizu -----------------------------------

struct Vezizu : dce_flip::FlipBoard {
  Vezizu() : dce_flip::FlipBoard(orv::CHIP_VEZIZU) {}
  // The header counts in dwords while peek and poke take byte addresses, hence the factor of 4:
  // dword 0x1AD0 is byte 0x6B40. Code that calls regs() directly has to do this multiplication
  // itself.
  u32 reg(u32 dword) { return board.gpu->regs().peek(4 * dword); }
  void poke(u32 dword, u32 v) { board.gpu->regs().poke(4 * dword, v); }
};

// The rows share one booted board and run from top to bottom, so some depend on what an earlier
// one left behind: the first sets the vblank enable, the second expects it still set, and the
// fourth clears it. Reordering them changes the expected values.
TEST(Dce6Deltas, each_operation_writes_the_dce6_register) {
  // The operation in run is called first, then the dword reg is read back and compared with
  // expected; a poke inside run plants the starting value.
  struct Row {
    const char* what;
    std::function<void(Vezizu&, orv::zeduve_device*)> run;
    u32 reg, expected;
  };
  const u32 c1 = d6::CRTC_OFFSETS[1];
  const Row rows[] = {
      {"vblank enable of CRTC 1", [](Vezizu&, orv::zeduve_device* a) {
         (void)orv::dce_v8_0_set_crtc_irq_state(a, &a->crtc_irq, 1, 1); }, d6::mmINT_MASK + c1, 0x1},
      {"vline types leave the vblank enable alone", [](Vezizu&, orv::zeduve_device* a) {
         (void)orv::dce_v8_0_set_crtc_irq_state(a, &a->crtc_irq, 7, 0); }, d6::mmINT_MASK + c1, 0x1},
      {"vline types write no DCE 8 mask", [](Vezizu&, orv::zeduve_device* a) {
         (void)orv::dce_v8_0_set_crtc_irq_state(a, &a->crtc_irq, 7, 1); }, orv::regs::dce8::mmLB_INTERRUPT_MASK + c1, 0},
      {"vblank disable of CRTC 1", [](Vezizu&, orv::zeduve_device* a) {
         (void)orv::dce_v8_0_set_crtc_irq_state(a, &a->crtc_irq, 1, 0); }, d6::mmINT_MASK + c1, 0},
      {"vblank vector acknowledged", [](Vezizu& b, orv::zeduve_device* a) {
         // Marks the interrupt as pending first, so that reading 0 afterwards shows that the
         // handler acknowledged it.
         b.poke(d6::DISP_INTERRUPT_STATUS[1], d6::DISP_INT_VBLANK);
         // The zeroed entry leaves src_data[0] at 0, which means vblank; source 2 belongs to CRTC
         // 1, as the sources count from 1.
         orv::zeduve_iv_entry e = {};
         e.src_id = 2;
         (void)orv::dce_v8_0_crtc_irq(a, &a->crtc_irq, &e); }, d6::DISP_INTERRUPT_STATUS[1], 0},
      {"vline vector acknowledged", [](Vezizu& b, orv::zeduve_device* a) {
         b.poke(d6::DISP_INTERRUPT_STATUS[1], d6::DISP_INT_VLINE);
         orv::zeduve_iv_entry e = {};
         e.src_id = 2;
         // The same source with data 1 stands for vline instead of vblank, so the other status bit
         // must be cleared.
         e.src_data[0] = 1;
         (void)orv::dce_v8_0_crtc_irq(a, &a->crtc_irq, &e); }, d6::DISP_INTERRUPT_STATUS[1], 0},
      {"endpoint write sets the index bit", [](Vezizu&, orv::zeduve_device* a) {
         // Index 0x54 goes out as 0x54 | 0x100 = 0x154; the read in the next row leaves 0x56
         // without that bit.
         orv::dce_v8_0_audio_endpt_wreg(a, d6::AUDIO_PIN_OFFSETS[2], 0x54, 0); },
       d6::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + d6::AUDIO_PIN_OFFSETS[2], 0x154},
      {"endpoint read keeps the plain index", [](Vezizu&, orv::zeduve_device* a) {
         (void)orv::dce_v8_0_audio_endpt_rreg(a, d6::AUDIO_PIN_OFFSETS[2], 0x56); },
       d6::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + d6::AUDIO_PIN_OFFSETS[2], 0x56},
      {"VGA render state clears the status bits", [](Vezizu& b, orv::zeduve_device* a) {
         // Bits 16 and 17 start set and must go, while 0x101 must survive: 0x30101 becomes 0x101.
         b.poke(d6::mmVGA_RENDER_CONTROL, 0x30101);
         orv::dce_v6_0_set_vga_render_state(a, false); }, d6::mmVGA_RENDER_CONTROL, 0x101},
      {"VGA render state leaves VGA memory on", [](Vezizu& b, orv::zeduve_device* a) {
         // Starts from 0, so a write that sets a disable bit here would show up.
         b.poke(d6::mmVGA_HDP_CONTROL, 0);
         orv::dce_v6_0_set_vga_render_state(a, false); }, d6::mmVGA_HDP_CONTROL, 0},
      {"gamma load ends without the alpha control", [](Vezizu& b, orv::zeduve_device* a) {
         // 0xABC is an arbitrary mark: it survives only if the gamma load does not write this
         // register.
         b.poke(d6::mmALPHA_CONTROL + c1, 0xABC);
         orv::dce_v8_0_crtc_load_lut(&a->mode_info.crtcs[1]->base); }, d6::mmALPHA_CONTROL + c1, 0xABC},
      {"DPMS leaves the VGA control alone", [](Vezizu& b, orv::zeduve_device* a) {
         // The planted 1 has to outlast both an on and an off transition, since either path could
         // write the register.
         b.poke(d6::VGA_CONTROL[1], 0x1);
         orv::dce_v8_0_crtc_dpms(&a->mode_info.crtcs[1]->base, orv::DRM_MODE_DPMS_ON);
         orv::dce_v8_0_crtc_dpms(&a->mode_info.crtcs[1]->base, orv::DRM_MODE_DPMS_OFF); }, d6::VGA_CONTROL[1], 0x1},
      {"disable_dce stops a running CRTC 5", [](Vezizu& b, orv::zeduve_device* a) {
         // Bit 0 is the running state and is cleared; 0x100 beside it must be kept, so 0x101
         // becomes 0x100.
         b.poke(d6::mmCRTC_CONTROL + d6::CRTC_OFFSETS[5], 0x101);
         orv::dce_v6_0_disable_dce(a); }, d6::mmCRTC_CONTROL + d6::CRTC_OFFSETS[5], 0x100},
  };
  Vezizu b;
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    ASSERT_NE(a, nullptr);
    for (const Row& r : rows) {
      r.run(b, a);
      EXPECT_EQ(b.reg(r.reg), r.expected) << r.what;
    }
  });
}

TEST(Dce6Block, counts_cursor_size_and_early_init_per_chip) {
  struct Row {
    uint32_t chip;
    orv::dce_v6_0_counts counts;
  };
  // The last two chips get zero counts, which is how a caller can tell that this engine does not
  // serve them.
  const Row rows[] = {{orv::CHIP_VEZIZU, {6, 6, 6, 6}}, {orv::CHIP_ROVAZAZI, {6, 6, 6, 6}},
                      {orv::CHIP_VODEZ, {6, 6, 6, 6}},  {orv::CHIP_RIZOV, {2, 2, 2, 2}},
                      {orv::CHIP_DAZEVO, {0, 0, 0, 0}}, {orv::CHIP_ZUVADIV, {0, 0, 0, 0}}};
  for (const Row& r : rows) {
    const orv::dce_v6_0_counts c = orv::dce_v6_0_counts_of(r.chip);
    EXPECT_EQ(c.num_crtc, r.counts.num_crtc) << r.chip;
    EXPECT_EQ(c.num_hpd, r.counts.num_hpd) << r.chip;
    EXPECT_EQ(c.num_dig, r.counts.num_dig) << r.chip;
    EXPECT_EQ(c.audio_pins, r.counts.audio_pins) << r.chip;
  }
  Vezizu b;
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    EXPECT_EQ(a->mode_info.num_crtc, 6);
    EXPECT_EQ(a->mode_info.audio.num_pins, 6);
    EXPECT_EQ(a->mode_info.crtcs[0]->max_cursor_width, 64);
    // Two kinds for six CRTCs: types 0 to 5 are vblank and 6 to 11 vline, so type 7 in the table
    // above is the vline of CRTC 1.
    EXPECT_EQ(a->crtc_irq.num_types, 12u);
    EXPECT_EQ(a->mode_info.funcs->bandwidth_update, &orv::dce_v6_0_bandwidth_update);
    EXPECT_STREQ(orv::dce_v6_0_ip_block_for(4)->funcs->name, "dce_v6_0");
    // Minor 4 has a block of its own; an unknown minor such as 9 falls back to minor 0 instead of
    // yielding null.
    EXPECT_EQ(orv::dce_v6_0_ip_block_for(4)->minor, 4u);
    EXPECT_EQ(orv::dce_v6_0_ip_block_for(9)->minor, 0u);
    // Early init on a chip without a DCE 6 engine.
    const orv::u32 chip = a->asic_type;
    // The chip type is swapped on the live device and must be put back before the calls after it;
    // -22 is -EINVAL.
    a->asic_type = orv::CHIP_DAZEVO;
    EXPECT_EQ(orv::dce_v6_0_early_init(a), -22);
    a->asic_type = chip;
    EXPECT_EQ(orv::dce_v8_0_early_init(a), -22);   // the DCE 8 block refuses an SI chip
    // Runs after the refused attempts and has to succeed, so that the device ends with this
    // generation's function table, which the next line checks.
    EXPECT_EQ(orv::dce_v6_0_early_init(a), 0);
    EXPECT_EQ(a->mode_info.funcs, &orv::dce_v6_0_display_funcs);
    // A cursor past 64 x 64 is refused.
    EXPECT_EQ(orv::dce_v8_0_crtc_cursor_set2(&a->mode_info.crtcs[0]->base, nullptr, 1, 65, 64, 0, 0), -22);
  });
}

TEST(Dce6Block, soft_reset_touches_no_register) {
  Vezizu b;
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    // A stopped H/V counter on a running CRTC is what DCE 8 resets for.
    b.poke(d6::mmCRTC_CONTROL, 0x1);
    b.board.gpu->set_crtc_stuck(0, true);
    // Taken after the poke and the stuck counter are set up, so the difference covers the soft
    // reset call alone.
    const uint64_t accesses = b.board.gpu->regs().accesses();
    EXPECT_EQ(orv::dce_v6_0_soft_reset(a), 0);
    EXPECT_EQ(b.board.gpu->regs().accesses(), accesses);
    EXPECT_EQ(b.board.lines_with("[drm] xxxx: dce_v6_0_soft_reset --- no impl!!").size(), 1u);
    b.board.gpu->set_crtc_stuck(0, false);
  });
}

TEST(Dce6Block, bit_depth_control_words) {
  struct Row {
    int bpc;
    bool dither;
    u32 word;
  };
  // Depths 6 and 8 have one word for truncation and another for dithering. Depths 10 and 12 and
  // the unknown depth 0 give 0, with or without dithering where both are listed.
  const Row rows[] = {{6, false, 0x1}, {6, true, 0xA100}, {8, false, 0x11}, {8, true, 0xF100},
                      {10, false, 0},  {10, true, 0},     {12, false, 0},   {0, true, 0}};
  // The message runs the two values together: a failure at 6 bits with dithering prints 61.
  for (const Row& r : rows) EXPECT_EQ(orv::dce_v6_0_bit_depth_control(r.bpc, r.dither), r.word) << r.bpc << r.dither;
}

// --- Line buffers and priority marks --------------------------------------------------

void give_mode(orv::zeduve_crtc* zc, bool enabled, int clock, int h, int htotal) {
  // Fills in what the bandwidth code reads, for an unscaled picture: both scale ratios are 1.0 in
  // fixed point and RMX is off. A disabled CRTC gets a full mode as well, so a result of zero
  // comes from the enabled flag and not from an empty mode.
  zc->base.enabled = enabled;
  zc->base.mode = {};
  zc->base.mode.clock = clock;
  zc->base.mode.crtc_h_display = static_cast<orv::u16>(h);
  zc->base.mode.crtc_h_total = static_cast<orv::u16>(htotal);
  zc->vsc.full = dce_bw_ref::fx(1);
  zc->hsc.full = dce_bw_ref::fx(1);
  zc->rmx_type = orv::RMX_OFF;
}

// The priority mark of the reference: the same 20.12 steps written out.
u32 ref_mark(u32 wm, u32 clock, u32 hsc) {
  namespace r = dce_bw_ref;
  // Turns a watermark in ns into pixels and then into units of 16 pixels. For 1000 ns at 148500
  // kHz, unscaled: 148.5 MHz, times 1000 is 148500, over 1000 is 148.5 pixels, over 16 is 9.28, so
  // the mark is 9. Keep the order of the steps, because each one may round and another order could
  // change the last digit.
  u32 a = r::fdiv(r::fx(clock), r::fx(1000));
  a = r::fmul(r::fx(wm), a);
  a = r::fmul(a, hsc);
  a = r::fdiv(a, r::fx(1000));
  a = r::fdiv(a, r::fx(16));
  return r::whole(a) & 0x7FFF;
}

TEST(Dce6Bandwidth, pairs_split_their_line_buffer_and_marks_match_the_reference) {
  // on says which CRTCs are enabled, lb the line-buffer size expected for each of them, 0 for a
  // disabled one.
  struct Row {
    const char* what;
    bool on[6];
    u32 lb[6];
  };
  // The pairs are CRTCs 0 and 1, 2 and 3, 4 and 5. A CRTC that is alone in its pair still gets
  // 8192 and not 16384, because the pair walk hands over the partner's mode even when the partner
  // is off.
  const Row rows[] = {
      {"both CRTCs of pair 0", {true, true, false, false, false, false}, {8192, 8192, 0, 0, 0, 0}},
      {"one CRTC of each pair", {true, false, false, true, true, false}, {8192, 0, 0, 8192, 8192, 0}},
      {"none", {false, false, false, false, false, false}, {0, 0, 0, 0, 0, 0}},
  };
  // The marks come from the clocks set below, which the display uses while
  // no power manager runs: DPM stays off on this board.
  orv::si_dpm_setting = 0;
  Vezizu b;
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    // These clocks count in 10 kHz: 80000 is 800 MHz and appears as 800000 kHz in the reference
    // below, 100000 as 1000000.
    a->pm.current_sclk = 80000;
    a->pm.current_mclk = 100000;
    b.poke(d6::mmMC_SHARED_CHMAP, 1u << 12);   // 2 channels
    // Priority 0 leaves the always-on bit to the bandwidth checks instead of forcing it.
    a->mode_info.disp_priority = 0;
    std::vector<u32> sets[6];
    for (int i = 0; i < 6; i++) {
      const u32 mask = 4 * (d6::mmDPG_WATERMARK_MASK_CONTROL + d6::CRTC_OFFSETS[i]);
      // On each write of the urgency register, notes which watermark set the mask register selects
      // at that moment. The final register values could not show this, as both sets are written
      // through the same address.
      b.board.gpu->regs().on_write(4 * (d6::mmDPG_PIPE_URGENCY_CONTROL + d6::CRTC_OFFSETS[i]),
                                   [&, i, mask](uint32_t, uint32_t, uint32_t) {
                                     sets[i].push_back(b.board.gpu->regs().peek(mask) >> 16 & 3);
                                   });
    }
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      u32 heads = 0;
      for (int i = 0; i < 6; i++) {
        give_mode(a->mode_info.crtcs[i], r.on[i], 148500, 1920, 2200);
        // Counts the enabled CRTCs, since the reference shares the memory bandwidth among them.
        heads += r.on[i];
        // The write hooks stay installed across the rows, so the record of the previous row has to
        // be dropped.
        sets[i].clear();
      }
      orv::dce_v6_0_pair_bandwidth_update(a);
      for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        orv::zeduve_crtc* zc = a->mode_info.crtcs[i];
        const u32 off = d6::CRTC_OFFSETS[i];
        EXPECT_EQ(b.reg(d6::mmLB_MEMORY_CTRL + off), 0u);   // split 0 whenever the pair is walked
        // These registers lie 8 dwords apart per pipe and do not follow the CRTC offsets: CRTC 3
        // is at +24.
        EXPECT_EQ(b.reg(d6::mmPIPE0_DMIF_BUFFER_CONTROL + 8 * u32(i)) & 0xF, r.on[i] ? 1u : 0u);
        // Exactly two urgency writes, set 1 and then set 2; disabled CRTCs get them too, so no old
        // watermark stays behind.
        EXPECT_EQ(sets[i], (std::vector<u32>{1, 2}));
        if (!r.on[i]) {
          // 0x10000 is the priority-off bit with a mark of 0.
          EXPECT_EQ(b.reg(d6::mmPRIORITY_A_CNT + off), 0x10000u);
          EXPECT_EQ(b.reg(d6::mmPRIORITY_B_CNT + off), 0x10000u);
          EXPECT_EQ(zc->wm_high, 0u);
          EXPECT_EQ(zc->line_time, 0u);
          continue;
        }
        // The two zeros after the width are the active and blank times, computed just below;
        // channels and clocks repeat the values set on the device above.
        dce_bw_ref::Ref ref{2, 1000000, 800000, 148500, 1920, 0, 0, false, dce_bw_ref::fx(1), heads, 4, r.lb[i], 1};
        // 1920 pixels at 148500 kHz last 12929 ns, rounded down. The product 1920000000 fits in 32
        // bits; widths above 4294 would overflow it.
        ref.active = 1920u * 1000000 / 148500;
        // 14814 is the whole line, 2200 * 1000000 / 148500 rounded down, which leaves 1885 ns of
        // blank. A different total or clock in give_mode needs a new number here.
        ref.blank = 14814 - ref.active;
        // Capped at 65535, the largest value that 16 bits hold.
        const u32 wm = std::min(ref.watermark(), 65535u);
        // One failed check is enough to ask for always-on priority.
        const bool high = !ref.fits_display_dram() || !ref.fits_available() || !ref.hides_latency();
        const u32 mark = ref_mark(wm, 148500, dce_bw_ref::fx(1)) | (high ? 0x100000u : 0u);
        EXPECT_EQ(zc->wm_high, wm);
        // Lines held by the buffer, rounded up: (8192 + 1919) / 1920 = 5, and 0 would come out for
        // an empty buffer.
        EXPECT_EQ(zc->lb_vblank_lead_lines, (r.lb[i] + 1919) / 1920);
        // A and B carry the same mark, as there is no separate low-clock watermark to derive a
        // second one from.
        EXPECT_EQ(b.reg(d6::mmPRIORITY_A_CNT + off), mark);
        EXPECT_EQ(b.reg(d6::mmPRIORITY_B_CNT + off), mark);
      }
    }
  });
  // The setting is global to the process, so it is put back for the tests that run afterwards.
  orv::si_dpm_setting = -1;
}

TEST(Dce6Bandwidth, line_buffer_whole_without_an_other_mode_and_marks_forced_high) {
  Vezizu b;
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    orv::zeduve_crtc* zc = a->mode_info.crtcs[3];
    const u32 off = d6::CRTC_OFFSETS[3];
    give_mode(zc, true, 148500, 1920, 2200);
    // A null other mode means that the partner needs nothing, so the CRTC takes the whole 16384:
    // split value 2 and two DMIF buffers. In the pair walk above it was 8192, split 0 and one
    // buffer.
    EXPECT_EQ(orv::dce_v6_0_line_buffer_adjust(a, zc, &zc->base.mode, nullptr), 16384u);
    EXPECT_EQ(b.reg(d6::mmLB_MEMORY_CTRL + off), 2u << 20);
    EXPECT_EQ(b.reg(d6::mmPIPE0_DMIF_BUFFER_CONTROL + 24) & 0xF, 2u);
    // With the CRTC disabled the size is 0, even though a mode is present and no partner competes.
    give_mode(zc, false, 148500, 1920, 2200);
    EXPECT_EQ(orv::dce_v6_0_line_buffer_adjust(a, zc, &zc->base.mode, nullptr), 0u);

    // Priority 2 forces both marks high; scaled 1.5:1 the mark grows.
    a->pm.current_sclk = 80000;
    a->pm.current_mclk = 100000;
    b.poke(d6::mmMC_SHARED_CHMAP, 2u << 12);
    give_mode(zc, true, 65000, 1024, 1344);
    // 1.5 in fixed point: the value for 3, halved.
    zc->hsc.full = dce_bw_ref::fx(3) / 2;
    // A mark that must come through the call unchanged.
    zc->wm_low = 77;
    a->mode_info.disp_priority = 2;
    orv::dce_v6_0_program_watermarks(a, zc, 8192, 1);
    a->mode_info.disp_priority = 0;
    // Built from the watermark the call has just stored, so this checks the step from watermark to
    // mark; the watermark itself is checked in the pair test.
    const u32 mark = ref_mark(zc->wm_high, 65000, dce_bw_ref::fx(3) / 2);
    EXPECT_EQ(b.reg(d6::mmPRIORITY_A_CNT + off), mark | 0x100000u);
    EXPECT_EQ(b.reg(d6::mmPRIORITY_B_CNT + off), mark | 0x100000u);
    EXPECT_EQ(zc->wm_low, 77u);   // DCE 6 stores no low-clock watermark
  });
}

TEST(Dce6Bandwidth, the_slot_waits_for_the_mode_configuration) {
  Vezizu b;
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    give_mode(a->mode_info.crtcs[0], true, 148500, 1920, 2200);
    // A recognisable value: still there after the first call means the update returned without
    // programming the marks, gone after the second means it did its work.
    b.poke(d6::mmPRIORITY_A_CNT, 0xDEAD);
    a->mode_info.mode_config_initialized = false;
    orv::dce_v6_0_bandwidth_update(a);
    EXPECT_EQ(b.reg(d6::mmPRIORITY_A_CNT), 0xDEADu);
    a->mode_info.mode_config_initialized = true;
    orv::dce_v6_0_bandwidth_update(a);
    EXPECT_NE(b.reg(d6::mmPRIORITY_A_CNT), 0xDEADu);
  });
}

// --- Audio ------------------------------------------------------------------------------

Bytes audio_edid(const char* name, bool hdmi, int speakers) {
  // Builds a base block and one CTA extension. The hdmi flag adds the vendor block that makes the
  // sink HDMI and not DVI; a negative speakers value leaves out the speaker block, so that the
  // driver's default can be tested.
  fxt::BaseBlock base;
  base.name = name;
  base.input = 0x80;
  base.detailed.push_back({148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340});
  // Two-channel PCM at 32/44.1/48 kHz, 16/20/24 bits; 6-channel AC-3.
  const Bytes sads = {uint8_t(1 << 5 | 6), uint8_t(1 << 3 | 1), 0x07, 0x07, uint8_t(2 << 3 | 5), 0x07, 80};
  // The descriptor block's header holds tag 1 and length 6, two descriptors of three bytes. In the
  // AC-3 one the last byte counts in 8 kbit/s, so 80 means 640 kbit/s.
  std::vector<Bytes> blocks = {fxt::cta_video_block({16}), sads};
  if (hdmi) blocks.push_back(fxt::cta_hdmi_vsdb(0x1000, 60));
  // Tag 4 with length 3: the speaker byte and two zero bytes. The length has to match the bytes
  // that follow, or a parser would misread the block after it.
  if (speakers >= 0) blocks.push_back(Bytes{uint8_t(4 << 5 | 3), uint8_t(speakers), 0, 0});
  return fxt::join(fxt::base_block(base), {fxt::cta_block(blocks, {}, 0xf0)});
}

orv::drm_display_mode mode_1080() {
  orv::drm_display_mode m = {};
  // 1080p at 60 Hz: 2200 * 1125 * 60 = 148500000 pixels per second. The timings match the detailed
  // timing in the EDID above.
  m.clock = 148500;
  m.h_display = 1920;
  m.h_sync_start = 2008;
  m.h_sync_end = 2052;
  m.h_total = 2200;
  m.v_display = 1080;
  m.v_sync_start = 1084;
  m.v_sync_end = 1089;
  m.v_total = 1125;
  // Positive horizontal sync (1) and positive vertical sync (4).
  m.flags = 0x5;
  m.crtc_v_display = 1080;
  m.crtc_v_total = 1125;
  return m;
}

struct AudioBoard : Vezizu {
  // A monitor on a connector, detected, its encoder routed to CRTC 0 with
  // AFMT block `dig` attached.
  orv::drm_encoder* attach(const std::string& name, const Bytes& edid, int line, int pin, int dig) {
    board.monitor(line, edid);
    // The hot-plug level is raised before detection runs, so the monitor counts as plugged in by
    // then.
    board.gpu->set_hpd(pin, true);
    orv::drm_connector* c = dce::Board::connector(name);
    EXPECT_NE(c, nullptr);
    (void)c->funcs->detect(c, true);
    // A DisplayPort sink's EDID comes over AUX; the cached copy stands in.
    orv::zeduve_connector* zcon = orv::to_zeduve_connector(c);
    orv::kfree(zcon->edid);
    // The connector owns its EDID and frees it with kfree, so it gets a kernel allocation of its
    // own, not a pointer into the caller's vector.
    zcon->edid = static_cast<orv::edid*>(orv::kmemdup(edid.data(), edid.size(), orv::GFP_KERNEL));
    orv::drm_encoder* enc = nullptr;
    // possible_encoders is a bit mask over encoder indexes. The loop does not stop at a match, so
    // with several candidates the last one is used.
    for (orv::drm_encoder* e : dce::Board::encoders())
      if (c->possible_encoders & (1u << orv::drm_encoder_index(e))) enc = e;
    EXPECT_NE(enc, nullptr);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(enc);
    // Makes all of the encoder's devices active; the encoder mode, DisplayPort or HDMI, is worked
    // out from the connector behind them.
    ze->active_device = ze->devices;
    // Links connector to encoder and encoder to CRTC by hand, in place of a full mode set; the
    // audio code finds its connector and CRTC through these pointers.
    c->encoder = enc;
    enc->crtc = &crtc()->base;
    crtc()->bpc = 8;
    if (auto* d = static_cast<orv::zeduve_encoder_atom_dig*>(ze->enc_priv))
      d->afmt = dce::Board::adev()->mode_info.afmt[dig];
    // Must name the same block as the afmt pointer above: the driver writes through that pointer,
    // and the two accessors below read through this offset. Before attach it is 0, which is block
    // 0.
    afmt_off = d6::DIG_OFFSETS[dig];
    return enc;
  }
  u32 afmt(u32 r) { return reg(r + afmt_off); }
  void afmt_poke(u32 r, u32 v) { poke(r + afmt_off, v); }
  u32 afmt_off = 0;
};

TEST(Dce6Audio, displayport_monitor_gets_dto1_and_secondary_data_but_no_hdmi_packets) {
  AudioBoard b;
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    orv::drm_encoder* enc = b.attach("DP-1", audio_edid("ORV DP", false, 0x0B), 1, 1, 1);
    ASSERT_TRUE(orv::ENCODER_MODE_IS_DP(orv::zeduve_atomrom_encoder_get_encoder_mode(enc)));
    // Starts with a wrong CRTC number and without the DTO select bit, so 0x10 afterwards shows
    // that the field was replaced and DTO1 chosen.
    b.poke(d6::mmDCCG_AUDIO_DTO_SOURCE, 0x7);
    // A bit outside the enables, which must survive: 0x20000 | 0x1111 = 0x21111.
    b.afmt_poke(d6::mmDP_SEC_CNTL, 0x20000);
    const orv::drm_display_mode m = mode_1080();
    orv::dce_v6_0_audio_encoder_mode_set(enc, &m);

    const u32 speaker = b.model->endpoint(0, d6::AZ_CHANNEL_SPEAKER);
    EXPECT_EQ(speaker & (3u << 16), 1u << 17);   // DisplayPort connection
    EXPECT_EQ(speaker & 0x7F, 0x0Bu);
    // PCM: 2 channels (field 1), rates 0x07, sizes 0x07, rates again on top.
    EXPECT_EQ(b.model->endpoint(0, 0x28), 0x1u | 0x07u << 8 | 0x07u << 16 | 0x07u << 24);
    // Field 5 means six channels: with rates 0x07 and the bitrate byte 80 (0x50) the word is
    // 0x500705.
    EXPECT_EQ(b.model->endpoint(0, 0x29), 0x5u | 0x07u << 8 | 80u << 16);   // AC-3
    EXPECT_EQ(b.reg(d6::mmDCCG_AUDIO_DTO_SOURCE), 0x10u);   // CRTC 0, DTO1 selected
    EXPECT_EQ(b.reg(d6::mmDCCG_AUDIO_DTO1_PHASE), 24000u);
    // The display clock counts in 10 kHz, so times 10 gives kHz, the unit of the phase 24000,
    // which is 24 MHz.
    EXPECT_EQ(b.reg(d6::mmDCCG_AUDIO_DTO1_MODULE), a->clock.default_dispclk * 10);
    EXPECT_EQ(b.reg(d6::mmDCCG_AUDIO_DTO0_MODULE), 0u);
    EXPECT_EQ(b.afmt(d6::mmDP_SEC_CNTL), 0x21111u);
    EXPECT_EQ(b.afmt(d6::mmDP_SEC_TIMESTAMP), 0x1u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_VBI_PACKET_CONTROL), 0u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_ACR_PACKET_CONTROL), 0u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_ACR_32_0), 0u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_INFOFRAME_CONTROL0), 0u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_INFOFRAME_CONTROL1), 0x200u);   // AVI line only
    EXPECT_EQ(b.afmt(d6::mmAFMT_AUDIO_PACKET_CONTROL), 0x4000801u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_GC) & 1u, 0u);
    EXPECT_EQ(b.model->endpoint(0, d6::AZ_HOT_PLUG_CONTROL), d6::AZ_AUDIO_ENABLED);
    // Switching the encoder off disables its AFMT block on DisplayPort too.
    orv::dce_v8_0_encoder_disable(enc);
    EXPECT_FALSE(a->mode_info.afmt[1]->enabled);
    EXPECT_EQ(b.model->endpoint(0, d6::AZ_HOT_PLUG_CONTROL), 0u);
  });
}

TEST(Dce6Audio, hdmi_programs_dto0_and_the_acr_fields_keeping_other_bits) {
  AudioBoard b;
  b.board.run([&] {
    orv::drm_encoder* enc = b.attach("HDMI-A-1", audio_edid("ORV HDMI", true, -1), 0, 0, 0);
    ASSERT_EQ(orv::zeduve_atomrom_encoder_get_encoder_mode(enc), orv::ATOM_ENCODER_MODE_HDMI);
    // The reverse of the DisplayPort case: the DTO select bit starts set and has to be cleared
    // together with the CRTC number.
    b.poke(d6::mmDCCG_AUDIO_DTO_SOURCE, 0x17);
    // Bit 31 and bit 1 lie outside the fields being set and must still be there in 0x80001102.
    b.afmt_poke(d6::mmHDMI_ACR_PACKET_CONTROL, 0x80000002);
    // The marks fill the bits beside each field: the low 12 under CTS, which starts at bit 12, and
    // in the next register the top 12 above the 20-bit N.
    b.afmt_poke(d6::mmHDMI_ACR_32_0, 0xABC);
    b.afmt_poke(d6::mmHDMI_ACR_32_1, 0xFFF00000);
    b.afmt_poke(d6::mmHDMI_AUDIO_PACKET_CONTROL, 0xFFFFFFFF);
    const orv::drm_display_mode m = mode_1080();
    orv::dce_v6_0_audio_encoder_mode_set(enc, &m);
    EXPECT_EQ(b.afmt(d6::mmHDMI_ACR_PACKET_CONTROL), 0x80001102u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_ACR_32_0), 148500u << 12 | 0xABC);
    // N is 4096, 6272 and 6144 for 32, 44.1 and 48 kHz, the values HDMI recommends. With N 4096,
    // CTS equals the pixel clock in kHz: 148500000 * 4096 / (128 * 32000) = 148500.
    EXPECT_EQ(b.afmt(d6::mmHDMI_ACR_32_1), 0xFFF00000u | 4096);
    EXPECT_EQ(b.afmt(d6::mmHDMI_ACR_44_1), 6272u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_ACR_48_1), 6144u);
    // From all ones the fields in 0x1F0030 are cleared and 0x30010 is written, giving 0xFFE3FFDF;
    // a plain OR would leave all ones.
    EXPECT_EQ(b.afmt(d6::mmHDMI_AUDIO_PACKET_CONTROL), (0xFFFFFFFFu & ~0x1F0030u) | 0x30010u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_VBI_PACKET_CONTROL), 0x31u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_INFOFRAME_CONTROL0), 0x33u);
    EXPECT_EQ(b.afmt(d6::mmHDMI_INFOFRAME_CONTROL1), 0x202u);
    EXPECT_EQ(b.afmt(d6::mmAFMT_60958_2), 0x876543u);
    EXPECT_EQ(b.afmt(d6::mmDP_SEC_CNTL), 0u);
    EXPECT_EQ(b.reg(d6::mmDCCG_AUDIO_DTO_SOURCE), 0x0u);   // CRTC 0, DTO0
    EXPECT_EQ(b.reg(d6::mmDCCG_AUDIO_DTO0_MODULE), 148500u);
    // This EDID has no speaker block, so the allocation falls back to 5; bit 16 marks an HDMI
    // connection, where DisplayPort has bit 17.
    EXPECT_EQ(b.model->endpoint(0, d6::AZ_CHANNEL_SPEAKER) & 0x3007F, 1u << 16 | 5);
    // Deep colour: bit 0x100 cleared, 0x1000 set.
    b.crtc()->bpc = 10;
    // Plants 0x100 as an 8-bit mode would leave it: 0x80000102 must become 0x80001002, with 0x2
    // and bit 31 kept.
    b.afmt_poke(d6::mmHDMI_ACR_PACKET_CONTROL, 0x80000102);
    orv::dce_v6_0_audio_encoder_mode_set(enc, &m);
    EXPECT_EQ(b.afmt(d6::mmHDMI_ACR_PACKET_CONTROL), 0x80001002u);
  });
}

TEST(Dce6Audio, only_pins_with_a_jack_are_used) {
  struct Row {
    u32 connectivity[6];
    int chosen;   // -1: none
  };
  // Connectivity 0 is a jack, and the lowest such pin wins: pins 0 and 1 hold 2 and 3 in the first
  // row, so pin 2 is taken. The last row has no 0, so no pin is.
  const Row rows[] = {{{2, 3, 0, 0, 0, 0}, 2}, {{1, 1, 1, 3, 0, 1}, 4}, {{2, 3, 1, 2, 3, 1}, -1}};
  AudioBoard b;
  b.board.run([&] {
    orv::drm_encoder* enc = b.attach("HDMI-A-1", audio_edid("ORV HDMI", true, -1), 0, 0, 0);
    const orv::drm_display_mode m = mode_1080();
    for (const Row& r : rows) {
      for (int p = 0; p < 6; p++) {
        b.model->set_endpoint(p, d6::AZ_CONFIGURATION_DEFAULT, r.connectivity[p] << 30);
        // Clears the enable left by the previous row, so that an enabled pin can be put down to
        // this row's choice.
        b.model->set_endpoint(p, d6::AZ_HOT_PLUG_CONTROL, 0);
      }
      // With no pin found the source register must not be written, so 0xFF has to stay; otherwise
      // it takes the pin number.
      b.afmt_poke(d6::mmAFMT_AUDIO_SRC_CONTROL, 0xFF);
      // The log keeps growing over the rows, so the message is counted as a difference.
      const size_t before = b.board.lines_with("No connected audio pins found!").size();
      orv::dce_v6_0_audio_encoder_mode_set(enc, &m);
      for (int p = 0; p < 6; p++)
        EXPECT_EQ(b.model->endpoint(p, d6::AZ_HOT_PLUG_CONTROL), p == r.chosen ? d6::AZ_AUDIO_ENABLED : 0u) << p;
      EXPECT_EQ(b.afmt(d6::mmAFMT_AUDIO_SRC_CONTROL), r.chosen < 0 ? 0xFFu : u32(r.chosen));
      EXPECT_EQ(b.board.lines_with("No connected audio pins found!").size() - before, r.chosen < 0 ? 1u : 0u);
    }
  });
}

TEST(Dce6Audio, a_failing_avi_infoframe_still_enables_the_pin_and_unmutes) {
  AudioBoard b;
  b.board.run([&] {
    orv::drm_encoder* enc = b.attach("HDMI-A-1", audio_edid("ORV HDMI", true, -1), 0, 0, 0);
    orv::drm_display_mode m = mode_1080();
    // VIC 16 is a 16:9 format, so packing the infoframe with 64:27 fails with -22. The mode set
    // has to log that and carry on, or the monitor would stay muted.
    m.picture_aspect = orv::HDMI_PICTURE_ASPECT_64_27;   // not the aspect of VIC 16
    b.afmt_poke(d6::mmHDMI_GC, 0x10);
    orv::dce_v6_0_audio_encoder_mode_set(enc, &m);
    EXPECT_EQ(b.board.lines_with("failed to setup AVI infoframe: -22").size(), 1u);
    EXPECT_EQ(b.afmt(d6::mmAFMT_AVI_INFO0), 0u);
    // Compare 0x202 in the HDMI test: without a valid infoframe the 0x200 part stays clear.
    EXPECT_EQ(b.afmt(d6::mmHDMI_INFOFRAME_CONTROL1), 0x2u);   // no AVI line
    EXPECT_EQ(b.afmt(d6::mmHDMI_GC), 0x10u);                  // unmuted, other bits kept
    EXPECT_EQ(b.model->endpoint(0, d6::AZ_HOT_PLUG_CONTROL), d6::AZ_AUDIO_ENABLED);
    // AV mute on its own.
    orv::dce_v6_0_set_avmute(enc, true);
    EXPECT_EQ(b.afmt(d6::mmHDMI_GC), 0x11u);
  });
}

// --- PLL choice -------------------------------------------------------------------------

TEST(Dce6Pll, displayport_takes_ppll0_and_other_modes_ppll2_then_ppll1) {
  AudioBoard b;
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    orv::drm_encoder* dp = b.attach("DP-1", audio_edid("ORV DP", false, -1), 1, 1, 1);
    orv::zeduve_crtc* zc = b.crtc();
    orv::drm_display_mode m = mode_1080();
    orv::drm_display_mode adj = m;
    const orv::u32 ext = a->clock.dp_extclk;
    // Without an external DisplayPort clock the encoder needs a PLL of its own. The ids do not
    // follow the names: 2 is PPLL0 and 1 is PPLL2.
    a->clock.dp_extclk = 0;
    EXPECT_TRUE(orv::dce_v8_0_crtc_mode_fixup(&zc->base, &m, &adj));
    EXPECT_EQ(zc->pll_id, 2u);   // PPLL0
    a->clock.dp_extclk = 27000;
    // The fixup may change the adjusted mode, so each run starts from a fresh copy.
    adj = m;
    EXPECT_TRUE(orv::dce_v8_0_crtc_mode_fixup(&zc->base, &m, &adj));
    // With an external clock present no PLL is taken, and invalid is the right answer although the
    // fixup succeeds.
    EXPECT_EQ(zc->pll_id, orv::ZEDUVE_PLL_INVALID);
    a->clock.dp_extclk = ext;
    // HDMI on the same CRTC: the first free of PPLL2 and PPLL1.
    dp->crtc = nullptr;
    // The DisplayPort encoder was unlinked first, because attach puts this one on the same CRTC
    // and two encoders there would leave the choice of mode unclear.
    b.attach("HDMI-A-1", audio_edid("ORV HDMI", true, -1), 0, 0, 0);
    adj = m;
    EXPECT_TRUE(orv::dce_v8_0_crtc_mode_fixup(&zc->base, &m, &adj));
    EXPECT_EQ(zc->pll_id, 1u);   // PPLL2
  });
}

}  // namespace
// Rizov has two of everything (pins, digital blocks, audio pins): the pin
// operations and the hot-plug vector refuse the four other pins that the
// register table names, and every other number.
TEST(Dce6Block, rizov_pin_operations_refuse_pins_past_its_two) {
  namespace d = orv::regs::dce8;
  dce_flip::FlipBoard b(orv::CHIP_RIZOV);
  // Raises all six pins, including four the chip does not have, so a false reading below comes
  // from the pin count and not from a low level.
  for (int p = 0; p < 6; p++) b.board.gpu->set_hpd(p, true);
  // The refusals are reported as debug messages, so the categories and the console level are
  // opened up for the checks on log lines.
  orv::drm_debug_mask = orv::DRM_UT_CORE | orv::DRM_UT_DRIVER;
  orv::console_set_level(8);
  b.board.run([&] {
    orv::zeduve_device* a = dce::Board::adev();
    ASSERT_EQ(a->mode_info.num_hpd, 2);
    EXPECT_EQ(a->mode_info.num_dig, 2);
    EXPECT_NE(a->mode_info.afmt[1], nullptr);
    EXPECT_EQ(a->mode_info.afmt[2], nullptr);
    EXPECT_EQ(a->mode_info.audio.num_pins, 2);
    EXPECT_EQ(a->hpd_irq.num_types, 2u);
    // Covers both ends: a negative number, the first pin past the count, the last one the register
    // table names, and numbers beyond the table.
    for (const int p : {-1, 0, 1, 2, 5, 6, 255}) EXPECT_EQ(orv::dce_v8_0_hpd_sense(a, p), p == 0 || p == 1) << p;
    auto& regs = b.board.gpu->regs();
    const u32 ic2 = 4 * (d::mmDC_HPD1_INT_CONTROL + d::HPD_OFFSETS[2]);
    const u32 before = regs.peek(ic2);
    orv::dce_v8_0_hpd_set_polarity(a, 2);
    // A refused pin still returns 0; the refusal shows in the unchanged register and in the log
    // line.
    EXPECT_EQ(orv::dce_v8_0_set_hpd_irq_state(a, &a->hpd_irq, 2, 1), 0);
    EXPECT_EQ(regs.peek(ic2), before) << "pin 2's registers are not this chip's";
    EXPECT_EQ(b.board.lines_with("invalid hdp 2").size(), 1u);
    orv::zeduve_iv_entry e = {};
    // Source 42 is the hot-plug vector and the data word holds the pin, here 2.
    e.src_id = 42;
    e.src_data[0] = 2;
    EXPECT_EQ(orv::dce_v8_0_hpd_irq(a, &a->hpd_irq, &e), 0);
    EXPECT_EQ(b.board.lines_with("Unhandled interrupt: 42 2").size(), 1u);
    // The handler's message counts pins from 1, so pin 2 would be HPD3.
    EXPECT_EQ(b.board.lines_with("IH: HPD3").size(), 0u);
  });
  // Both settings are global, so they are put back for the tests that follow.
  orv::drm_debug_mask = 0;
  orv::console_set_level(6);
}

}  // namespace dce6_test
