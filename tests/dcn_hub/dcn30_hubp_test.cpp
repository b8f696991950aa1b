// DCN 3.0 display hub pipe: its table, the flip that writes only the pairs
// an address type uses (VMID kept on immediate flips, the stereo field),
// DCC control and independent blocks, the surface configuration with the
// packer count, the read-back, the initialisation write, hardware-mode
// dynamic metadata and the setup's dynamic-metadata deadline.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubp.h"
#include "tests/dcn_hub/dcn_hub_rig.h"

namespace dcn30hubp {

using dcnhub::u32;
namespace r20 = orv::regs::dcn20;
namespace r21 = orv::regs::dcn21;
namespace r30 = orv::regs::dcn30;

// Every test drives pipe 2 through its function table and then looks at two things: the log of
// writes, for order and for what was left alone, and the register contents, for the final values.
// The helpers split the address writes from the control writes so that tests can state the address
// order alone.
class Dcn30Hubp : public dcnhub::HubTest {
 protected:
  orv::dcn_hubp_registers hregs{};
  orv::dcn_hubp_shift shift{};
  orv::dcn_hubp_mask mask{};
  orv::dcn30_hubp pipe{};

  // The shift, mask and register tables must be ready before construction, and the instance number
  // 2 has to agree here, in the constructor call and in reg(), or the tests would look at another
  // pipe's registers.
  void SetUp() override {
    HubTest::SetUp();
    orv::dcn30_hubp_shift_mask_init(&shift, &mask);
    orv::dcn30_hubp_regs_init(&hregs, dcnhub::kSeg2, 2);
    EXPECT_TRUE(orv::hubp3_construct(&pipe, &ctx, 2, &hregs, &shift, &mask));
  }
  orv::hubp* hp() { return &pipe.base; }
  const orv::hubp_funcs* f() { return pipe.base.funcs; }
  static constexpr u32 reg(u32 rel) { return hubp(2, rel); }
  // Empties the log but not the registers, so written() covers this flip alone while peek can
  // still show values left by earlier flips. The hook must report success even when the flip
  // writes no address.
  void flip(const orv::dc_plane_address& a, bool immediate = false) {
    cgs.writes.clear();
    bool ok = false;
    machine.run_program([&] { ok = f()->hubp_program_surface_flip_and_addr(hp(), &a, immediate); });
    EXPECT_TRUE(ok);
  }
  // The address registers written by the last flip, in order.
  std::vector<u32> address_writes() const {
    // Works by exclusion: the three control registers a flip may touch are dropped and the rest is
    // kept, so an unexpected write to any other register also shows up in the comparison.
    std::vector<u32> out;
    for (u32 r : written())
      if (r != reg(r20::HUBP_DCSURF_FLIP_CONTROL) && r != reg(r20::HUBP_VMID_SETTINGS_0) &&
          r != reg(r20::HUBP_DCSURF_SURFACE_CONTROL))
        out.push_back(r);
    return out;
  }
  // Tells whether the pipe is in stereo flipping: 1 after a stereo flip, 0 after the other kinds.
  u32 third_flip_mode() const {
    return field(peek(reg(r20::HUBP_DCSURF_FLIP_CONTROL)), r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_IN_STEREOSYNC__SHIFT,
                 r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_IN_STEREOSYNC_MASK);
  }
  u32 surface_control(u32 shift_, u32 mask_) const {
    return field(peek(reg(r20::HUBP_DCSURF_SURFACE_CONTROL)), shift_, mask_);
  }
};

// Each macro expands to two list entries, high half first, because the expected lists compare the
// exact write order and a 64-bit address goes out high before low.
#define HI_LO(name) reg(r20::HUBP_DCSURF_##name##_HIGH), reg(r20::HUBP_DCSURF_##name)
#define HI_LO_C(name) reg(r20::HUBP_DCSURF_##name##_HIGH_C), reg(r20::HUBP_DCSURF_##name##_C)
// The second-plane registers of the secondary surface come from the DCN 3.0 register set, unlike
// the other pairs.
#define HI_LO_30C(name) reg(r30::HUBP_DCSURF_##name##_HIGH_C), reg(r30::HUBP_DCSURF_##name##_C)

// Records which generation fills each slot; null slots have no function, so callers must check
// them. Creation is tested at its limit: instance 5 works and 6 gives null.
TEST_F(Dcn30Hubp, table_slots_and_create) {
  EXPECT_EQ(pipe.base.opp_id, 15);
  EXPECT_EQ(pipe.base.mpcc_id, 15);
  EXPECT_EQ(f()->hubp_setup, &orv::hubp3_setup);
  EXPECT_EQ(f()->hubp_setup_interdependent, &orv::hubp2_setup_interdependent);
  EXPECT_EQ(f()->dcc_control, &orv::hubp3_dcc_control);
  EXPECT_EQ(f()->mem_program_viewport, &orv::hubp1_mem_program_viewport);
  EXPECT_EQ(f()->hubp_program_surface_flip_and_addr, &orv::hubp3_program_surface_flip_and_addr);
  EXPECT_EQ(f()->hubp_set_vm_system_aperture_settings, &orv::hubp3_set_vm_system_aperture_settings);
  EXPECT_EQ(f()->hubp_program_surface_config, &orv::hubp3_program_surface_config);
  EXPECT_EQ(f()->set_blank, &orv::hubp2_set_blank);
  EXPECT_EQ(f()->set_cursor_position, &orv::hubp2_cursor_set_position);
  EXPECT_EQ(f()->hubp_read_state, &orv::hubp3_read_state);
  EXPECT_EQ(f()->hubp_init, &orv::hubp3_init);
  EXPECT_EQ(f()->dmdata_set_attributes, &orv::hubp3_dmdata_set_attributes);
  EXPECT_EQ(f()->hubp_in_blank, &orv::hubp1_in_blank);
  EXPECT_EQ(f()->hubp_set_pipe_disable_direct, &orv::hubp1_set_pipe_disable_direct);
  EXPECT_EQ(f()->hubp_set_interrupt_bit, &orv::hubp1_set_interrupt_bit);
  EXPECT_EQ(f()->validate_dml_output, nullptr);
  EXPECT_EQ(f()->hubp_set_vm_context0_settings, nullptr);
  EXPECT_EQ(f()->hubp_get_underflow_status, nullptr);
  EXPECT_EQ(f()->set_unbounded_requesting, nullptr);
  // Creation allocates, and the caller owns the result and releases it with kfree. The ASSERT
  // leaves only this lambda when it fails, which is enough to keep the lines after it from using a
  // null pointer.
  machine.run_program([&] {
    orv::hubp* h = orv::dcn30_hubp_create(&ctx, 5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->inst, 5);
    h->funcs->hubp_init(h);
    EXPECT_EQ(peek(hubp(5, r21::HUBP_HUBP_INIT_CNTL)), 0x04000000u);
    orv::kfree(h);
    EXPECT_EQ(orv::dcn30_hubp_create(&ctx, 6), nullptr);
  });
}

TEST_F(Dcn30Hubp, graphics_flip_writes_meta_before_surface_and_only_when_set) {
  orv::dc_plane_address a{};
  a.type = orv::PLN_ADDR_TYPE_GRAPHICS;
  // The address is split at bit 32, giving 0x42 for the high register and 0x0010'0000 for the low
  // one. The meta address stays 0, so no meta pair is expected.
  a.grph.addr.quad_part = 0x0000'0042'0010'0000ull;
  a.tmz_surface = true;
  a.vmid = 3;
  flip(a, false);
  // The whole sequence is fixed, not just the set of registers: flip control, VMID and protection
  // flags are in place before the address pair goes out, and the low half is the last write.
  EXPECT_EQ(written(), (std::vector<u32>{reg(r20::HUBP_DCSURF_FLIP_CONTROL), reg(r20::HUBP_VMID_SETTINGS_0),
                                         reg(r20::HUBP_DCSURF_FLIP_CONTROL), reg(r20::HUBP_DCSURF_FLIP_CONTROL),
                                         reg(r20::HUBP_DCSURF_SURFACE_CONTROL), HI_LO(PRIMARY_SURFACE_ADDRESS)}));
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH)), 0x42u);
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS)), 0x00100000u);
  EXPECT_EQ(peek(reg(r20::HUBP_VMID_SETTINGS_0)) & 0xF, 3u);
  // Only the primary and primary meta protection flags.
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_SURFACE_CONTROL)) & 0xFFFFF,
            r20::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_TMZ_MASK |
                r20::DCSURF_SURFACE_CONTROL__PRIMARY_META_SURFACE_TMZ_MASK);
  // The pipe remembers the requested address, so software can later tell what was asked for.
  EXPECT_EQ(pipe.base.request_address.grph.addr.quad_part, a.grph.addr.quad_part);

  // With a meta address, the meta pair first; an immediate flip keeps the VMID.
  a.grph.meta_addr.quad_part = 0x0000'0043'0000'0000ull;
  // Differs from the 3 programmed by the first flip, so an immediate flip that wrote the VMID
  // would be seen in the register as well as in the log.
  a.vmid = 7;
  flip(a, true);
  EXPECT_EQ(address_writes(), (std::vector<u32>{HI_LO(PRIMARY_META_SURFACE_ADDRESS), HI_LO(PRIMARY_SURFACE_ADDRESS)}));
  EXPECT_TRUE(writes_to(reg(r20::HUBP_VMID_SETTINGS_0)).empty());
  EXPECT_EQ(peek(reg(r20::HUBP_VMID_SETTINGS_0)) & 0xF, 3u);
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH)), 0x43u);
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_FLIP_CONTROL)) & r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK,
            r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK);

  // No surface: only the flip control and the VMID.
  orv::dc_plane_address zero{};
  // An all-zero address is accepted and reported as success, yet neither the address pairs nor the
  // protection flags are written.
  flip(zero, false);
  EXPECT_TRUE(address_writes().empty());
  EXPECT_TRUE(writes_to(reg(r20::HUBP_DCSURF_SURFACE_CONTROL)).empty());
}

