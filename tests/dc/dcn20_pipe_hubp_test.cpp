// DCN 2.0 display hub pipe against the hub model: a linear 32-bit
// 1920x1080 surface's registers worked out by hand, flips that stay
// pending until the OTG's vertical blank, the cursor rules, blanking,
// dynamic metadata and the register check, with the edge cases of the block.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubp.h"
#include "tests/dc/dcn20_pipe_rig.h"
#include "include/kernel/timer.h"

namespace dcn20pipe_hubp {

using dcn20pipe::kSeg2;
namespace r = orv::regs::dcn20;

// Register addresses here are dword indexes into the MMIO space: start_otg multiplies the OTG one
// by 4 to get the byte offset that mmio_write takes.
constexpr orv::u32 reg(int inst, orv::u32 rel) { return r::hubp_reg(kSeg2, orv::u32(inst), rel); }
constexpr orv::u32 otg_reg(int inst, orv::u32 rel) { return r::otg_reg(kSeg2, orv::u32(inst), rel); }

// Fixture with two pipes built from one shared shift and mask set and one register table per
// instance. Tests call the driver through f() and hp() inside run_program or on_board, then
// compare what reached the registers through rd(), writes_to() and write_order().
class Dcn20PipeHubp : public dcn20pipe::Dcn20PipeTest {
 protected:
  // The tables and both pipes are fixture members, so the addresses handed to hubp2_construct stay
  // valid for the whole test.
  orv::dcn_hubp_registers hregs[2]{};
  orv::dcn_hubp_shift shift{};
  orv::dcn_hubp_mask mask{};
  orv::dcn20_hubp pipe[2]{};

  // The base SetUp runs first, and the shift and mask set is filled before the loop because both
  // pipes are constructed with it.
  void SetUp() override {
    Dcn20PipeTest::SetUp();
    orv::dcn20_hubp_shift_mask_init(&shift, &mask);
    for (int i = 0; i < 2; ++i) {
      orv::dcn20_hubp_regs_init(&hregs[i], kSeg2, orv::u32(i));
      EXPECT_TRUE(orv::hubp2_construct(&pipe[i], &ctx, orv::u32(i), &hregs[i], &shift, &mask));
    }
  }
  // The function table takes the embedded base object, not the dcn20_hubp around it, so every call
  // goes through this pointer. Pipe 0 is the default.
  orv::hubp* hp(int i = 0) { return &pipe[i].base; }
  // Table of pipe 0. It serves pipe 1 as well, because the instance comes from the hubp argument
  // and not from the table.
  const orv::hubp_funcs* f() { return pipe[0].base.funcs; }
  orv::u32 rd(int inst, orv::u32 rel) const { return peek(reg(inst, rel)); }
  // Starts OTG `o` with the 1080p totals, as the timing controller would.
  void start_otg(int o) {
    // Writes straight to the register space instead of through the driver, so the OTG start does
    // not show up in write_order(), which the flip test compares in full.
    auto w = [&](orv::u32 rel, orv::u32 v) { regs.mmio_write(otg_reg(o, rel) * 4, 4, v); };
    // Totals are stored minus one: 2199 and 1124 stand for 2200 pixels by 1125 lines.
    w(r::OTG_OTG_H_TOTAL, 2199);
    w(r::OTG_OTG_V_TOTAL, 1124);
    w(r::OTG_OTG_H_BLANK_START_END, 2112 | 192u << 16);
    w(r::OTG_OTG_V_BLANK_START_END, 1121 | 41u << 16);
    // The clocks are switched on after the timing is written, and the OTG itself is enabled last,
    // so it starts with complete totals.
    w(r::OTG_OPTC_INPUT_CLOCK_CONTROL, 1);
    w(r::OTG_OTG_CLOCK_CONTROL, 1);
    w(r::OTG_OTG_CONTROL, 1);
  }
  // Everything except type, address and VMID stays zero, so a flip with this address carries no
  // metadata surface and no TMZ flag unless the test adds one.
  static orv::dc_plane_address graphics(orv::u64 a, orv::u8 vmid = 0) {
    orv::dc_plane_address addr{};
    addr.type = orv::PLN_ADDR_TYPE_GRAPHICS;
    addr.grph.addr.quad_part = a;
    addr.vmid = vmid;
    return addr;
  }
};

// Pipe 1 is checked because an instance number of 1 cannot be mistaken for a zeroed field. The
// value 15 in both ids means that no OPP or MPCC is attached, the same value set_blank puts back.
// Three table entries are null, so code that uses this table has to test them before calling.
TEST_F(Dcn20PipeHubp, construct_installs_the_dcn20_table_and_no_pipe_ids) {
  EXPECT_EQ(pipe[1].base.inst, 1);
  EXPECT_EQ(pipe[1].base.opp_id, 15);
  EXPECT_EQ(pipe[1].base.mpcc_id, 15);
  EXPECT_EQ(f()->hubp_set_vm_context0_settings, nullptr);
  EXPECT_EQ(f()->hubp_quiesce, nullptr);
  EXPECT_EQ(f()->hubp_get_underflow_status, nullptr);
  EXPECT_NE(f()->validate_dml_output, nullptr);
}

TEST_F(Dcn20PipeHubp, linear_argb8888_1080p_surface_registers) {
  orv::dc_tiling_info tiling{};
  tiling.gfx9.swizzle = orv::DC_SW_LINEAR;
  // The pipe and fragment counts reach the register as base-2 logarithms, 8 as 3 and 4 as 2, while
  // the interleave is stored as given: a logarithm of 1 would have left 0 in its field.
  tiling.gfx9.num_pipes = 8;
  tiling.gfx9.pipe_interleave = 1;
  tiling.gfx9.max_compressed_frags = 4;
  orv::plane_size size{};
  size.surface_size = {0, 0, 1920, 1080};
  size.surface_pitch = 1920;
  orv::dc_plane_dcc_param dcc{};
  // A meta pitch is supplied although DCC is off, so the pitch check below proves that it is
  // ignored and does not merely find an unset zero.
  dcc.meta_pitch = 1920;
  // The chroma viewport is half the luma one in both directions, which lets the checks tell the _C
  // registers from the plain ones. One call fills the primary and the secondary viewports alike.
  const orv::rect vp = {0, 0, 1920, 1080}, vpc = {0, 0, 960, 540};
  machine.run_program([&] {
    f()->hubp_program_surface_config(hp(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, &size,
                                     orv::ROTATION_ANGLE_0, &dcc, false, 0);
    f()->mem_program_viewport(hp(), &vp, &vpc);
  });
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_CONTROL), 0u);                       // no DCC
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_ADDR_CONFIG), 3u | 1u << 6 | 2u << 12);      // log2 8, interleave 1, log2 4
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_TILING_CONFIG), 0u);                         // linear
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_PITCH), 1919u);                      // meta pitch 0 without DCC
  EXPECT_TRUE(writes_to(reg(0, r::HUBP_DCSURF_SURFACE_PITCH_C)).empty());
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_CONFIG), 8u);                        // 32-bit ARGB, rotation 0
  // Crossbar sources at their plain setting: 2 for Cb at bit 20 and 3 for Cr at bit 22.
  EXPECT_EQ(rd(0, r::HUBP_HUBPRET_CONTROL), 2u << 20 | 3u << 22);
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_PRI_VIEWPORT_DIMENSION), 1920u | 1080u << 16);
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SEC_VIEWPORT_DIMENSION), 1920u | 1080u << 16);
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_PRI_VIEWPORT_DIMENSION_C), 960u | 540u << 16);
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SEC_VIEWPORT_START_C), 0u);
  // The model decodes the registers independently of the driver's shifts and masks. Its pitch is
  // 1920 again because it adds back the one that the register value 1919 leaves out.
  const sim::Dcn20Model::HubpState s = model.hubp(0);
  EXPECT_EQ(s.pitch, 1920u);
  EXPECT_EQ(s.pixel_format, 8u);
  EXPECT_EQ(s.viewport_width, 1920u);
  EXPECT_EQ(s.viewport_height, 1080u);
}

