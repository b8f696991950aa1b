// DCN 2.1 display hub pipe: its table and records, the one-record surface
// flip (address registers, their order, the stereo and video rules and
// the hand-over to the DMUB firmware), the setup with the VM deadline
// registers that only move down, the aperture, the initialisation write
// and the register check.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubp.h"
#include "tests/dc/dmub_rig.h"
#include "tests/dcn_hub/dcn_hub_rig.h"

namespace dcn21hubp {

using dcnhub::u32;
namespace r20 = orv::regs::dcn20;
namespace r21 = orv::regs::dcn21;

// Tests of one display pipe, instance 1, driven through its function table against simulated
// registers. A flip takes a surface address, turns it into register writes and stores it as the
// pipe's request address; flip() clears the log beforehand, so the order and number of the writes
// can be checked. Setup takes the register images that Images prepares, and the register check
// then compares the same images with what the registers hold. A derived fixture adds a running
// DMUB service, which changes the route of video flips only. Register state persists within a
// test, so tests poke stale values before a flip or setup that must replace them.
class Dcn21Hubp : public dcnhub::HubTest {
 protected:
  // The pipe works from this record itself, not from a copy: the last test zeroes an entry after
  // construction and the register check reacts to it.
  orv::dcn_hubp_registers hregs{};
  orv::dcn_hubp_shift shift{};
  orv::dcn_hubp_mask mask{};
  orv::dcn21_hubp pipe{};

  // The shift, mask and offset records are filled before the constructor receives them. The
  // instance number 1 is used for the offsets, the pipe and reg() alike; if they differed, the
  // tests would look at another pipe's registers.
  void SetUp() override {
    HubTest::SetUp();
    orv::dcn21_hubp_shift_mask_init(&shift, &mask);
    orv::dcn21_hubp_regs_init(&hregs, dcnhub::kSeg2, 1);
    EXPECT_TRUE(orv::hubp21_construct(&pipe, &ctx, 1, &hregs, &shift, &mask));
  }
  orv::hubp* hp() { return &pipe.base; }
  const orv::hubp_funcs* f() { return pipe.base.funcs; }
  // Bound to pipe 1. Code that looks at another pipe, as the create test does with pipe 3, has to
  // call hubp() itself.
  static constexpr u32 reg(u32 rel) { return hubp(1, rel); }
  // Returns what the driver returned. Afterwards the log holds this flip's writes only, which
  // written(), last() and writes_to() rely on.
  bool flip(const orv::dc_plane_address& a, bool immediate = false) {
    bool ok = false;
    cgs.writes.clear();
    machine.run_program([&] { ok = f()->hubp_program_surface_flip_and_addr(hp(), &a, immediate); });
    return ok;
  }
  // The twelve address registers in the order the flip writes them.
  static std::vector<u32> address_order() {
    // Within each pair the high half comes before the low half, and the primary surface pair
    // closes the list. The secondary surface has no chroma pairs here.
    return {reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C), reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_C),
            reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH), reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS),
            reg(r20::HUBP_DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH),
            reg(r20::HUBP_DCSURF_SECONDARY_META_SURFACE_ADDRESS),
            reg(r20::HUBP_DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH), reg(r20::HUBP_DCSURF_SECONDARY_SURFACE_ADDRESS),
            reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C), reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_C),
            reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH), reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS)};
  }
  // (high, low) as programmed by the last flip, for one address pair.
  std::pair<u32, u32> pair_of(u32 high_rel, u32 low_rel) const { return {last(reg(high_rel)), last(reg(low_rel))}; }
  // Reads the register as it stands now, so it combines this flip's fields with bits kept from
  // earlier ones.
  u32 flip_control() const { return peek(reg(r20::HUBP_DCSURF_FLIP_CONTROL)); }
};