TEST_F(Dcn30Hubp, stereo_flip_writes_eight_pairs_and_sets_the_stereo_field_until_the_next_flip) {
  orv::dc_plane_address s{};
  s.type = orv::PLN_ADDR_TYPE_GRPH_STEREO;
  // The eight addresses share the high half 1 and differ in the low half, so a pair sent to the
  // wrong register is caught by its low value.
  auto& st = s.grph_stereo;
  st.left_addr.quad_part = 0x1'0000'1000ull;
  st.left_meta_addr.quad_part = 0x1'0000'2000ull;
  st.right_addr.quad_part = 0x1'0000'3000ull;
  st.right_meta_addr.quad_part = 0x1'0000'4000ull;
  st.left_alpha_addr.quad_part = 0x1'0000'5000ull;
  st.left_alpha_meta_addr.quad_part = 0x1'0000'6000ull;
  st.right_alpha_addr.quad_part = 0x1'0000'7000ull;
  st.right_alpha_meta_addr.quad_part = 0x1'0000'8000ull;
  s.tmz_surface = true;
  // Sets the second flip-mode field beforehand, so that finding it at 0 afterwards proves the flip
  // cleared it.
  poke(reg(r20::HUBP_DCSURF_FLIP_CONTROL), r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_MODE_FOR_STEREOSYNC_MASK);
  flip(s);
  // All meta pairs come before all surface pairs. Within each group the right eye goes before the
  // left and alpha before colour, which leaves the left colour surface, the primary one, for last.
  EXPECT_EQ(address_writes(),
            (std::vector<u32>{HI_LO_30C(SECONDARY_META_SURFACE_ADDRESS), HI_LO(SECONDARY_META_SURFACE_ADDRESS),
                              HI_LO_C(PRIMARY_META_SURFACE_ADDRESS), HI_LO(PRIMARY_META_SURFACE_ADDRESS),
                              HI_LO_30C(SECONDARY_SURFACE_ADDRESS), HI_LO(SECONDARY_SURFACE_ADDRESS),
                              HI_LO_C(PRIMARY_SURFACE_ADDRESS), HI_LO(PRIMARY_SURFACE_ADDRESS)}));
  // Ties each register to its source: right eye addresses go to the secondary registers, left eye
  // ones to the primary, and alpha to the second-plane registers. For example the right alpha meta
  // address, 0x1'0000'8000, leaves 0x8000 in the low half.
  struct Want {
    u32 low_reg, value;
  } want[] = {{reg(r30::HUBP_DCSURF_SECONDARY_META_SURFACE_ADDRESS_C), 0x8000},
              {reg(r20::HUBP_DCSURF_SECONDARY_META_SURFACE_ADDRESS), 0x4000},
              {reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_C), 0x6000},
              {reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS), 0x2000},
              {reg(r30::HUBP_DCSURF_SECONDARY_SURFACE_ADDRESS_C), 0x7000},
              {reg(r20::HUBP_DCSURF_SECONDARY_SURFACE_ADDRESS), 0x3000},
              {reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_C), 0x5000},
              {reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS), 0x1000}};
  for (const Want& w : want) EXPECT_EQ(peek(w.low_reg), w.value) << w.low_reg;
  EXPECT_EQ(peek(reg(r30::HUBP_DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH_C)), 1u);
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_SURFACE_CONTROL)) & 0xF0000u, 0xF0000u);   // all four meta flags
  EXPECT_EQ(third_flip_mode(), 1u);
  // The second flip-mode field goes to 0 on every flip.
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_FLIP_CONTROL)) & r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_MODE_FOR_STEREOSYNC_MASK,
            0u);

  // Without metas only the four surface pairs; a zero right address writes none.
  st.left_meta_addr.quad_part = 0;
  // Only the two colour metas are cleared. The alpha metas are still 0x6000 and 0x8000, but they
  // are not written on their own.
  st.right_meta_addr.quad_part = 0;
  flip(s);
  EXPECT_EQ(address_writes(), (std::vector<u32>{HI_LO_30C(SECONDARY_SURFACE_ADDRESS), HI_LO(SECONDARY_SURFACE_ADDRESS),
                                                HI_LO_C(PRIMARY_SURFACE_ADDRESS), HI_LO(PRIMARY_SURFACE_ADDRESS)}));
  // The left address is still set, yet nothing goes out: both eyes are needed for a stereo flip.
  // The stereo field is set all the same, as it follows the address type and not the addresses.
  st.right_addr.quad_part = 0;
  flip(s);
  EXPECT_TRUE(address_writes().empty());
  EXPECT_EQ(third_flip_mode(), 1u);

  orv::dc_plane_address g{};
  g.type = orv::PLN_ADDR_TYPE_GRAPHICS;
  g.grph.addr.quad_part = 0x9000;
  // An ordinary flip must take the pipe out of stereo mode again, otherwise the setting from the
  // flips above would stay in the register.
  flip(g);
  EXPECT_EQ(third_flip_mode(), 0u);
}