// With a count of 0 there is no logarithm, and the result has all bits set. Each field keeps as
// many bits as it has: three give 7 for the pipes, two give 3 for the fragments at bit 12. The
// interleave is not a logarithm and stays 0.
TEST_F(Dcn20PipeHubp, zero_tiling_counts_become_all_ones_cut_to_the_field) {
  orv::dc_tiling_info tiling{};
  orv::plane_size size{};
  size.surface_pitch = 64;
  orv::dc_plane_dcc_param dcc{};
  machine.run_program([&] {
    f()->hubp_program_surface_config(hp(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, &size,
                                     orv::ROTATION_ANGLE_0, &dcc, false, 0);
  });
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_ADDR_CONFIG), 7u | 3u << 12);
}

// One row of the format table: the surface format code, the hardware code expected for it and the
// two crossbar sources.
struct FormatCase {
  orv::u32 format;
  // The field is 7 bits wide (0x7F), so 0x80 can never be a real code and is free to serve as a
  // marker.
  orv::u32 value;     // pixel-format field; 0x80: left as it was
  orv::u32 cb, cr;    // crossbar sources
};

class Dcn20PipeHubpFormat : public Dcn20PipeHubp, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Dcn20PipeHubpFormat, pixel_format_table) {
  const FormatCase c = GetParam();
  // 0x55 is none of the codes in the table, so a field that was not written can be told from one
  // that was written with any expected value.
  poke(reg(0, r::HUBP_DCSURF_SURFACE_CONFIG), 0x55);
  orv::dc_tiling_info tiling{};
  orv::plane_size size{};
  size.surface_pitch = 256;
  size.chroma_pitch = 128;
  orv::dc_plane_dcc_param dcc{};
  // on_board runs the program like run_program and also returns the text logged meanwhile, which
  // the last check searches.
  const std::string board = on_board([&] {
    f()->hubp_program_surface_config(hp(), orv::surface_pixel_format(c.format), &tiling, &size,
                                     orv::ROTATION_ANGLE_0, &dcc, false, 0);
  });
  const orv::u32 want = c.value == 0x80 ? 0x55 : c.value;
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_CONFIG) & 0x7F, want) << c.format;
  // The crossbar is programmed even for a format without a pixel code. Format 4 swaps the sources
  // and gives 3 << 20 | 2 << 22.
  EXPECT_EQ(rd(0, r::HUBP_HUBPRET_CONTROL), c.cb << 20 | c.cr << 22) << c.format;
  // Comparing the two conditions checks both directions: an unsupported format must log the
  // function name, and a supported one must not.
  EXPECT_EQ(board.find("hubp2_program_pixel_format():") != std::string::npos, c.value == 0x80) << board;
}

// Codes 0 to 26 without a gap. Formats 4, 6, 7, 9 and 11 swap Cb and Cr and share their hardware
// code with an unswapped neighbour, so only the crossbar tells them apart. Codes 0, 22, 24 and 26
// have no pixel code.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn20PipeHubpFormat,
    ::testing::Values(FormatCase{0, 0x80, 2, 3}, FormatCase{1, 1, 2, 3}, FormatCase{2, 3, 2, 3},
                      FormatCase{3, 8, 2, 3}, FormatCase{4, 8, 3, 2}, FormatCase{5, 10, 2, 3},
                      FormatCase{6, 10, 3, 2}, FormatCase{7, 10, 3, 2}, FormatCase{8, 26, 2, 3},
                      FormatCase{9, 26, 3, 2}, FormatCase{10, 24, 2, 3}, FormatCase{11, 24, 3, 2},
                      FormatCase{12, 112, 2, 3}, FormatCase{13, 113, 2, 3}, FormatCase{14, 118, 2, 3},
                      FormatCase{15, 119, 2, 3}, FormatCase{16, 116, 2, 3}, FormatCase{17, 116, 2, 3},
                      FormatCase{18, 65, 2, 3}, FormatCase{19, 64, 2, 3}, FormatCase{20, 67, 2, 3},
                      FormatCase{21, 66, 2, 3}, FormatCase{22, 0x80, 2, 3}, FormatCase{23, 114, 2, 3},
                      FormatCase{24, 0x80, 2, 3}, FormatCase{25, 12, 2, 3}, FormatCase{26, 0x80, 2, 3}));

// One pitch case. Both registers hold the pitch minus one in the low half and, with DCC, the meta
// pitch minus one in the high half: 1024 and 2048 give 1023 | 2047 << 16.
struct PitchCase {
  orv::u32 format;
  bool dcc;
  orv::u32 pitch;        // surface pitch register, or ~0 for none written
  // Signed and 64 bits wide, so that -1 stays apart from every value a 32-bit register can hold.
  orv::s64 pitch_c;      // chroma pitch register, -1: not written
};