// Checks the table's shared and own entries, the null ones, and that a created pipe uses the same
// table with its own register record.
TEST_F(Dcn21Hubp, table_slots_and_create) {
  EXPECT_EQ(pipe.base.opp_id, 15);
  EXPECT_EQ(pipe.base.mpcc_id, 15);
  EXPECT_EQ(f()->hubp_setup, &orv::hubp21_setup);
  EXPECT_EQ(f()->hubp_program_surface_config, &orv::hubp1_program_surface_config);
  EXPECT_EQ(f()->hubp_init, &orv::hubp21_init);
  EXPECT_EQ(f()->validate_dml_output, &orv::hubp21_validate_dml_output);
  EXPECT_EQ(f()->set_blank, &orv::hubp1_set_blank);
  EXPECT_EQ(f()->hubp_set_interrupt_bit, &orv::hubp1_set_interrupt_bit);
  // Empty on DCN 2.1: slots 5, 7, 11, 14, 19, 20, 29, 30, 31.
  EXPECT_EQ(f()->slot5, nullptr);
  EXPECT_EQ(f()->hubp_set_vm_context0_settings, nullptr);
  EXPECT_EQ(f()->hubp_set_blank_bit, nullptr);
  EXPECT_EQ(f()->hubp_quiesce, nullptr);
  EXPECT_EQ(f()->hubp_set_pipe_disable, nullptr);
  EXPECT_EQ(f()->hubp_get_underflow_status, nullptr);
  EXPECT_EQ(f()->set_unbounded_requesting, nullptr);
  EXPECT_EQ(f()->hubp_in_blank, nullptr);
  EXPECT_EQ(f()->hubp_set_pipe_disable_direct, nullptr);

  // Creation runs on the simulated machine. A failing ASSERT in here leaves just the lambda, not
  // the whole test.
  machine.run_program([&] {
    orv::hubp* h = orv::dcn21_hubp_create(&ctx, 3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->inst, 3);
    EXPECT_EQ(h->funcs, f());
    // Instance 3's own records: its initialisation register is pipe 3's.
    h->funcs->hubp_init(h);
    EXPECT_EQ(peek(hubp(3, r21::HUBP_HUBP_INIT_CNTL)), 0x04000000u);
    // The created pipe belongs to the caller, who frees it through the returned base pointer.
    orv::kfree(h);
    // DCN 2.1 has four pipes.
    EXPECT_EQ(orv::dcn21_hubp_create(&ctx, 4), nullptr);
  });
}

// Three flips of one surface run in a row, and each must undo what the one before left in the
// registers: protection on, protection off, then a meta address added.
TEST_F(Dcn21Hubp, graphics_flip_writes_every_pair_with_primary_low_last) {
  orv::dc_plane_address a{};
  a.type = orv::PLN_ADDR_TYPE_GRAPHICS;
  // Splits into 0xAB for the high register and 0x12345000 for the low one.
  a.grph.addr.quad_part = 0x0000'00AB'1234'5000ull;
  a.tmz_surface = true;
  a.vmid = 5;
  // Stale values in the meta, secondary and chroma pairs must go.
  for (u32 r : address_order()) poke(r, 0xDEAD);
  EXPECT_TRUE(flip(a, true));

  std::vector<u32> order = written();
  // Three control registers and twelve address registers. The check is fatal because the following
  // lines index into the list.
  ASSERT_EQ(order.size(), 15u);
  EXPECT_EQ(order[0], reg(r20::HUBP_DCSURF_FLIP_CONTROL));
  EXPECT_EQ(order[1], reg(r20::HUBP_VMID_SETTINGS_0));
  EXPECT_EQ(order[2], reg(r20::HUBP_DCSURF_SURFACE_CONTROL));
  EXPECT_EQ(std::vector<u32>(order.begin() + 3, order.end()), address_order());
  // Covers the first ten entries, every pair but the primary surface, which is checked on its own
  // below.
  for (size_t i = 0; i + 2 < address_order().size(); ++i) EXPECT_EQ(last(address_order()[i]), 0u) << i;
  EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH)), 0xABu);
  EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS)), 0x12345000u);
  EXPECT_EQ(flip_control() & r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK,
            r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK);
  EXPECT_EQ(peek(reg(r20::HUBP_VMID_SETTINGS_0)) & r20::VMID_SETTINGS_0__VMID_MASK, 5u);
  // All eight protection flags follow the surface.
  const u32 tmz_all = r20::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_TMZ_MASK |
                      r20::DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_TMZ_C_MASK |
                      r20::DCSURF_SURFACE_CONTROL__PRIMARY_META_SURFACE_TMZ_MASK |
                      r20::DCSURF_SURFACE_CONTROL__PRIMARY_META_SURFACE_TMZ_C_MASK |
                      r20::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_TMZ_MASK |
                      r20::DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_TMZ_C_MASK |
                      r20::DCSURF_SURFACE_CONTROL__SECONDARY_META_SURFACE_TMZ_MASK |
                      r20::DCSURF_SURFACE_CONTROL__SECONDARY_META_SURFACE_TMZ_C_MASK;
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_SURFACE_CONTROL)) & tmz_all, tmz_all);
  // The pipe remembers the requested address, VMID included, next to programming it.
  EXPECT_EQ(pipe.base.request_address.grph.addr.quad_part, a.grph.addr.quad_part);
  EXPECT_EQ(pipe.base.request_address.vmid, 5);

  // A queued flip without protection clears them again.
  a.tmz_surface = false;
  EXPECT_TRUE(flip(a, false));
  EXPECT_EQ(peek(reg(r20::HUBP_DCSURF_SURFACE_CONTROL)) & tmz_all, 0u);
  // A queued flip leaves the flip type field at 0, where the immediate one had set it.
  EXPECT_EQ(flip_control() & r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK, 0u);

  // A meta address goes to the primary meta pair.
  a.grph.meta_addr.quad_part = 0x0000'00CD'0000'8000ull;
  EXPECT_TRUE(flip(a, false));
  EXPECT_EQ(pair_of(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS),
            std::make_pair(0xCDu, 0x8000u));
  // A graphics surface has no chroma, so its meta address must not leak into the chroma meta pair.
  EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_C)), 0u);
}