TEST_F(Dcn30Hubp, video_and_alpha_plane_flips_share_the_two_plane_layout) {
  // Both kinds get the same four numbers, so one set of expectations serves them: luma or colour
  // goes to the main registers, chroma or alpha to the second-plane registers.
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind);
    orv::dc_plane_address a{};
    if (kind == 0) {
      a.type = orv::PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
      a.video_progressive.luma_addr.quad_part = 0xA000;
      a.video_progressive.luma_meta_addr.quad_part = 0xB000;
      a.video_progressive.chroma_addr.quad_part = 0xC000;
      a.video_progressive.chroma_meta_addr.quad_part = 0xD000;
    } else {
      a.type = orv::PLN_ADDR_TYPE_RGBEA;
      a.rgbea.addr.quad_part = 0xA000;
      a.rgbea.meta_addr.quad_part = 0xB000;
      a.rgbea.alpha_addr.quad_part = 0xC000;
      a.rgbea.alpha_meta_addr.quad_part = 0xD000;
    }
    flip(a);
    // The second plane goes before the first here too, in the meta group and in the surface group,
    // so the primary surface pair again ends the sequence.
    EXPECT_EQ(address_writes(),
              (std::vector<u32>{HI_LO_C(PRIMARY_META_SURFACE_ADDRESS), HI_LO(PRIMARY_META_SURFACE_ADDRESS),
                                HI_LO_C(PRIMARY_SURFACE_ADDRESS), HI_LO(PRIMARY_SURFACE_ADDRESS)}));
    EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS)), 0xA000u);
    EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS)), 0xB000u);
    EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_C)), 0xC000u);
    EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_C)), 0xD000u);
    EXPECT_EQ(third_flip_mode(), 0u);
    // No first-plane meta: no meta pair at all, the second plane's meta too.
    if (kind == 0) a.video_progressive.luma_meta_addr.quad_part = 0;
    else a.rgbea.meta_addr.quad_part = 0;
    flip(a);
    EXPECT_EQ(address_writes(), (std::vector<u32>{HI_LO_C(PRIMARY_SURFACE_ADDRESS), HI_LO(PRIMARY_SURFACE_ADDRESS)}));
    // A missing second plane writes nothing.
    if (kind == 0) a.video_progressive.chroma_addr.quad_part = 0;
    else a.rgbea.alpha_addr.quad_part = 0;
    // The first plane still has its address 0xA000, but a two-plane flip is all or nothing, so not
    // even the protection flags are written.
    flip(a);
    EXPECT_TRUE(address_writes().empty());
    EXPECT_TRUE(writes_to(reg(r20::HUBP_DCSURF_SURFACE_CONTROL)).empty());
  }
}