class Dcn20PipeHubpPitch : public Dcn20PipeHubp, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(Dcn20PipeHubpPitch, chroma_pitch_is_written_from_the_alpha_format_on) {
  const PitchCase c = GetParam();
  orv::dc_tiling_info tiling{};
  orv::plane_size size{};
  size.surface_pitch = 1024;
  size.chroma_pitch = 512;
  orv::dc_plane_dcc_param dcc{};
  dcc.enable = c.dcc;
  dcc.meta_pitch = 2048;
  dcc.meta_pitch_c = 1024;
  machine.run_program([&] {
    f()->hubp_program_surface_config(hp(), orv::surface_pixel_format(c.format), &tiling, &size,
                                     orv::ROTATION_ANGLE_0, &dcc, false, 0);
  });
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_PITCH), c.pitch) << c.format;
  // The list of writes is needed here because a register that reads 0 could be untouched or
  // written with 0, and the cases for formats 16 and 22 differ in just that.
  const auto w = writes_to(reg(0, r::HUBP_DCSURF_SURFACE_PITCH_C));
  if (c.pitch_c < 0) {
    EXPECT_TRUE(w.empty()) << c.format;
  } else {
    // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
    ASSERT_FALSE(w.empty()) << c.format;
    EXPECT_EQ(w.back(), orv::u32(c.pitch_c)) << c.format;
  }
}

// Formats 16 and 17 mark the border: 16 leaves the chroma register alone, 17 fills it. Format 22
// lies past the border and does write the register, but with 0 although a chroma pitch of 512 was
// supplied.
INSTANTIATE_TEST_SUITE_P(Cases, Dcn20PipeHubpPitch,
                         ::testing::Values(PitchCase{16, false, 1023, -1},
                                           PitchCase{17, false, 1023, 511},                     // alpha plane
                                           PitchCase{17, true, 1023 | 2047u << 16, 511 | 1023u << 16},
                                           PitchCase{19, true, 1023 | 2047u << 16, 511 | 1023u << 16},
                                           PitchCase{22, false, 1023, 0}));                     // written as 0

// Rotation occupies the field at bit 8 and mirror is bit 10. Codes 0 to 3 are the four angles, so
// 4 matches none and both fields keep the poked values, while the pixel format in the same
// register is still updated to 8.
TEST_F(Dcn20PipeHubp, rotation_code_4_leaves_rotation_and_mirror) {
  poke(reg(0, r::HUBP_DCSURF_SURFACE_CONFIG), 2u << 8 | 1u << 10);
  orv::dc_tiling_info tiling{};
  orv::plane_size size{};
  size.surface_pitch = 64;
  orv::dc_plane_dcc_param dcc{};
  machine.run_program([&] {
    f()->hubp_program_surface_config(hp(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, &size,
                                     orv::dc_rotation_angle(4), &dcc, false, 0);
  });
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_CONFIG), 8u | 2u << 8 | 1u << 10);
  // A valid angle writes both fields: rotation becomes 3 for 270 degrees, and the mirror bit is
  // cleared because the call passes false.
  machine.run_program([&] {
    f()->hubp_program_surface_config(hp(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, &size,
                                     orv::ROTATION_ANGLE_270, &dcc, false, 0);
  });
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_CONFIG), 8u | 3u << 8);
}

TEST_F(Dcn20PipeHubp, graphics_flip_programs_vmid_first_and_stays_pending_until_vblank) {
  // The flip is not immediate and is taken at a vertical blank, so a running OTG is needed for it
  // ever to complete.
  start_otg(0);
  // Both halves of the address are non-zero and different, so a swapped or dropped half would
  // show: 0x12 goes to the high register and 0x34567000 to the low one.
  const orv::dc_plane_address a = graphics(0x0000'0012'3456'7000ull, 5);
  // Each flag starts at the opposite of the expected result, so a program that did not run cannot
  // pass the checks.
  bool ok = false, pending_before = false, pending_after = true;
  machine.run_program([&] {
    // Ties the pipe to OTG 0, whose blank ends the pending state. This is the DCHUBP_CNTL write at
    // the head of the expected order.
    f()->hubp_vtg_sel(hp(), 0);
    ok = f()->hubp_program_surface_flip_and_addr(hp(), &a, false);
    pending_before = f()->hubp_is_flip_pending(hp());
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(pending_before);
  EXPECT_EQ(rd(0, r::HUBP_VMID_SETTINGS_0), 5u);
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH), 0x12u);
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS), 0x34567000u);
  // Order: flip type, VMID, stereo fields, TMZ, address high, address low last.
  const std::vector<orv::u32> want = {reg(0, r::HUBP_DCHUBP_CNTL),          reg(0, r::HUBP_DCSURF_FLIP_CONTROL),
                                      reg(0, r::HUBP_VMID_SETTINGS_0),      reg(0, r::HUBP_DCSURF_FLIP_CONTROL),
                                      reg(0, r::HUBP_DCSURF_SURFACE_CONTROL),
                                      reg(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH),
                                      reg(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS)};
  // The whole list is compared, so an extra write fails as well as a misplaced one. With the low
  // address word last, the VMID, the TMZ bits and the high word are already in place when the new
  // address becomes complete.
  EXPECT_EQ(write_order(), want);
  // A frame later the pipe scans the new surface.
  machine.run_program([&] {
    // At the usual 148.5 MHz, 2200 x 1125 pixels take about 16.7 ms, so a 20 ms sleep spans at
    // least one vertical blank.
    orv::msleep(20);
    pending_after = f()->hubp_is_flip_pending(hp());
  });
  EXPECT_FALSE(pending_after);
  EXPECT_EQ(model.hubp(0).in_use_address, 0x0000'0012'3456'7000ull);
  // The driver also keeps the requested address in the hubp object, apart from what the registers
  // hold.
  EXPECT_EQ(pipe[0].base.request_address.grph.addr.quad_part, 0x0000'0012'3456'7000ull);
}

// No OTG is started here, so no vertical blank can complete the flip; it must be finished by the
// time of the query through the immediate flip type alone.
TEST_F(Dcn20PipeHubp, immediate_flip_is_taken_at_once) {
  const orv::dc_plane_address a = graphics(0x8000'0000ull);
  bool pending = true;
  machine.run_program([&] {
    f()->hubp_program_surface_flip_and_addr(hp(), &a, true);
    pending = f()->hubp_is_flip_pending(hp());
  });
  EXPECT_FALSE(pending);
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_FLIP_CONTROL) & r::DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK,
            r::DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK);
}