// One flip and the values expected afterwards. Only low halves are listed, since the addresses
// used all fit in 32 bits.
struct FlipCase {
  const char* name;
  orv::dc_plane_address addr;
  u32 stereo;                         // both stereo flip fields
  u32 pri, pri_meta, pri_c, pri_meta_c, sec, sec_meta;   // low halves programmed
};

// The type set here decides which of the address members the flip reads; the rest of the record
// stays zero.
orv::dc_plane_address stereo_addr(orv::u64 left, orv::u64 right, orv::u64 lmeta, orv::u64 rmeta) {
  orv::dc_plane_address a{};
  a.type = orv::PLN_ADDR_TYPE_GRPH_STEREO;
  a.grph_stereo.left_addr.quad_part = left;
  a.grph_stereo.right_addr.quad_part = right;
  a.grph_stereo.left_meta_addr.quad_part = lmeta;
  a.grph_stereo.right_meta_addr.quad_part = rmeta;
  return a;
}
// Takes the luma and chroma surfaces first and their meta addresses after them, the same order as
// the two eyes in stereo_addr.
orv::dc_plane_address video_addr(orv::u64 luma, orv::u64 chroma, orv::u64 lmeta, orv::u64 cmeta) {
  orv::dc_plane_address a{};
  a.type = orv::PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
  a.video_progressive.luma_addr.quad_part = luma;
  a.video_progressive.chroma_addr.quad_part = chroma;
  a.video_progressive.luma_meta_addr.quad_part = lmeta;
  a.video_progressive.chroma_meta_addr.quad_part = cmeta;
  return a;
}