// A type the flip does not know is logged but is no failure: the call returns true and the request
// is remembered like any other.
TEST_F(Dcn30Hubp, unknown_address_type_logs_line_314_and_writes_no_address) {
  orv::dc_plane_address a{};
  a.type = static_cast<orv::dc_plane_addr_type>(9);
  // Non-zero on purpose, so that the absence of address writes comes from the type and not from an
  // empty address.
  a.grph.addr.quad_part = 0x1000;
  std::string board = on_board([&] {
    cgs.writes.clear();
    EXPECT_TRUE(f()->hubp_program_surface_flip_and_addr(hp(), &a, false));
  });
  // The function name and the number are matched as plain text, so the message must keep both,
  // followed directly by the end of the line.
  EXPECT_NE(board.find("hubp3_program_surface_flip_and_addr():314\n"), std::string::npos) << board;
  EXPECT_TRUE(address_writes().empty());
  EXPECT_EQ(pipe.base.request_address.type, a.type);
}

TEST_F(Dcn30Hubp, dcc_control_writes_the_setting_itself) {
  // The block setting 2 must arrive as 2, not reduced to an on/off flag, and both it and the
  // enable go to the primary and the secondary surface alike.
  machine.run_program([&] { f()->dcc_control(hp(), true, 2); });
  auto sc = [&](u32 s, u32 m) { return surface_control(s, m); };
  EXPECT_EQ(sc(r20::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_EN__SHIFT,
               r20::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_EN_MASK), 1u);
  EXPECT_EQ(sc(r20::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_EN__SHIFT,
               r20::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_EN_MASK), 1u);
  EXPECT_EQ(sc(r30::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_IND_BLK__SHIFT,
               r30::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_IND_BLK_MASK), 2u);
  EXPECT_EQ(sc(r30::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_IND_BLK__SHIFT,
               r30::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_IND_BLK_MASK), 2u);
  machine.run_program([&] { f()->dcc_control(hp(), false, 0); });
  // The register started at 0, so a full zero shows that switching off clears both enables and
  // both block settings and sets nothing else.
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_SURFACE_CONTROL)), 0u);
}