struct AddressCase {
  const char* what;
  orv::dc_plane_address address;
  std::vector<orv::u32> regs_written;   // relative offsets, in order
};

class Dcn20PipeHubpAddress : public Dcn20PipeHubp, public ::testing::WithParamInterface<int> {};

// The switch builds an address and the registers it should touch, and the common part then runs
// the flip. Flip type, VMID and stereo fields are written for every kind; TMZ and address
// registers follow only if the addresses that kind requires are non-zero.
TEST_P(Dcn20PipeHubpAddress, flip_writes_only_the_addresses_its_kind_has) {
  orv::dc_plane_address a{};
  std::vector<orv::u32> rel;
  const char* what = "";
  switch (GetParam()) {
    // Address 0 counts as no address: the control registers are written, but neither TMZ nor the
    // address is.
    case 0:
      what = "graphics at 0";
      a = graphics(0, 3);
      rel = {r::HUBP_DCSURF_FLIP_CONTROL, r::HUBP_VMID_SETTINGS_0, r::HUBP_DCSURF_FLIP_CONTROL};
      break;
    // Luma alone is not enough. With the chroma address at 0 the luma address is not written
    // either, so the pipe never gets half a surface.
    case 1:
      what = "video without chroma";
      a.type = orv::PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
      a.video_progressive.luma_addr.quad_part = 0x1000;
      rel = {r::HUBP_DCSURF_FLIP_CONTROL, r::HUBP_VMID_SETTINGS_0, r::HUBP_DCSURF_FLIP_CONTROL};
      break;
    // Metadata addresses go before surface addresses, chroma before luma, and the high word before
    // the low word, which leaves the luma low word for last.
    case 2:
      what = "video with both metas";
      a.type = orv::PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
      a.video_progressive.luma_addr.quad_part = 0x1000;
      a.video_progressive.chroma_addr.quad_part = 0x2000;
      a.video_progressive.luma_meta_addr.quad_part = 0x3000;
      a.video_progressive.chroma_meta_addr.quad_part = 0x4000;
      rel = {r::HUBP_DCSURF_FLIP_CONTROL,
             r::HUBP_VMID_SETTINGS_0,
             r::HUBP_DCSURF_FLIP_CONTROL,
             r::HUBP_DCSURF_SURFACE_CONTROL,
             r::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C,
             r::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_C,
             r::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH,
             r::HUBP_DCSURF_PRIMARY_META_SURFACE_ADDRESS,
             r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C,
             r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_C,
             r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH,
             r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS};
      break;
    // The right eye uses the secondary registers and goes first; the left eye in the primary
    // registers ends the sequence. Metadata addresses of 0 are skipped without holding back the
    // surfaces.
    case 3:
      what = "stereo without metas";
      a.type = orv::PLN_ADDR_TYPE_GRPH_STEREO;
      a.grph_stereo.left_addr.quad_part = 0x1000;
      a.grph_stereo.right_addr.quad_part = 0x2000;
      rel = {r::HUBP_DCSURF_FLIP_CONTROL,
             r::HUBP_VMID_SETTINGS_0,
             r::HUBP_DCSURF_FLIP_CONTROL,
             r::HUBP_DCSURF_SURFACE_CONTROL,
             r::HUBP_DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH,
             r::HUBP_DCSURF_SECONDARY_SURFACE_ADDRESS,
             r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH,
             r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS};
      break;
    // A kind the flip has no branch for: it logs, writes no address and still returns true, so the
    // return value does not tell the caller that an address was programmed.
    case 4:
      what = "alpha kind: assertion only";
      a.type = orv::PLN_ADDR_TYPE_RGBEA;
      a.rgbea.addr.quad_part = 0x1000;
      rel = {r::HUBP_DCSURF_FLIP_CONTROL, r::HUBP_VMID_SETTINGS_0, r::HUBP_DCSURF_FLIP_CONTROL};
      break;
  }
  // Set for every kind after the switch, so the TMZ bits appear wherever SURFACE_CONTROL is
  // written. The shorter lists show that this register is left alone when no address is
  // programmed.
  a.tmz_surface = true;
  bool ok = false;
  const std::string board = on_board([&] { ok = f()->hubp_program_surface_flip_and_addr(hp(), &a, false); });
  std::vector<orv::u32> want;
  for (orv::u32 x : rel) want.push_back(reg(0, x));
  EXPECT_EQ(write_order(), want) << what;
  EXPECT_TRUE(ok) << what;
  // The address is remembered in full for every kind, even when no address register was written,
  // so request_address records the request and not the hardware state.
  EXPECT_EQ(std::memcmp(&pipe[0].base.request_address, &a, sizeof a), 0) << what;
  EXPECT_EQ(board.find("hubp2_program_surface_flip_and_addr():") != std::string::npos, GetParam() == 4) << board;
  if (GetParam() == 3) {
    EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_CONTROL), 0x000F1111u);   // all eight TMZ bits
    // The stereo kind sets the two stereo fields at bits 12 and 16, and the flip type stays 0
    // because the flip is not immediate.
    EXPECT_EQ(rd(0, r::HUBP_DCSURF_FLIP_CONTROL), 1u << 12 | 1u << 16);
  }
  // Video has no secondary surface, so only four of the eight TMZ bits are set: 0, 4, 16 and 17.
  if (GetParam() == 2) EXPECT_EQ(rd(0, r::HUBP_DCSURF_SURFACE_CONTROL), 0x00030011u);
}

// The end of Range is exclusive, so this yields 0 to 4, the cases of the switch. A new case needs
// a larger end here.
INSTANTIATE_TEST_SUITE_P(Kinds, Dcn20PipeHubpAddress, ::testing::Range(0, 5));

// The software flag has to stop the flip query before it reads any register. Blanking such a pipe
// must not poll for requests to drain, yet it still resets the OPP and MPCC ids to 15.
TEST_F(Dcn20PipeHubp, a_power_gated_pipe_reports_no_flip_and_blanks_without_waiting) {
  pipe[0].base.power_gated = true;
  bool pending = true;
  machine.run_program([&] { pending = f()->hubp_is_flip_pending(hp()); });
  EXPECT_FALSE(pending);
  EXPECT_EQ(cgs.reads, 0);
  // Gates the model too, so that hardware and driver state agree before set_blank runs.
  model.set_hubp_power_gated(0, true);
  pipe[0].base.opp_id = 2;
  pipe[0].base.mpcc_id = 3;
  const std::string board = on_board([&] { f()->set_blank(hp(), true); });
  EXPECT_EQ(board.find("REG_WAIT"), std::string::npos) << board;
  EXPECT_EQ(pipe[0].base.opp_id, 15);
  EXPECT_EQ(pipe[0].base.mpcc_id, 15);
}