// The two surface addresses belong together: if either eye, or either of luma and chroma, is 0,
// nothing of the surface is used, and all twelve registers are written as 0.
TEST_F(Dcn21Hubp, stereo_and_video_flips_take_their_pairs_by_the_rules) {
  // In the stereo case the left eye goes to the primary pairs and the right eye to the secondary
  // ones. In the video case luma goes to the primary pairs and chroma to their _C counterparts.
  const FlipCase cases[] = {
      {"stereo", stereo_addr(0x1000, 0x2000, 0x3000, 0x4000), 1, 0x1000, 0x3000, 0, 0, 0x2000, 0x4000},
      {"stereo_without_meta", stereo_addr(0x1000, 0x2000, 0, 0), 1, 0x1000, 0, 0, 0, 0x2000, 0},
      {"stereo_zero_right", stereo_addr(0x1000, 0, 0x3000, 0x4000), 0, 0, 0, 0, 0, 0, 0},
      {"stereo_zero_left", stereo_addr(0, 0x2000, 0x3000, 0x4000), 0, 0, 0, 0, 0, 0, 0},
      {"video", video_addr(0x5000, 0x6000, 0x7000, 0x8000), 0, 0x5000, 0x7000, 0x6000, 0x8000, 0, 0},
      // The chroma meta goes with a luma meta only.
      {"video_chroma_meta_alone", video_addr(0x5000, 0x6000, 0, 0x8000), 0, 0x5000, 0, 0x6000, 0, 0, 0},
      {"video_zero_chroma", video_addr(0x5000, 0, 0x7000, 0x8000), 0, 0, 0, 0, 0, 0, 0},
      {"video_zero_luma", video_addr(0, 0x6000, 0x7000, 0x8000), 0, 0, 0, 0, 0, 0, 0},
  };
  for (const FlipCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every pair starts set, so a pair left alone would show.
    for (u32 r : address_order()) poke(r, 0xDEAD);
    // The flip reports success even when an address is missing and only zeros are programmed.
    ASSERT_TRUE(flip(c.addr));
    EXPECT_EQ(written().back(), reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS));
    EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS)), c.pri);
    EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS)), c.pri_meta);
    EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_C)), c.pri_c);
    EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_C)), c.pri_meta_c);
    EXPECT_EQ(last(reg(r20::HUBP_DCSURF_SECONDARY_SURFACE_ADDRESS)), c.sec);
    EXPECT_EQ(last(reg(r20::HUBP_DCSURF_SECONDARY_META_SURFACE_ADDRESS)), c.sec_meta);
    // Exactly one write per register, so an unused pair is cleared once and a used one is not
    // zeroed first and filled later.
    for (u32 r : address_order()) EXPECT_EQ(writes_to(r).size(), 1u);
    // The two stereo fields must agree, and they stay 0 when one eye is missing although the type
    // says stereo.
    const u32 fc = flip_control();
    EXPECT_EQ((fc & r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_MODE_FOR_STEREOSYNC_MASK) >>
                  r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_MODE_FOR_STEREOSYNC__SHIFT,
              c.stereo);
    EXPECT_EQ((fc & r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_IN_STEREOSYNC_MASK) >>
                  r20::DCSURF_FLIP_CONTROL__SURFACE_FLIP_IN_STEREOSYNC__SHIFT,
              c.stereo);
  }
}

// Both inputs end the same way: a log line with the function's name, zeros in every address
// register and a true result.
TEST_F(Dcn21Hubp, missing_graphics_address_or_unknown_type_logs_and_programs_zeros) {
  orv::dc_plane_address zero{};
  zero.type = orv::PLN_ADDR_TYPE_GRAPHICS;
  orv::dc_plane_address rgbea{};
  rgbea.type = orv::PLN_ADDR_TYPE_RGBEA;
  // A real address in a type the flip does not handle: the zeros expected below show that it is
  // not used.
  rgbea.rgbea.addr.quad_part = 0x9000;
  for (const orv::dc_plane_address& a : {zero, rgbea}) {
    for (u32 r : address_order()) poke(r, 0xDEAD);
    bool ok = false;
    const std::string board = on_board([&] {
      cgs.writes.clear();
      ok = f()->hubp_program_surface_flip_and_addr(hp(), &a, false);
    });
    EXPECT_TRUE(ok);
    EXPECT_NE(board.find("hubp21_program_surface_flip_and_addr():"), std::string::npos) << board;
    for (u32 r : address_order()) EXPECT_EQ(last(r), 0u);
    // The request is recorded even though its address was not usable.
    EXPECT_EQ(pipe.base.request_address.type, a.type);
  }
}

// The flip handed to the DMUB firmware: a running DMUB service on the
// context, and the debug option that asks for it.
class Dcn21HubpDmub : public Dcn21Hubp {
 protected:
  dmubrig::Rig rig{1};
  orv::dc_dmub_srv* handle = nullptr;