TEST_F(Dcn30Hubp, surface_config_sets_independent_blocks_packers_and_tiling_flags) {
  orv::dc_tiling_info tiling{};
  tiling.gfx9.swizzle = orv::DC_SW_4KB_D;
  // Counts are stored as log2 and the interleave as given: 8 pipes become 3 and 4 compressed
  // fragments become 2, while the interleave of 2 stays 2.
  tiling.gfx9.num_pipes = 8;
  tiling.gfx9.pipe_interleave = 2;
  tiling.gfx9.max_compressed_frags = 4;
  tiling.gfx9.num_pkrs = 0;          // left 0 on parts other than DCN 3.0
  tiling.gfx9.meta_linear = true;
  tiling.gfx9.rb_aligned = true;
  tiling.gfx9.pipe_aligned = true;   // not a DCN 3.0 field
  orv::plane_size size{};
  size.surface_size = {0, 0, 1920, 1080};
  size.surface_pitch = 1920;
  orv::dc_plane_dcc_param dcc{};
  dcc.enable = true;
  dcc.meta_pitch = 1920;
  dcc.independent_64b_blks = true;   // setting 0 becomes 1
  dcc.dcc_ind_blk = 0;
  dcc.independent_64b_blks_c = false;
  dcc.dcc_ind_blk_c = 0;             // stays 0
  poke(reg(r20::HUBP_DCSURF_TILING_CONFIG), r20::DCSURF_TILING_CONFIG__PIPE_ALIGNED_MASK);
  machine.run_program([&] {
    f()->hubp_program_surface_config(hp(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, &size,
                                     orv::ROTATION_ANGLE_0, &dcc, false, 0);
  });
  // The raised setting is written back into the caller's structure, so a later call with the same
  // dcc starts from 1. The other plane has its flag off and keeps 0.
  EXPECT_EQ(dcc.dcc_ind_blk, 1);
  EXPECT_EQ(dcc.dcc_ind_blk_c, 0);
  EXPECT_EQ(surface_control(r30::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_IND_BLK__SHIFT,
                            r30::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_IND_BLK_MASK), 1u);
  EXPECT_EQ(surface_control(r30::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_IND_BLK__SHIFT,
                            r30::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_IND_BLK_MASK), 1u);
  EXPECT_EQ(surface_control(r30::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_IND_BLK_C__SHIFT,
                            r30::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_IND_BLK_C_MASK), 0u);
  EXPECT_EQ(surface_control(r20::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_EN__SHIFT,
                            r20::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_EN_MASK), 1u);
  const u32 addr = peek(reg(r20::HUBP_DCSURF_ADDR_CONFIG));
  EXPECT_EQ(field(addr, r20::DCSURF_ADDR_CONFIG__NUM_PIPES__SHIFT, r20::DCSURF_ADDR_CONFIG__NUM_PIPES_MASK), 3u);
  EXPECT_EQ(field(addr, r20::DCSURF_ADDR_CONFIG__PIPE_INTERLEAVE__SHIFT, r20::DCSURF_ADDR_CONFIG__PIPE_INTERLEAVE_MASK),
            2u);
  EXPECT_EQ(field(addr, r20::DCSURF_ADDR_CONFIG__MAX_COMPRESSED_FRAGS__SHIFT,
                  r20::DCSURF_ADDR_CONFIG__MAX_COMPRESSED_FRAGS_MASK),
            2u);
  // A packer count of 0 writes all ones.
  EXPECT_EQ(field(addr, r30::DCSURF_ADDR_CONFIG__NUM_PKRS__SHIFT, r30::DCSURF_ADDR_CONFIG__NUM_PKRS_MASK), 7u);
  const u32 tiles = peek(reg(r20::HUBP_DCSURF_TILING_CONFIG));
  EXPECT_EQ(field(tiles, r20::DCSURF_TILING_CONFIG__SW_MODE__SHIFT, r20::DCSURF_TILING_CONFIG__SW_MODE_MASK),
            u32(orv::DC_SW_4KB_D));
  EXPECT_EQ(tiles & r20::DCSURF_TILING_CONFIG__META_LINEAR_MASK, r20::DCSURF_TILING_CONFIG__META_LINEAR_MASK);
  EXPECT_EQ(tiles & r20::DCSURF_TILING_CONFIG__RB_ALIGNED_MASK, r20::DCSURF_TILING_CONFIG__RB_ALIGNED_MASK);
  EXPECT_EQ(tiles & r20::DCSURF_TILING_CONFIG__PIPE_ALIGNED_MASK, r20::DCSURF_TILING_CONFIG__PIPE_ALIGNED_MASK);
  // The pitch is stored minus one, so 1920 is read back as 1919.
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_SURFACE_PITCH)) & r20::DCSURF_SURFACE_PITCH__PITCH_MASK, 1919u);
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_SURFACE_CONFIG)) & r20::DCSURF_SURFACE_CONFIG__SURFACE_PIXEL_FORMAT_MASK, 8u);

  // Four packers: log2.
  tiling.gfx9.num_pkrs = 4;
  // The first call set this bit in the register, so the second one has to clear it actively and
  // not only add flags.
  tiling.gfx9.meta_linear = false;
  machine.run_program([&] {
    f()->hubp_program_surface_config(hp(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, &size,
                                     orv::ROTATION_ANGLE_0, &dcc, false, 0);
  });
  EXPECT_EQ(field(peek(reg(r20::HUBP_DCSURF_ADDR_CONFIG)), r30::DCSURF_ADDR_CONFIG__NUM_PKRS__SHIFT,
                  r30::DCSURF_ADDR_CONFIG__NUM_PKRS_MASK),
            2u);
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_TILING_CONFIG)) & r20::DCSURF_TILING_CONFIG__META_LINEAR_MASK, 0u);

  // Only a zero setting with its flag set is raised; a set one stays.
  struct Case {
    // The flag matters only for a zero setting and each plane is judged alone. In the first case
    // plane one stays 0 without its flag while plane two goes from 0 to 1; in the last, a 2 is
    // kept though its flag is off.
    bool flag, flag_c;
    orv::u8 blk, blk_c, want, want_c;
  } cases[] = {{false, true, 0, 0, 0, 1}, {true, true, 2, 3, 2, 3}, {false, false, 0, 2, 0, 2}};
  for (const Case& c : cases) {
    dcc.independent_64b_blks = c.flag;
    dcc.independent_64b_blks_c = c.flag_c;
    dcc.dcc_ind_blk = c.blk;
    dcc.dcc_ind_blk_c = c.blk_c;
    // Calls the helper directly, and again the changes are expected both in the structure and in
    // the register.
    machine.run_program([&] { orv::hubp3_program_dcc_independent_blocks(hp(), &dcc); });
    EXPECT_EQ(dcc.dcc_ind_blk, c.want);
    EXPECT_EQ(dcc.dcc_ind_blk_c, c.want_c);
    EXPECT_EQ(surface_control(r30::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_IND_BLK_C__SHIFT,
                              r30::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_IND_BLK_C_MASK),
              c.want_c);
  }
}