// Blanking sets the blank and TTU-disable bits, waits until the pipe has no requests left and
// drops the ids. Unblanking clears the blank bit but leaves the ids alone, so an id assigned in
// between survives.
TEST_F(Dcn20PipeHubp, blank_waits_for_requests_to_drain_and_unblank_keeps_ids) {
  pipe[0].base.opp_id = 2;
  const std::string board = on_board([&] { f()->set_blank(hp(), true); });
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
  EXPECT_EQ(rd(0, r::HUBP_DCHUBP_CNTL) & (r::DCHUBP_CNTL__HUBP_BLANK_EN_MASK | r::DCHUBP_CNTL__HUBP_TTU_DISABLE_MASK),
            r::DCHUBP_CNTL__HUBP_BLANK_EN_MASK | r::DCHUBP_CNTL__HUBP_TTU_DISABLE_MASK);
  EXPECT_EQ(pipe[0].base.opp_id, 15);
  bool in_blank = false;
  machine.run_program([&] { in_blank = f()->hubp_in_blank(hp()); });
  EXPECT_TRUE(in_blank);
  // Stands for a new assignment while the pipe is blank; without it the id would be 15 whether or
  // not the unblank touched it.
  pipe[0].base.opp_id = 2;
  machine.run_program([&] { f()->set_blank(hp(), false); });
  EXPECT_EQ(pipe[0].base.opp_id, 2);
  EXPECT_EQ(rd(0, r::HUBP_DCHUBP_CNTL) & r::DCHUBP_CNTL__HUBP_BLANK_EN_MASK, 0u);
}

struct LpcCase {
  orv::u32 format, width, lpc;
};

class Dcn20PipeHubpLpc : public Dcn20PipeHubp, public ::testing::WithParamInterface<LpcCase> {};

// The function returns a code that falls by one each time the width passes a limit, and the limits
// double. Formats 1 to 3 step down after 32, 64 and 128 pixels; formats 4 and 5 do so at half
// those widths.
TEST_P(Dcn20PipeHubpLpc, cursor_lines_per_chunk) {
  const LpcCase c = GetParam();
  EXPECT_EQ(orv::hubp2_cursor_lines_per_chunk(c.format, c.width), c.lpc) << c.format << " " << c.width;
}

// Pairs such as 32 and 33, or 64 and 65, sit on both sides of a limit. Widths above 256, a width
// of 0 and formats outside 1 to 5 fall back to code 4, whereas format 4 at 200 pixels gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, Dcn20PipeHubpLpc,
                         ::testing::Values(LpcCase{0, 200, 4}, LpcCase{6, 64, 4}, LpcCase{2, 16, 4},
                                           LpcCase{2, 32, 4}, LpcCase{2, 33, 3}, LpcCase{2, 64, 3},
                                           LpcCase{2, 65, 2}, LpcCase{3, 128, 2}, LpcCase{1, 129, 1},
                                           LpcCase{2, 256, 1}, LpcCase{2, 257, 4}, LpcCase{4, 16, 4},
                                           LpcCase{4, 17, 3}, LpcCase{5, 33, 2}, LpcCase{5, 65, 1},
                                           LpcCase{4, 200, 0}, LpcCase{4, 300, 4}, LpcCase{4, 0, 4}));

TEST_F(Dcn20PipeHubp, cursor_attributes_program_address_size_and_control) {
  orv::dc_cursor_attributes a{};
  a.address = 0x0000'00AB'CDEF'0000ull;
  a.pitch = 128;
  a.width = 64;
  a.height = 64;
  a.color_format = orv::CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA;
  a.attribute_flags = 1;
  machine.run_program([&] { f()->set_cursor_attributes(hp(), &a); });
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_SURFACE_ADDRESS_HIGH), 0xABu);
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_SURFACE_ADDRESS), 0xCDEF0000u);
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_SIZE), 64u << 16 | 64u);
  // Mode 2 at bit 8, the attribute flag at bit 4, pitch code 1 for 128 at bit 16, and
  // lines-per-chunk code 3 for a width of 64 at bit 24. Bit 0 stays clear: enabling the cursor is
  // left to set_cursor_position.
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_CONTROL), 2u << 8 | 1u << 4 | 1u << 16 | 3u << 24);
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_SETTINGS), 3u << 8);
  // The stored copy matters later: set_cursor_position does nothing without it and reprograms the
  // pipe from it.
  EXPECT_EQ(pipe[0].base.curs_attr.address, a.address);
}

// 96 lies between two valid pitches. It is not rounded to either; the call logs the value and
// carries on with code 0.
TEST_F(Dcn20PipeHubp, an_unsupported_cursor_pitch_logs_and_uses_code_0) {
  orv::dc_cursor_attributes a{};
  a.address = 0x1000;
  a.pitch = 96;
  a.width = 64;
  a.height = 64;
  a.color_format = 2;
  const std::string board = on_board([&] { f()->set_cursor_attributes(hp(), &a); });
  EXPECT_NE(board.find("Invalid cursor pitch of 96. Only 64/128/256 is supported on DCN."), std::string::npos) << board;
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_CONTROL) & r::CURSOR_CONTROL__CURSOR_PITCH_MASK, 0u);
}