  // The pipe is built first, then the firmware is started and must finish loading before the
  // service is created on top of it.
  void SetUp() override {
    Dcn21Hubp::SetUp();
    machine.run_program([&] {
      ASSERT_EQ(rig.start(sim::fixtures::DmubFw{}, 0x010B0000), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
      handle = orv::dc_dmub_srv_create(&core, &rig.srv);
      ASSERT_NE(handle, nullptr);
    });
    // The hand-over needs both the service on the context and the debug option, so they are set
    // together once the service exists.
    ctx.dmub_srv = handle;
    core.debug.enable_dmcub_surface_flip = true;
  }
  // The service is destroyed on the simulated machine, while the rig it was created from still
  // exists.
  void TearDown() override {
    machine.run_program([&] { orv::dc_dmub_srv_destroy(&handle); });
  }
};

// With the service in place a video flip becomes one 64-byte command carrying both surface
// addresses, the VMID and the flags, and the registers are left to the firmware.
TEST_F(Dcn21HubpDmub, video_flip_goes_to_the_firmware_and_writes_no_register) {
  orv::dc_plane_address a = video_addr(0x0000'0012'3456'7000ull, 0x0000'0034'89AB'C000ull, 0, 0);
  a.vmid = 9;
  a.tmz_surface = true;
  // The count is taken as a difference because starting the service may already have sent
  // commands.
  const size_t before = rig.model->commands().size();
  EXPECT_TRUE(flip(a, true));
  EXPECT_TRUE(cgs.writes.empty());
  // The request address is kept on this route too, though the driver programs nothing.
  EXPECT_EQ(pipe.base.request_address.video_progressive.luma_addr.quad_part, a.video_progressive.luma_addr.quad_part);
  const auto& cmds = rig.model->commands();
  ASSERT_EQ(cmds.size(), before + 1);
  const std::vector<uint8_t>& c = cmds.back();
  // Fatal, because the checks below read up to byte 63.
  ASSERT_EQ(c.size(), 64u);
  EXPECT_EQ(c[0], 5);
  EXPECT_EQ(c[1], 0);
  // The low six bits of byte 3 hold 60, the 64 bytes less the first four.
  EXPECT_EQ(c[3] & 0x3F, 60);
  EXPECT_EQ(dmubrig::le32(&c[4]), 0u);
  // From here come the high and low halves of luma, then those of chroma, each as a little-endian
  // 32-bit value.
  EXPECT_EQ(dmubrig::le32(&c[8]), 0x12u);
  EXPECT_EQ(dmubrig::le32(&c[12]), 0x34567000u);
  EXPECT_EQ(dmubrig::le32(&c[16]), 0x34u);
  EXPECT_EQ(dmubrig::le32(&c[20]), 0x89ABC000u);
  // Instance 1, TMZ, immediate, VMID 9, no stereo.
  const u32 bits = c[24] | c[25] << 8;
  // 1 + 16 + 32 + 576 = 625 = 0x271, so byte 24 is 0x71 and byte 25 is 0x02.
  EXPECT_EQ(bits, 1u | 1u << 4 | 1u << 5 | 9u << 6);
  for (size_t i = 26; i < 64; ++i) EXPECT_EQ(c[i], 0) << i;

  // Graphics surfaces stay with the registers.
  orv::dc_plane_address g{};
  g.type = orv::PLN_ADDR_TYPE_GRAPHICS;
  g.grph.addr.quad_part = 0x4000;
  EXPECT_TRUE(flip(g));
  // Still only the video flip's command: the graphics flip added none.
  EXPECT_EQ(rig.model->commands().size(), before + 1);
  EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS)), 0x4000u);
}

// The plain fixture sets up neither the service nor the option, so the same kind of surface takes
// the register route and ends with the primary low half.
TEST_F(Dcn21Hubp, video_flip_without_the_option_programs_registers) {
  EXPECT_TRUE(flip(video_addr(0x5000, 0x6000, 0, 0)));
  EXPECT_EQ(last(reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_C)), 0x6000u);
  EXPECT_EQ(written().back(), reg(r20::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS));
}