TEST_F(Dcn30Hubp, read_state_takes_the_seven_request_fields) {
  // Each field gets its own small value at its own bit position. The result lists them in the
  // order of bits 8, 11, 16, 18, 20 and 24, followed by those at bits 0 and 4.
  const u32 l = 5u << 8 | 2u << 11 | 1u << 16 | 3u << 18 | 4u << 20 | 6u << 24 | 7u | 2u << 4;
  // The second plane uses the same layout with other values, so reading one register for both
  // planes would fail.
  const u32 c = 1u << 8 | 3u << 11 | 2u << 16 | 1u << 18 | 6u << 20 | 5u << 24 | 3u | 4u << 4;
  poke(reg(r20::HUBP_DCHUBP_REQ_SIZE_CONFIG), l);
  poke(reg(r20::HUBP_DCHUBP_REQ_SIZE_CONFIG_C), c);
  machine.run_program([&] { f()->hubp_read_state(hp()); });
  const orv::dml_rq_regs& rq = pipe.base.state.rq_regs;
  const orv::dml_rq_regs_plane want_l = {5, 2, 1, 3, 4, 6, 7, 2}, want_c = {1, 3, 2, 1, 6, 5, 3, 4};
  // Compares raw bytes, so a member added to the plane structure must also be given its value in
  // the expected lists.
  EXPECT_EQ(std::memcmp(&rq.rq_regs_l, &want_l, sizeof(want_l)), 0);
  EXPECT_EQ(std::memcmp(&rq.rq_regs_c, &want_c, sizeof(want_c)), 0);
}