TEST_F(Dcn20PipeHubp, cursor_position_rules) {
  orv::dc_cursor_position pos{};
  pos.x = 100;
  pos.y = 50;
  pos.x_hotspot = 4;
  pos.y_hotspot = 2;
  pos.enable = true;
  orv::dc_cursor_mi_param p{};
  p.pixel_clk_khz = 148500;
  p.ref_clk_khz = 100000;
  p.viewport = {0, 0, 1920, 1080};
  p.h_scale_ratio = orv::dc_fixpt_from_int(1);
  p.v_scale_ratio = orv::dc_fixpt_from_int(1);
  // Before any attributes: no register is touched.
  machine.run_program([&] { f()->set_cursor_position(hp(), &pos, &p); });
  // With no cursor address stored there is nothing to show, so the call returns before reading or
  // writing a register, even though the position asks for enable.
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(cgs.reads, 0);

  orv::dc_cursor_attributes a{};
  a.address = 0x4000;
  a.pitch = 64;
  a.width = 64;
  a.height = 64;
  a.color_format = 2;
  machine.run_program([&] {
    f()->set_cursor_attributes(hp(), &a);
    f()->set_cursor_position(hp(), &pos, &p);
  });
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_CONTROL) & 1, 1u);
  // Position and hotspot go to their registers as given. Only the destination offset has the
  // hotspot taken off: 100 - 4 = 96, and 96 x 100000 / 148500 = 64.6 is cut to 64.
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_POSITION), 100u << 16 | 50u);
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_HOT_SPOT), 4u << 16 | 2u);
  // src_x = 96; 96 x 100000 / 148500 = 64.
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_DST_OFFSET), 64u);
  // Fully left of the viewport (src_x + width <= 0): disabled, offset 0.
  pos.x = 0;
  pos.x_hotspot = 0;
  // src_x = 0 - 0 - 64 = -64, and adding the width of 64 gives exactly 0, the last value that
  // still disables the cursor. The negative offset is held at 0.
  p.viewport.x = 64;
  machine.run_program([&] { f()->set_cursor_position(hp(), &pos, &p); });
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_CONTROL) & 1, 0u);
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_DST_OFFSET), 0u);
  // One pixel still inside: enabled.
  p.viewport.x = 63;
  machine.run_program([&] { f()->set_cursor_position(hp(), &pos, &p); });
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_CONTROL) & 1, 1u);
}

// When the cursor is to be shown and its address register reads 0, set_cursor_position programs
// the stored attributes again before it places the cursor.
TEST_F(Dcn20PipeHubp, cursor_position_reprograms_lost_attributes) {
  orv::dc_cursor_attributes a{};
  a.address = 0x4000;
  a.pitch = 64;
  a.width = 32;
  a.height = 32;
  a.color_format = 2;
  orv::dc_cursor_position pos{};
  pos.x = 10;
  pos.y = 10;
  pos.enable = true;
  orv::dc_cursor_mi_param p{};
  p.pixel_clk_khz = 100000;
  p.ref_clk_khz = 100000;
  p.viewport = {0, 0, 1920, 1080};
  // A horizontal ratio of 2 halves the offset. The two clocks are equal, so they do not change the
  // result.
  p.h_scale_ratio = orv::dc_fixpt_from_int(2);
  machine.run_program([&] { f()->set_cursor_attributes(hp(), &a); });
  poke(reg(0, r::HUBP_CURSOR_SURFACE_ADDRESS), 0);   // the pipe lost its state (gated)
  machine.run_program([&] { f()->set_cursor_position(hp(), &pos, &p); });
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_SURFACE_ADDRESS), 0x4000u);
  EXPECT_EQ(rd(0, r::HUBP_CURSOR_DST_OFFSET), 5u);   // 10 / 2
}

// The record fields mostly hold different values, so a field that landed in the wrong place would
// change a register. The test then passes the same records to validate_dml_output, which reads the
// registers back and compares.
TEST_F(Dcn20PipeHubp, setup_programs_vready_requestor_deadline_in_order) {
  orv::dml_dlg_regs dlg{};
  orv::dml_ttu_regs ttu{};
  orv::dml_rq_regs rq{};
  orv::dml_pipe_dest_params dest{};
  rq.plane1_base_address = 0x123;
  rq.drq_expansion_mode = 1;
  rq.prq_expansion_mode = 2;
  rq.mrq_expansion_mode = 3;
  rq.crq_expansion_mode = 0;
  rq.rq_regs_l = {.chunk_size = 7, .min_chunk_size = 1, .meta_chunk_size = 2, .min_meta_chunk_size = 3,
                  .dpte_group_size = 4, .mpte_group_size = 5, .swath_height = 6, .pte_row_height_linear = 7};
  dlg.refcyc_h_blank_end = 0x100;
  dlg.dlg_vblank_end = 41;
  dlg.refcyc_per_pte_group_flip_l = 0x777;
  ttu.qos_level_low_wm = 0x10;
  ttu.qos_level_high_wm = 0x20;
  ttu.refcyc_per_req_delivery_l = 0x5555;
  ttu.qos_level_fixed_l = 3;
  ttu.qos_ramp_disable_l = 1;
  dest.htotal = 2200;
  dest.vstartup_start = 36;
  dest.vblank_end = 41;
  dest.vready_offset = 100;
  dest.vupdate_offset = 100;
  dest.vupdate_width = 100;
  // Puts a crossbar setting in place first, so the later check shows that hubp_setup changes only
  // the plane 1 base address in this shared register.
  poke(reg(0, r::HUBP_HUBPRET_CONTROL), 3u << 20);
  machine.run_program([&] { f()->hubp_setup(hp(), &dlg, &ttu, &rq, &dest); });
  EXPECT_EQ(rd(0, r::HUBP_HUBPREQ_DEBUG_DB), 0x100u);
  // 36 - 300 / 2200 = 36 <= 41: vready at or after vsync.
  EXPECT_EQ(rd(0, r::HUBP_DCHUBP_CNTL) & r::DCHUBP_CNTL__HUBP_VREADY_AT_OR_AFTER_VSYNC_MASK,
            r::DCHUBP_CNTL__HUBP_VREADY_AT_OR_AFTER_VSYNC_MASK);
  EXPECT_EQ(rd(0, r::HUBP_HUBPRET_CONTROL), 0x123u | 3u << 20);   // the crossbar kept
  // From bit 0 upwards the fields are DRQ, CRQ, MRQ and PRQ, which is not the order of the
  // assignments above.
  EXPECT_EQ(rd(0, r::HUBP_DCN_EXPANSION_MODE), 1u | 0u << 2 | 3u << 4 | 2u << 6);
  EXPECT_EQ(rd(0, r::HUBP_DCHUBP_REQ_SIZE_CONFIG), 6u | 7u << 4 | 7u << 8 | 1u << 11 | 2u << 16 | 3u << 18 |
                                                      4u << 20 | 5u << 24);
  EXPECT_EQ(rd(0, r::HUBP_BLANK_OFFSET_0), 0x100u | 41u << 16);
  EXPECT_EQ(rd(0, r::HUBP_DCN_TTU_QOS_WM), 0x10u | 0x20u << 16);
  EXPECT_EQ(rd(0, r::HUBP_DCN_SURF0_TTU_CNTL0), 0x5555u | 3u << 24 | 1u << 28);
  EXPECT_EQ(rd(0, r::HUBP_FLIP_PARAMETERS_1), 0x777u);
  const std::vector<orv::u32> order = write_order();
  // Stops the test if there are too few writes, since the indexes below would otherwise run past
  // the end.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], reg(0, r::HUBP_HUBPREQ_DEBUG_DB));
  EXPECT_EQ(order[1], reg(0, r::HUBP_DCHUBP_CNTL));
  EXPECT_EQ(order[2], reg(0, r::HUBP_HUBPRET_CONTROL));
  EXPECT_EQ(order.back(), reg(0, r::HUBP_FLIP_PARAMETERS_1));

  // The check finds nothing to report for the records just programmed, and
  // one line for a record that differs.
  std::string board = on_board([&] { f()->validate_dml_output(hp(), nullptr, &rq, &dlg, &ttu); });
  EXPECT_NE(board.find("DML Validation | Running Validation"), std::string::npos) << board;
  EXPECT_EQ(board.find("Expected:"), std::string::npos) << board;
  // Only the records change while the registers keep the earlier setup, so each difference is
  // reported with the record as expected and the register as actual. The count of two shows that
  // no other field is reported.
  rq.prq_expansion_mode = 1;
  ttu.qos_level_fixed_l = 9;
  board = on_board([&] { f()->validate_dml_output(hp(), nullptr, &rq, &dlg, &ttu); });
  EXPECT_NE(board.find("DML Validation | DCN_EXPANSION_MODE:PRQ_EXPANSION_MODE - Expected: 1  Actual: 2"),
            std::string::npos)
      << board;
  EXPECT_NE(board.find("DML Validation | DCN_SURF0_TTU_CNTL0:QoS_LEVEL_FIXED - Expected: 9  Actual: 3"),
            std::string::npos)
      << board;
  EXPECT_EQ(dctest::count_of(board, "Expected:"), 2) << board;
}