// A configuration of register images whose values fit their fields.
struct Images {
  // The four images start zeroed; the constructor fills dlg and ttu completely, rq by name and of
  // dest only three values.
  orv::dml_dlg_regs dlg{};
  orv::dml_ttu_regs ttu{};
  orv::dml_rq_regs rq{};
  orv::dml_pipe_dest_params dest{};
  // Treats dlg and ttu as arrays of 32-bit words. The dlg words cycle through 3 to 7, so
  // neighbouring fields differ and a swap shows, and the ttu words are all 1, which fits the
  // narrowest field.
  Images() {
    u32* d = reinterpret_cast<u32*>(&dlg);
    for (size_t i = 0; i < sizeof(dlg) / 4; ++i) d[i] = 3 + u32(i) % 5;
    u32* t = reinterpret_cast<u32*>(&ttu);
    for (size_t i = 0; i < sizeof(ttu) / 4; ++i) t[i] = 1;
    rq.rq_regs_l = {1, 2, 3, 1, 2, 3, 4, 5};
    rq.rq_regs_c = {2, 1, 2, 3, 4, 5, 3, 2};
    rq.drq_expansion_mode = 1;
    rq.prq_expansion_mode = 2;
    rq.mrq_expansion_mode = 3;
    rq.crq_expansion_mode = 0;
    rq.plane1_base_address = 0x123;
    dest.htotal = 2200;
    dest.vstartup_start = 40;
    dest.vblank_end = 41;
    // These four come after the loop, which would overwrite them. They are large and distinct so
    // that the deadline test can place register values between them.
    dlg.refcyc_per_vm_group_vblank = 500;
    dlg.refcyc_per_vm_req_vblank = 600;
    dlg.refcyc_per_vm_group_flip = 700;
    dlg.refcyc_per_vm_req_flip = 800;
  }
};

// The chroma image holds 5 for this group size, between 4 for the PTE group and 3 for the swath
// height, so a field that reads 0 was not programmed.
TEST_F(Dcn21Hubp, requestor_leaves_the_chroma_vm_group_size_alone) {
  Images im;
  machine.run_program([&] { orv::hubp21_program_requestor(hp(), &im.rq); });
  const u32 c = peek(reg(r20::HUBP_DCHUBP_REQ_SIZE_CONFIG_C));
  EXPECT_EQ(field(c, r20::DCHUBP_REQ_SIZE_CONFIG_C__MPTE_GROUP_SIZE_C__SHIFT,
                  r20::DCHUBP_REQ_SIZE_CONFIG_C__MPTE_GROUP_SIZE_C_MASK),
            0u);
  EXPECT_EQ(field(c, r20::DCHUBP_REQ_SIZE_CONFIG_C__DPTE_GROUP_SIZE_C__SHIFT,
                  r20::DCHUBP_REQ_SIZE_CONFIG_C__DPTE_GROUP_SIZE_C_MASK),
            4u);
  EXPECT_EQ(field(c, r20::DCHUBP_REQ_SIZE_CONFIG_C__SWATH_HEIGHT_C__SHIFT,
                  r20::DCHUBP_REQ_SIZE_CONFIG_C__SWATH_HEIGHT_C_MASK),
            3u);
  const u32 l = peek(reg(r20::HUBP_DCHUBP_REQ_SIZE_CONFIG));
  // The luma counterpart is programmed as usual, so only the chroma field is exempt.
  EXPECT_EQ(field(l, r20::DCHUBP_REQ_SIZE_CONFIG__MPTE_GROUP_SIZE__SHIFT, r20::DCHUBP_REQ_SIZE_CONFIG__MPTE_GROUP_SIZE_MASK),
            3u);
  const u32 e = peek(reg(r20::HUBP_DCN_EXPANSION_MODE));
  EXPECT_EQ(field(e, r20::DCN_EXPANSION_MODE__PRQ_EXPANSION_MODE__SHIFT, r20::DCN_EXPANSION_MODE__PRQ_EXPANSION_MODE_MASK),
            2u);
  EXPECT_EQ(field(e, r20::DCN_EXPANSION_MODE__MRQ_EXPANSION_MODE__SHIFT, r20::DCN_EXPANSION_MODE__MRQ_EXPANSION_MODE_MASK),
            3u);
  EXPECT_EQ(peek(reg(r20::HUBP_HUBPRET_CONTROL)) & r20::HUBPRET_CONTROL__DET_BUF_PLANE1_BASE_ADDRESS_MASK, 0x123u);
}