TEST_F(Dcn30Hubp, hardware_dmdata_holds_the_flip_while_it_changes) {
  orv::dc_dmdata_attributes attr{};
  attr.dmdata_mode = 0;   // not looked at: always the hardware mode
  attr.dmdata_repeat = 1;
  attr.dmdata_size = 36;
  attr.address = 0x0000'00AB'CDEF'0040ull;
  // Only the low 16 bits of this register belong to the address. The junk in the upper half must
  // survive, which gives 0xFFFF00AB after the write of 0xAB.
  poke(reg(r20::HUBP_DMDATA_ADDRESS_HIGH), 0xFFFF0000u);
  cgs.writes.clear();
  machine.run_program([&] { f()->dmdata_set_attributes(hp(), &attr); });
  const u32 fc = reg(r20::HUBP_DCSURF_FLIP_CONTROL), cntl = reg(r20::HUBP_DMDATA_CNTL),
            lo = reg(r20::HUBP_DMDATA_ADDRESS_LOW), hi = reg(r20::HUBP_DMDATA_ADDRESS_HIGH);
  // Flip control is written before and after the changes as a lock in bit 0. The mode, size,
  // repeat and address writes all fall between the two, so a flip cannot pick up half of a new
  // set; only the write of the updated flag comes earlier.
  EXPECT_EQ(written(), (std::vector<u32>{cntl, fc, cntl, cntl, lo, hi, fc}));
  const std::vector<u32> locks = writes_to(fc);
  EXPECT_EQ(locks[0] & 1u, 1u);
  EXPECT_EQ(locks[1] & 1u, 0u);
  const std::vector<u32> c = writes_to(cntl);
  EXPECT_EQ(c[0] & r20::DMDATA_CNTL__DMDATA_UPDATED_MASK, r20::DMDATA_CNTL__DMDATA_UPDATED_MASK);
  // The mode is first taken to 0 and then set to 1 in a second write that also carries size and
  // repeat. Both happen although the caller's mode is 0.
  EXPECT_EQ(c[1] & r20::DMDATA_CNTL__DMDATA_MODE_MASK, 0u);
  EXPECT_EQ(c[2] & r20::DMDATA_CNTL__DMDATA_MODE_MASK, r20::DMDATA_CNTL__DMDATA_MODE_MASK);
  EXPECT_EQ(field(c[2], r20::DMDATA_CNTL__DMDATA_SIZE__SHIFT, r20::DMDATA_CNTL__DMDATA_SIZE_MASK), 36u);
  EXPECT_EQ(c[2] & r20::DMDATA_CNTL__DMDATA_REPEAT_MASK, r20::DMDATA_CNTL__DMDATA_REPEAT_MASK);
  EXPECT_EQ(peek(lo), 0xCDEF0040u);
  EXPECT_EQ(peek(hi), 0xFFFF00ABu);
}