// The bit is set when vstartup_start - (vready_offset + vupdate_offset + vupdate_width) / htotal
// is at most vblank_end, and cleared otherwise.
TEST_F(Dcn20PipeHubp, vready_late_start_clears_the_bit) {
  orv::dml_dlg_regs dlg{};
  orv::dml_ttu_regs ttu{};
  orv::dml_rq_regs rq{};
  orv::dml_pipe_dest_params dest{};
  dest.htotal = 100;
  dest.vstartup_start = 60;
  dest.vblank_end = 41;
  dest.vready_offset = 900;   // 60 - 900 / 100 = 51 > 41
  // Starts with the bit set, so that finding it clear proves hubp_setup cleared it.
  poke(reg(0, r::HUBP_DCHUBP_CNTL), r::DCHUBP_CNTL__HUBP_VREADY_AT_OR_AFTER_VSYNC_MASK);
  machine.run_program([&] { f()->hubp_setup(hp(), &dlg, &ttu, &rq, &dest); });
  EXPECT_EQ(rd(0, r::HUBP_DCHUBP_CNTL) & r::DCHUBP_CNTL__HUBP_VREADY_AT_OR_AFTER_VSYNC_MASK, 0u);
  // htotal is the divisor of that formula, so zero has to be caught before the division.
  dest.htotal = 0;   // no line length: never "at or after"
  dest.vready_offset = 0;
  machine.run_program([&] { f()->hubp_setup(hp(), &dlg, &ttu, &rq, &dest); });
  EXPECT_EQ(rd(0, r::HUBP_DCHUBP_CNTL) & r::DCHUBP_CNTL__HUBP_VREADY_AT_OR_AFTER_VSYNC_MASK, 0u);
}

TEST_F(Dcn20PipeHubp, interdependent_setup_writes_prefetch_then_flip_then_ttu) {
  orv::dml_dlg_regs dlg{};
  orv::dml_ttu_regs ttu{};
  dlg.dst_y_prefetch = 0x21;
  // The largest value 22 bits can hold, which shows that the ratio fits its field without spilling
  // into dst_y_prefetch at bit 24.
  dlg.vratio_prefetch = 0x3FFFFF;
  dlg.dst_y_per_vm_flip = 3;
  dlg.dst_y_per_row_flip = 5;
  ttu.refcyc_per_req_delivery_pre_cur1 = 0x1234;
  ttu.min_ttu_vblank = 0xABCDEF;
  ttu.qos_level_flip = 7;
  machine.run_program([&] { f()->hubp_setup_interdependent(hp(), &dlg, &ttu); });
  EXPECT_EQ(rd(0, r::HUBP_PREFETCH_SETTINGS), 0x21u << 24 | 0x3FFFFFu);   // 22-bit ratio
  EXPECT_EQ(rd(0, r::HUBP_FLIP_PARAMETERS_0), 3u | 5u << 8);
  EXPECT_EQ(rd(0, r::HUBP_DCN_CUR1_TTU_CNTL1), 0x1234u);
  EXPECT_EQ(rd(0, r::HUBP_DCN_GLOBAL_TTU_CNTL), 0xABCDEFu | 7u << 28);
  EXPECT_EQ(write_order().back(), reg(0, r::HUBP_DCN_GLOBAL_TTU_CNTL));
}

// The default address is stored as a 4 KiB page number: 0xF400001000 >> 12 = 0xF400001. The low
// and high bounds use 256 KiB units: 0x8000000000 >> 18 = 0x200000 and 0xFFFFFC0000 >> 18 =
// 0x3FFFFF.
TEST_F(Dcn20PipeHubp, system_aperture_page_numbers) {
  orv::vm_system_aperture_param apt{};
  apt.sys_default.quad_part = 0x0000'00F4'0000'1000ull;
  apt.sys_low.quad_part = 0x0000'0080'0000'0000ull;
  apt.sys_high.quad_part = 0x0000'00FF'FFFC'0000ull;
  machine.run_program([&] { f()->hubp_set_vm_system_aperture_settings(hp(), &apt); });
  EXPECT_EQ(rd(0, r::HUBP_DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB), 1u << 28 | 0x0u);
  EXPECT_EQ(rd(0, r::HUBP_DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB), 0x0F400001u);
  EXPECT_EQ(rd(0, r::HUBP_DCN_VM_SYSTEM_APERTURE_LOW_ADDR), 0x200000u);
  EXPECT_EQ(rd(0, r::HUBP_DCN_VM_SYSTEM_APERTURE_HIGH_ADDR), 0x3FFFFFu);
  EXPECT_EQ(rd(0, r::HUBP_DCN_VM_MX_L1_TLB_CNTL), 1u | 3u << 3);
  // Reading the state back fills the aperture bounds in the same shifted units, not as byte
  // addresses.
  machine.run_program([&] { f()->hubp_read_state(hp()); });
  EXPECT_EQ(pipe[0].base.state.rq_regs.aperture_low_addr, 0x200000u);
  EXPECT_EQ(pipe[0].base.state.rq_regs.aperture_high_addr, 0x3FFFFFu);
}