// A deadline register is written when it holds 0 or more than the new value. Clearing it to 0 is
// therefore the way to let a larger value in.
TEST_F(Dcn21Hubp, vm_deadline_registers_only_move_down_until_cleared) {
  // In the same order as the values 500, 600, 700 and 800 in the image.
  const u32 vm_regs[] = {r21::HUBP_VBLANK_PARAMETERS_5, r21::HUBP_VBLANK_PARAMETERS_6, r21::HUBP_FLIP_PARAMETERS_3,
                         r21::HUBP_FLIP_PARAMETERS_4};
  Images im;   // values 500, 600, 700, 800
  struct Case {
    const char* name;
    u32 before;      // register value before the setup
    u32 want;        // after, for the first register (record 500)
  } cases[] = {{"cleared_register_takes_the_value", 0, 500},
               {"larger_register_is_lowered", 900, 500},
               {"equal_register_stays", 500, 500},
               {"smaller_register_stays", 499, 499},
               {"smallest_register_stays", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 r : vm_regs) poke(reg(r), c.before);
    // One start value below the image's 3 to 7 and one above it: if these registers also moved
    // only down, the first would stay at 1.
    poke(reg(r21::HUBP_FLIP_PARAMETERS_5), 1);
    poke(reg(r21::HUBP_FLIP_PARAMETERS_6), 99999);
    cgs.writes.clear();
    machine.run_program([&] { f()->hubp_setup(hp(), &im.dlg, &im.ttu, &im.rq, &im.dest); });
    EXPECT_EQ(peek(reg(vm_regs[0])), c.want);
    // A register left alone is not written at all.
    if (c.before != 0 && c.before <= 500) EXPECT_TRUE(writes_to(reg(vm_regs[0])).empty());
    // The chroma flip rates are written whatever they held.
    EXPECT_EQ(peek(reg(r21::HUBP_FLIP_PARAMETERS_5)), im.dlg.refcyc_per_pte_group_flip_c);
    EXPECT_EQ(peek(reg(r21::HUBP_FLIP_PARAMETERS_6)), im.dlg.refcyc_per_meta_chunk_flip_c);
  }
  // Each of the four reads its own register against its own record value.
  for (u32 r : vm_regs) poke(reg(r), 650);
  // 650 lies in the middle of the four values: 500 and 600 are lower and replace it, 700 and 800
  // are higher and leave it.
  machine.run_program([&] { f()->hubp_setup(hp(), &im.dlg, &im.ttu, &im.rq, &im.dest); });
  EXPECT_EQ(peek(reg(vm_regs[0])), 500u);
  EXPECT_EQ(peek(reg(vm_regs[1])), 600u);
  EXPECT_EQ(peek(reg(vm_regs[2])), 650u);
  EXPECT_EQ(peek(reg(vm_regs[3])), 650u);
}

// Each address is stored without its low 18 bits: 0x40000 >> 18 = 1 and 0xFFFFFC0000 >> 18 =
// 0x3FFFFF.
TEST_F(Dcn21Hubp, aperture_has_no_default_address_and_shifts_by_18) {
  orv::vm_system_aperture_param apt{};
  // A nonzero default address, which must not cause any write; the exact list below would show
  // one.
  apt.sys_default.quad_part = 0x1234'5678'0000ull;
  apt.sys_low.quad_part = 0x40000;
  apt.sys_high.quad_part = 0x0000'00FF'FFFC'0000ull;
  cgs.writes.clear();
  machine.run_program([&] { f()->hubp_set_vm_system_aperture_settings(hp(), &apt); });
  EXPECT_EQ(written(), (std::vector<u32>{reg(r20::HUBP_DCN_VM_SYSTEM_APERTURE_LOW_ADDR),
                                         reg(r20::HUBP_DCN_VM_SYSTEM_APERTURE_HIGH_ADDR),
                                         reg(r20::HUBP_DCN_VM_MX_L1_TLB_CNTL)}));
  EXPECT_EQ(peek(reg(r20::HUBP_DCN_VM_SYSTEM_APERTURE_LOW_ADDR)), 1u);
  EXPECT_EQ(peek(reg(r20::HUBP_DCN_VM_SYSTEM_APERTURE_HIGH_ADDR)), 0x3FFFFFu);
  // Bit 0 set and the field at bit 3 holding 3, together 0x19.
  EXPECT_EQ(peek(reg(r20::HUBP_DCN_VM_MX_L1_TLB_CNTL)), 1u | 3u << 3);
}