TEST_F(Dcn30Hubp, setup_programs_the_dmdata_deadline_and_the_dcn21_requestor) {
  orv::dml_dlg_regs dlg{};
  orv::dml_ttu_regs ttu{};
  orv::dml_rq_regs rq{};
  orv::dml_pipe_dest_params dest{};
  dlg.refcyc_per_vm_dmdata = 0x1234;
  dlg.refcyc_per_pte_group_flip_l = 77;
  rq.rq_regs_c.mpte_group_size = 5;
  rq.rq_regs_c.swath_height = 2;
  // The deadline fills only the low 16 bits, so 0xFFFF0000 turns into 0xFFFF1234 and the upper
  // half stays.
  poke(reg(r30::HUBP_DCN_DMDATA_VM_CNTL), 0xFFFF0000u);
  machine.run_program([&] { f()->hubp_setup(hp(), &dlg, &ttu, &rq, &dest); });
  EXPECT_EQ(peek(reg(r30::HUBP_DCN_DMDATA_VM_CNTL)), 0xFFFF1234u);
  EXPECT_EQ(peek(reg(r20::HUBP_FLIP_PARAMETERS_1)), 77u);
  // The second plane's mpte group size of 5 must not reach this register: by the layout in the
  // read-back test it would appear at bit 24, but only the swath height of 2 is there.
  EXPECT_EQ(peek(reg(r20::HUBP_DCHUBP_REQ_SIZE_CONFIG_C)), 2u);
}

TEST_F(Dcn30Hubp, init_and_aperture) {
  machine.run_program([&] { f()->hubp_init(hp()); });
  EXPECT_EQ(peek(reg(r21::HUBP_HUBP_INIT_CNTL)), 1u << 26);
  orv::vm_system_aperture_param apt{};
  apt.sys_default.quad_part = 0xFFFF'0000ull;
  // The bounds are stored in units of 256 KB, a shift by 18: 0x80000 becomes 2 and 0xC0000 becomes
  // 3.
  apt.sys_low.quad_part = 0x80000;
  apt.sys_high.quad_part = 0xC0000;
  cgs.writes.clear();
  machine.run_program([&] { f()->hubp_set_vm_system_aperture_settings(hp(), &apt); });
  EXPECT_EQ(peek(reg(r20::HUBP_DCN_VM_SYSTEM_APERTURE_LOW_ADDR)), 2u);
  EXPECT_EQ(peek(reg(r20::HUBP_DCN_VM_SYSTEM_APERTURE_HIGH_ADDR)), 3u);
  // A default address was supplied above, but this generation's function leaves the default
  // register's low half unwritten.
  EXPECT_TRUE(writes_to(reg(r20::HUBP_DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB)).empty());
}

#undef HI_LO
#undef HI_LO_C
#undef HI_LO_30C

}  // namespace dcn30hubp