TEST_F(Dcn20PipeHubp, triple_buffer_is_written_only_on_change) {
  // The register already says off, so asking for off must not cause a write.
  machine.run_program([&] { f()->hubp_enable_triple_buffer(hp(), false); });
  EXPECT_TRUE(cgs.writes.empty());
  bool on = false;
  machine.run_program([&] {
    f()->hubp_enable_triple_buffer(hp(), true);
    on = f()->hubp_is_triplebuffer_enabled(hp());
  });
  EXPECT_TRUE(on);
  EXPECT_EQ(cgs.writes.size(), 1u);
  machine.run_program([&] { f()->hubp_set_flip_control_surface_gsl(hp(), true); });
  // Bit 8 is still set from the triple-buffer call above: the GSL setter changes bit 10 and keeps
  // the rest of the register.
  EXPECT_EQ(rd(0, r::HUBP_DCSURF_FLIP_CONTROL2), 1u << 8 | 1u << 10);
}

// In software mode the driver copies the words into a data register one by one. A size of 30 bytes
// holds 30 / 4 = 7 whole words, so the eighth word is not sent, while the size field keeps the
// byte count of 30.
TEST_F(Dcn20PipeHubp, dynamic_metadata_software_mode_loads_whole_words) {
  orv::u32 words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  orv::dc_dmdata_attributes a{};
  a.dmdata_mode = 0;
  a.dmdata_repeat = 1;
  a.dmdata_size = 30;
  a.dmdata_sw_data = words;
  a.dmdata_qos_mode = true;
  a.dmdata_qos_level = 5;
  a.dmdata_dl_delta = 0x100;
  // All bits are set beforehand, so a final 0 shows that the hardware-mode control was cleared and
  // not just never used.
  poke(reg(0, r::HUBP_DMDATA_CNTL), 0xFFFFFFFF);
  machine.run_program([&] { f()->dmdata_set_attributes(hp(), &a); });
  EXPECT_EQ(writes_to(reg(0, r::HUBP_DMDATA_SW_DATA)), (std::vector<orv::u32>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(rd(0, r::HUBP_DMDATA_CNTL), 0u);
  EXPECT_EQ(rd(0, r::HUBP_DMDATA_SW_CNTL), 1u | 2u | 30u << 16);
  EXPECT_EQ(rd(0, r::HUBP_DMDATA_QOS_CNTL), 1u | 5u << 4 | 0x100u << 16);
  EXPECT_TRUE(writes_to(reg(0, r::HUBP_DCSURF_FLIP_CONTROL)).empty());   // no flip lock
}

// In hardware mode the pipe fetches the metadata from memory itself, so the address is programmed
// and no data words are sent. Bit 0 of FLIP_CONTROL is set before the change and cleared after it,
// so a flip cannot take a half-written address.
TEST_F(Dcn20PipeHubp, dynamic_metadata_hardware_mode_holds_the_flip_while_changing) {
  orv::dc_dmdata_attributes a{};
  a.dmdata_mode = orv::DMDATA_HW_MODE;
  a.dmdata_size = 64;
  a.address = 0x0000'0042'1000'0000ull;
  machine.run_program([&] { f()->dmdata_set_attributes(hp(), &a); });
  const auto flips = writes_to(reg(0, r::HUBP_DCSURF_FLIP_CONTROL));
  ASSERT_EQ(flips.size(), 2u);
  EXPECT_EQ(flips[0] & 1, 1u);
  EXPECT_EQ(flips[1] & 1, 0u);
  EXPECT_EQ(rd(0, r::HUBP_DMDATA_CNTL), 1u | 4u | 64u << 16);
  EXPECT_EQ(rd(0, r::HUBP_DMDATA_ADDRESS_LOW), 0x10000000u);
  EXPECT_EQ(rd(0, r::HUBP_DMDATA_ADDRESS_HIGH), 0x42u);
  EXPECT_TRUE(writes_to(reg(0, r::HUBP_DMDATA_SW_DATA)).empty());
}

// Uses pipe 1 throughout, so an operation that ignored its instance would leave these registers at
// 0.
TEST_F(Dcn20PipeHubp, small_operations_touch_their_bits) {
  // Plants an underflow status in the model, so the 0 read at the end comes from
  // hubp_clear_underflow.
  model.set_hubp_underflow(1, 5);
  machine.run_program([&] {
    f()->hubp_clk_cntl(hp(1), true);
    f()->hubp_vtg_sel(hp(1), 3);
    f()->hubp_set_pipe_disable_direct(hp(1), true);
    f()->hubp_set_interrupt_bit(hp(1));
    f()->hubp_clear_underflow(hp(1));
  });
  EXPECT_EQ(rd(1, r::HUBP_HUBP_CLK_CNTL), 1u);
  // OTG 3 at bit 4 and the disable bit 2 share this register, so each call has to keep what the
  // other wrote.
  EXPECT_EQ(rd(1, r::HUBP_DCHUBP_CNTL), 3u << 4 | 1u << 2);
  EXPECT_EQ(peek(r::hubp_flip_interrupt_reg(kSeg2, 1)), 1u);   // beside the interrupt registers
  EXPECT_TRUE(model.hubp(1).clock_on);
  EXPECT_EQ(model.hubp(1).otg, 3);
  // 9 is neither the planted status nor the expected 0, so a state read that did not happen would
  // fail.
  orv::u32 under = 9;
  machine.run_program([&] {
    f()->hubp_read_state(hp(1));
    under = pipe[1].base.state.underflow_status;
  });
  EXPECT_EQ(under, 0u);
}

}  // namespace dcn20pipe_hubp