// The whole register is replaced rather than updated, so the poked 0xFFFF is gone afterwards.
TEST_F(Dcn21Hubp, init_writes_bit_26_alone) {
  poke(reg(r21::HUBP_HUBP_INIT_CNTL), 0xFFFF);
  machine.run_program([&] { f()->hubp_init(hp()); });
  EXPECT_EQ(peek(reg(r21::HUBP_HUBP_INIT_CNTL)), 0x04000000u);
}

TEST_F(Dcn21Hubp, register_check_is_quiet_after_setup_and_names_each_difference) {
  Images im;
  // Both setup calls are made, so that the registers hold everything from dlg, ttu and rq before
  // the check compares them.
  machine.run_program([&] {
    f()->hubp_setup(hp(), &im.dlg, &im.ttu, &im.rq, &im.dest);
    f()->hubp_setup_interdependent(hp(), &im.dlg, &im.ttu);
  });
  // The second argument is null, and the check still has to run through.
  std::string board = on_board([&] { f()->validate_dml_output(hp(), nullptr, &im.rq, &im.dlg, &im.ttu); });
  EXPECT_EQ(dctest::count_of(board, "DML Validation | Running Validation"), 1) << board;
  // Each difference logs one line with this word, so counting it counts the differences.
  EXPECT_EQ(dctest::count_of(board, "Expected"), 0) << board;

  // The chroma VM group size is not programmed, so not checked; a changed
  // expansion field and a VM deadline are, in table order.
  orv::dml_rq_regs rq = im.rq;
  // Differs from the 5 in the programmed image, yet must go unreported.
  rq.rq_regs_c.mpte_group_size = 7;
  rq.prq_expansion_mode = 1;
  orv::dml_dlg_regs dlg = im.dlg;
  // One above the programmed 800, so even the smallest difference has to be named.
  dlg.refcyc_per_vm_req_flip = 801;
  board = on_board([&] { f()->validate_dml_output(hp(), nullptr, &rq, &dlg, &im.ttu); });
  const size_t prq = board.find("DML Validation | DCN_EXPANSION_MODE:PRQ_EXPANSION_MODE - Expected: 1  Actual: 2\n");
  const size_t vm = board.find("DML Validation | FLIP_PARAMETERS_4:REFCYC_PER_VM_REQ_FLIP - Expected: 801  Actual: 800\n");
  EXPECT_NE(prq, std::string::npos) << board;
  EXPECT_NE(vm, std::string::npos) << board;
  EXPECT_LT(prq, vm);
  // Exactly two: the expansion mode and the deadline, with nothing for the chroma group size.
  EXPECT_EQ(dctest::count_of(board, "Expected"), 2) << board;

  // A record without the nominal PTE registers reads them as 0.
  hregs.NOM_PARAMETERS_0 = 0;
  // The offset 0 marks a register the record does not have. The image expects a value from 3 to 7
  // there, so reading 0 yields a difference.
  board = on_board([&] { f()->validate_dml_output(hp(), nullptr, &im.rq, &im.dlg, &im.ttu); });
  EXPECT_NE(board.find("DML Validation | NOM_PARAMETERS_0:DST_Y_PER_PTE_ROW_NOM_L - Expected: " +
                       std::to_string(im.dlg.dst_y_per_pte_row_nom_l) + "  Actual: 0\n"),
            std::string::npos)
      << board;
  // Only that one register is affected; all others still match the setup from the start of the
  // test.
  EXPECT_EQ(dctest::count_of(board, "Expected"), 1) << board;
}

}  // namespace dcn21hubp
