// DCN 2.0 sequencer: the raise-then-lower order of clocks and watermarks,
// the bandwidth update on running pipes, writeback switching, dynamic
// metadata, the VM contexts and the visual-confirm colours, on recording
// doubles of the clock manager, HUBBUB, timing generators, HUBPs, encoder
// and MPC.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "tests/dc/dcn20_hwseq_init_rig.h"

namespace dcn20hwseq_bw {

using namespace dcn20hwseq;
using Strings = std::vector<std::string>;

// Common fixture for the tests below. The rig supplies dc, state and the recording doubles, and
// this layer adds one stream and a plane per pipe. A test calls pipe(i) for the pipes it wants in
// use, then checks the recorded events as text.
class Dcn20HwseqBw : public HwseqRig {
 protected:
  std::unique_ptr<orv::dc_stream_state> stream = std::make_unique<orv::dc_stream_state>();
  std::unique_ptr<orv::dc_plane_state> planes[kPipes];

  void SetUp() override {
    // The rig is set up first, because the lines after it write through dc and state.
    HwseqRig::SetUp();
    orv::dcn20_hw_sequencer_construct(dc.get());
    // These values are easy to spot in the events: 4242 comes back in "hubbub.wm 4242 100 raise",
    // 96 in "hubbub.compbuf 96 raise" and the line total 2200 in "tg0.vtg 2200".
    state->bw_ctx.bw.dcn.watermarks.a.urgent_ns = 4242;
    state->bw_ctx.bw.dcn.compbuf_size_kb = 96;
    stream->timing.h_total = 2200;
    for (auto& p : planes) p = std::make_unique<orv::dc_plane_state>();
  }

  // Pipe i of the state with a plane on timing generator i.
  orv::pipe_ctx* pipe(int i, bool visible = true) {
    // The pointer returned leads into state itself, so links a test adds afterwards (bottom_pipe,
    // next_odm_pipe) are seen by the sequencer. This helper sets no links.
    orv::pipe_ctx* p = &state->res_ctx.pipe_ctx[i];
    p->pipe_idx = orv::u8(i);
    p->stream = stream.get();
    p->plane_state = planes[i].get();
    planes[i]->visible = visible;
    p->stream_res.tg = &tgs[i].base;
    p->plane_res.hubp = &hubps[i].base;
    // Each parameter has its own tens digit and the pipe index as its units digit, so a number in
    // an event names both field and pipe. Pipe 2 gives 12, 22, 32 and 42 for the timing generator,
    // and its HUBP set-up reads 52 22.
    p->pipe_dlg_param.vready_offset = 10 + orv::u32(i);
    p->pipe_dlg_param.vstartup_start = 20 + orv::u32(i);
    p->pipe_dlg_param.vupdate_offset = 30 + orv::u32(i);
    p->pipe_dlg_param.vupdate_width = 40 + orv::u32(i);
    p->dlg_regs.refcyc_h_blank_end = 50 + orv::u32(i);
    return p;
  }
};

// --- clocks and watermarks ------------------------------------------------------

struct BwOrderCase {
  // One run of prepare_bandwidth or, when prepare is false, of optimize_bandwidth. The flag
  // compbuf chooses whether the HUBBUB table offers the compressed buffer call, and wm_result is
  // what the HUBBUB double answers when watermarks are programmed.
  bool prepare;
  bool compbuf;
  bool wm_result;
  Strings events;
};

class Dcn20HwseqBwOrder : public Dcn20HwseqBw, public ::testing::WithParamInterface<BwOrderCase> {};

TEST_P(Dcn20HwseqBwOrder, raise_before_and_lower_after) {
  const BwOrderCase& c = GetParam();
  hubbub_funcs_rec = make_hubbub_funcs(c.compbuf);
  hubbub.wm_result = c.wm_result;
  // The flag starts as the opposite of the watermark result, so a write to it is visible. With
  // wm_result true it starts false: prepare must turn it true, while optimize must leave it false.
  dc->wm_optimized_required = !c.wm_result;
  on_board([&] {
    if (c.prepare)
      dc->hwss.prepare_bandwidth(dc.get(), state.get());
    else
      dc->hwss.optimize_bandwidth(dc.get(), state.get());
  });
  EXPECT_EQ(events(), c.events);
  if (c.prepare)
    EXPECT_EQ(dc->wm_optimized_required, c.wm_result) << "the watermark result is kept";
  else
    EXPECT_EQ(dc->wm_optimized_required, !c.wm_result) << "optimize keeps no result";
}

// Raising does clocks first and watermarks second; lowering reverses the two, so watermarks are
// relaxed before the clocks drop. The compressed buffer comes last in both directions and leaves
// no event when its slot is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn20HwseqBwOrder,
    ::testing::Values(BwOrderCase{true, false, true, {"clk.update raise", "hubbub.wm 4242 100 raise"}},
                      BwOrderCase{true, true, false,
                                  {"clk.update raise", "hubbub.wm 4242 100 raise", "hubbub.compbuf 96 raise"}},
                      BwOrderCase{false, false, true, {"hubbub.wm 4242 100 lower", "clk.update lower"}},
                      BwOrderCase{false, true, false,
                                  {"hubbub.wm 4242 100 lower", "clk.update lower", "hubbub.compbuf 96 lower"}}));

// --- bandwidth update -----------------------------------------------------------

int validate_result;
// A plain function, since it goes into a function pointer slot and can capture nothing. Its answer
// therefore comes from the global validate_result, which outlives a test, so each test that
// installs this function sets the value itself. The recorded "full" proves that update_bandwidth
// does not ask for fast validation.
bool validate(orv::dc*, orv::dc_state*, bool fast) {
  ev(std::string("validate") + (fast ? " fast" : " full"));
  return validate_result != 0;
}

TEST_F(Dcn20HwseqBw, update_bandwidth_that_fails_validation_programs_nothing) {
  pool_funcs.validate_bandwidth = validate;
  validate_result = 0;
  // A visible plane is present, so there would be work to do if the failed validation did not stop
  // the update.
  pipe(0);
  // Starts as true, so the false seen below must come from the call.
  bool ok = true;
  on_board([&] { ok = dc->hwss.update_bandwidth(dc.get(), state.get()); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(events(), Strings{"validate full"});
}

TEST_F(Dcn20HwseqBw, update_bandwidth_reprograms_each_tree_and_every_hubp) {
  pool_funcs.validate_bandwidth = validate;
  validate_result = 1;
  // Recording the request in place of doing the blanking shows just the decision: which pipe is
  // asked, and whether to blank or unblank.
  hws.funcs.blank_pixel_data = [](orv::dc*, orv::pipe_ctx* p, bool blank) {
    ev("blank " + std::to_string(p->pipe_idx) + (blank ? " on" : " off"));
  };
  hws.funcs.setup_vupdate_interrupt = [](orv::dc*, orv::pipe_ctx* p) { ev("vupdate_irq " + std::to_string(p->pipe_idx)); };

  // Pipe 1 hangs below pipe 0, so the pair is handled once through its top. The list below has no
  // tg1 event and no blank for pipe 1, though its HUBP is still set up.
  orv::pipe_ctx* top = pipe(0, true);      // visible tree of two
  orv::pipe_ctx* bottom = pipe(1, false);
  top->bottom_pipe = bottom;
  bottom->top_pipe = top;
  pipe(2, false);                          // a hidden plane alone: blanked
  orv::pipe_ctx* odm_left = pipe(3, true);
  // The second half has a timing generator of its own, so it still gets global sync, VTG and the
  // vupdate interrupt. Only the vready offset is shared in the pair: tg4 keeps its own 24, 34 and
  // 44.
  orv::pipe_ctx* odm_right = pipe(4, true);  // ODM's second half: no blank of its own
  odm_left->next_odm_pipe = odm_right;
  odm_right->prev_odm_pipe = odm_left;
  // Pipe 5 carries no plane.

  bool ok = false;
  on_board([&] { ok = dc->hwss.update_bandwidth(dc.get(), state.get()); });
  EXPECT_TRUE(ok);
  // Each timing generator takes the largest vready offset of its group:
  // 11 for the tree of pipes 0 and 1, 14 for the ODM pair 3 and 4.
  const Strings want = {"validate full",
                        "clk.update raise",
                        "hubbub.wm 4242 100 raise",
                        "tg0.global_sync 11 20 30 40",
                        "tg0.vtg 2200",
                        "blank 0 off",
                        "vupdate_irq 0",
                        "tg2.global_sync 12 22 32 42",
                        "tg2.vtg 2200",
                        "blank 2 on",
                        "vupdate_irq 2",
                        "tg3.global_sync 14 23 33 43",
                        "tg3.vtg 2200",
                        "blank 3 off",
                        "vupdate_irq 3",
                        "tg4.global_sync 14 24 34 44",
                        "tg4.vtg 2200",
                        "vupdate_irq 4",
                        "hubp0.setup 50 20",
                        "hubp1.setup 51 21",
                        "hubp2.setup 52 22",
                        "hubp3.setup 53 23",
                        "hubp4.setup 54 24"};
  // The whole list is compared, so an extra, absent or reordered call fails. It also fixes the
  // phases: validation, clocks, watermarks, then the timing generators, and the HUBPs after the
  // last of those.
  EXPECT_EQ(events(), want);
}

TEST_F(Dcn20HwseqBw, update_bandwidth_without_vupdate_slot) {
  pool_funcs.validate_bandwidth = validate;
  validate_result = 1;
  hws.funcs.blank_pixel_data = [](orv::dc*, orv::pipe_ctx* p, bool blank) {
    ev("blank " + std::to_string(p->pipe_idx) + (blank ? " on" : " off"));
  };
  // The interrupt hook is optional. With a null slot the remaining steps must run as before, so
  // the expected list differs just by having no "vupdate_irq 1".
  hws.funcs.setup_vupdate_interrupt = nullptr;
  pipe(1, true);
  on_board([&] { dc->hwss.update_bandwidth(dc.get(), state.get()); });
  const Strings want = {"validate full", "clk.update raise", "hubbub.wm 4242 100 raise", "tg1.global_sync 11 21 31 41",
                        "tg1.vtg 2200", "blank 1 off", "hubp1.setup 51 21"};
  EXPECT_EQ(events(), want);
}

// --- dynamic metadata -----------------------------------------------------------

struct DmdataCase {
  // Input signal and metadata address, with the attribute size and the encoder event they should
  // lead to. An address of 0 means there is no metadata to send.
  orv::signal_type signal;
  orv::u64 address;
  orv::u32 size;
  std::string encoder;   // what the encoder is told
};

class Dcn20HwseqBwDmdata : public Dcn20HwseqBw, public ::testing::WithParamInterface<DmdataCase> {};

TEST_P(Dcn20HwseqBwDmdata, attributes_and_engine_by_signal) {
  const DmdataCase& c = GetParam();
  orv::pipe_ctx* p = pipe(2);
  FakeEnc enc;
  enc.base.funcs = &fake_enc_funcs(true);
  p->stream_res.stream_enc = &enc.base;
  stream->signal = c.signal;
  // The cast turns the unsigned test value into whatever integer type the address field has.
  stream->dmdata_address.quad_part = decltype(stream->dmdata_address.quad_part)(c.address);
  // Set beforehand so that a change shows: a non-zero address must clear it, and address 0 must
  // leave it true.
  p->stream_res.encoder_info_frame.hdrsmd.valid = true;

  on_board([&] {
    // The two calls report to different blocks. The attributes land in the HUBP double, which
    // keeps them in attr, and the engine call goes to the stream encoder, which is told the HUBP
    // to read from.
    dc->hwss.set_dmdata_attributes(p);
    dc->hwss.program_dmdata_engine(p);
  });
  const orv::dc_dmdata_attributes& a = hubps[2].attr;
  // Mode, repeat and updated are the same for each signal, as are the zero fields further down.
  // Size and address are what vary between cases.
  EXPECT_EQ(a.dmdata_mode, 1u);
  EXPECT_EQ(a.dmdata_repeat, 1u);
  EXPECT_EQ(a.dmdata_updated, 1u);
  EXPECT_EQ(a.dmdata_size, c.size);
  EXPECT_EQ(a.address, c.address);
  EXPECT_EQ(a.dmdata_qos_mode, 0u);
  EXPECT_EQ(a.dmdata_qos_level, 0u);
  EXPECT_EQ(a.dmdata_dl_delta, 0u);
  EXPECT_EQ(a.dmdata_sw_data, nullptr);
  EXPECT_EQ(events(), (Strings{"hubp2.dmdata_attr", c.encoder}));
  EXPECT_EQ(p->stream_res.encoder_info_frame.hdrsmd.valid, c.address == 0)
      << "the static HDR packet gives way to the metadata";
}

// Size and engine mode are separate choices. HDMI takes 32 bytes and the other signals 36, while
// the DisplayPort kinds, eDP included, use mode 0 and the rest mode 1. The DVI row shows the
// split, with size 36 but mode 1. The first address needs more than 32 bits, so a truncated copy
// would fail. In the address 0 rows the engine is switched off, yet the mode still follows the
// signal.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn20HwseqBwDmdata,
    ::testing::Values(DmdataCase{orv::SIGNAL_TYPE_HDMI_TYPE_A, 0x1234567800ull, 32, "enc.dmdata on hubp2 mode1"},
                      DmdataCase{orv::SIGNAL_TYPE_DISPLAY_PORT, 0x80000000ull, 36, "enc.dmdata on hubp2 mode0"},
                      DmdataCase{orv::SIGNAL_TYPE_DISPLAY_PORT_MST, 0x1000, 36, "enc.dmdata on hubp2 mode0"},
                      DmdataCase{orv::SIGNAL_TYPE_EDP, 0x1000, 36, "enc.dmdata on hubp2 mode0"},
                      DmdataCase{orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 0x1000, 36, "enc.dmdata on hubp2 mode1"},
                      DmdataCase{orv::SIGNAL_TYPE_HDMI_TYPE_A, 0, 32, "enc.dmdata off hubp2 mode1"},
                      DmdataCase{orv::SIGNAL_TYPE_DISPLAY_PORT, 0, 36, "enc.dmdata off hubp2 mode0"}));

TEST_F(Dcn20HwseqBw, dmdata_engine_without_hubp_or_encoder_slot) {
  orv::pipe_ctx* p = pipe(0);
  FakeEnc enc;
  enc.base.funcs = &fake_enc_funcs(false);
  stream->dmdata_address.quad_part = 0x1000;
  // The address is non-zero, so the static HDR packet is dropped even though no encoder can be
  // told to send metadata in its place.
  p->stream_res.encoder_info_frame.hdrsmd.valid = true;
  // Variant 0 has no HUBP, variant 1 no encoder, and variant 2 has both but an encoder table
  // without the metadata slot. In each case the call must return quietly.
  for (int variant = 0; variant < 3; ++variant) {
    p->plane_res.hubp = variant == 0 ? nullptr : &hubps[0].base;
    p->stream_res.stream_enc = variant == 1 ? nullptr : &enc.base;
    on_board([&] { orv::dcn20_program_dmdata_engine(p); });
    EXPECT_TRUE(events().empty()) << variant;
    EXPECT_FALSE(p->stream_res.encoder_info_frame.hdrsmd.valid) << variant;
  }
}

TEST_F(Dcn20HwseqBw, dmdata_status_is_the_hubps) {
  orv::pipe_ctx* p = pipe(1);
  // Both answers are tried, so a fixed return value could not pass.
  for (bool done : {false, true}) {
    hubps[1].dmdata_done = done;
    EXPECT_EQ(dc->hwss.dmdata_status_done(p), done);
  }
  // The double still says done from the last pass of the loop, so the false below is due to the
  // absent HUBP.
  p->plane_res.hubp = nullptr;
  EXPECT_FALSE(dc->hwss.dmdata_status_done(p));
}

// --- VM contexts -----------------------------------------------------------------

TEST_F(Dcn20HwseqBw, vm_context_copied_and_vmid_0_refused) {
  orv::dc_virtual_addr_space_config va{};
  va.page_table_base_addr = 0x7000000000ull;
  va.page_table_start_addr = 0x1000;
  va.page_table_end_addr = 0xFFFFF000ull;
  va.page_table_block_size_in_bytes = 4096;
  va.page_table_depth = 2;
  on_board([&] {
    // VMID 0 must leave no event, so the single one expected below belongs to VMID 5.
    dc->hwss.init_vm_ctx(&hws, dc.get(), &va, 0);
    dc->hwss.init_vm_ctx(&hws, dc.get(), &va, 5);
  });
  // The addresses are printed in decimal: 0xFFFFF000 is 4294963200 and 0x7000000000 is
  // 481036337152. After the VMID come start, end, block size, depth and base.
  EXPECT_EQ(events(), Strings{"hubbub.vm 5 4096 4294963200 4096 2 481036337152"});
}

TEST_F(Dcn20HwseqBw, system_context_copied_field_by_field) {
  orv::dc_phy_addr_space_config pa{};
  // Neither 99 nor 98 is in the expected event, so taking the aperture's start or end for one of
  // the ten recorded fields would show. Those ten hold 1 to 10, each once, which exposes a swapped
  // pair as well.
  pa.system_aperture.start_addr = 99;
  pa.system_aperture.end_addr = 98;
  pa.system_aperture.fb_top = 1;
  pa.system_aperture.fb_offset = 2;
  pa.system_aperture.fb_base = 3;
  pa.system_aperture.agp_top = 4;
  pa.system_aperture.agp_bot = 5;
  pa.system_aperture.agp_base = 6;
  pa.gart_config.page_table_start_addr = 7;
  pa.gart_config.page_table_end_addr = 8;
  pa.gart_config.page_table_base_addr = 9;
  pa.page_table_default_page_addr = 10;
  on_board([&] { dc->hwss.init_sys_ctx(&hws, dc.get(), &pa); });
  EXPECT_EQ(events(), Strings{"hubbub.sys 1 2 3 4 5 6 7 8 9 10"});
}

// --- visual confirm --------------------------------------------------------------

struct ConfirmCase {
  // A visual-confirm option and the background colour, as red, green and blue, that the MPC should
  // then receive.
  orv::visual_confirm option;
  std::string bg;
};

class Dcn20HwseqBwConfirm : public Dcn20HwseqBw, public ::testing::WithParamInterface<ConfirmCase> {};

// A fixture on which each colour source gives its own colour: the plane is
// 10-bit (surface: blue), the output curve gamma 2.2 (HDR: magenta), the
// tree's top is pipe 3 (MPC tree: green) and the bottom plane linear
// (bottom plane: red).
TEST_P(Dcn20HwseqBwConfirm, colour_by_option) {
  const ConfirmCase& c = GetParam();
  dc->debug.visual_confirm = c.option;
  orv::dc_transfer_func tf{};
  tf.tf = orv::TRANSFER_FUNCTION_GAMMA22;
  // The stream holds just a pointer to this local curve, so the call under test has to run while
  // it is in scope.
  stream->out_transfer_func = &tf;
  orv::pipe_ctx* p = pipe(3);
  p->plane_res.scl_data.format = orv::PIXEL_FORMAT_ARGB2101010;
  planes[3]->tiling_info.gfx9.swizzle = orv::DC_SW_LINEAR;
  // The colour is both input and output. Options that choose no colour pass 7,8,9 through
  // unchanged.
  orv::tg_color color{7, 8, 9};
  // The last argument is the MPCC number. It differs from the pipe index 3, so "mpcc4" proves
  // which of the two reaches the MPC.
  on_board([&] { dc->hwss.update_visual_confirm_color(dc.get(), p, &color, 4); });
  EXPECT_EQ(events(), Strings{"mpc.bg " + c.bg + " mpcc4"}) << unsigned(c.option);
}

// A full channel is 1023, the largest 10-bit value. Disabled, PSR and the raw value 3 leave the
// caller's colour alone.
INSTANTIATE_TEST_SUITE_P(Cases, Dcn20HwseqBwConfirm,
                         ::testing::Values(ConfirmCase{orv::VISUAL_CONFIRM_DISABLE, "7,8,9"},
                                           ConfirmCase{orv::VISUAL_CONFIRM_SURFACE, "0,0,1023"},
                                           ConfirmCase{orv::VISUAL_CONFIRM_HDR, "1023,0,1023"},
                                           ConfirmCase{orv::VISUAL_CONFIRM_MPCTREE, "0,1023,0"},
                                           ConfirmCase{orv::VISUAL_CONFIRM_PSR, "7,8,9"},
                                           ConfirmCase{orv::VISUAL_CONFIRM_SWIZZLE, "1023,0,0"},
                                           ConfirmCase{orv::visual_confirm(3), "7,8,9"}));

TEST_F(Dcn20HwseqBw, visual_confirm_without_background_slot) {
  mpc.base.funcs = &fake_mpc_funcs(false);
  dc->debug.visual_confirm = orv::VISUAL_CONFIRM_MPCTREE;
  orv::pipe_ctx* p = pipe(0);
  // Starts at zero, so the 1023 checked below was written by the call. Choosing the colour and
  // handing it to the MPC are separate steps, and only the second needs the slot.
  orv::tg_color color{};
  on_board([&] { orv::dcn20_update_visual_confirm_color(dc.get(), p, &color, 0); });
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(color.color_r_cr, 1023u) << "the colour is still chosen (pipe 0: red)";
}

// --- writeback -------------------------------------------------------------------

}  // namespace dcn20hwseq_bw
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mcif_wb.h"
namespace dcn20hwseq_bw {

// The base starts zeroed, with no function table and no MCIF link; the fixture or the code under
// test fills these in.
struct FakeDwb {
  orv::dwbc base{};
};
struct FakeMcif {
  orv::mcif_wb base{};
};

// The table is built once, on first use, and lives until the program ends, so a double may keep
// its address. Slots not assigned here stay null.
const orv::dwbc_funcs& fake_dwb_funcs() {
  static const orv::dwbc_funcs f = [] {
    orv::dwbc_funcs o{};
    o.enable = [](orv::dwbc*, orv::dc_dwb_params* p) {
      ev("dwb.enable " + std::to_string(p->dest_width) + "x" + std::to_string(p->dest_height));
      return true;
    };
    o.disable = [](orv::dwbc*) {
      ev("dwb.disable");
      return true;
    };
    return o;
  }();
  return f;
}
const orv::mcif_wb_funcs& fake_mcif_funcs() {
  static const orv::mcif_wb_funcs f = [] {
    orv::mcif_wb_funcs o{};
    o.enable_mmhubbub = [](orv::mcif_wb*) { ev("mcif.enable"); };
    o.disable_mmhubbub = [](orv::mcif_wb*) { ev("mcif.disable"); };
    // The height arrives as an argument of its own, beside the buffer parameters, so both are
    // recorded. The pitch comes from the buffer parameters and the height from the writeback's
    // destination size.
    o.config_mcif_buf = [](orv::mcif_wb*, orv::mcif_buf_params* p, unsigned int h) {
      ev("mcif.buf " + std::to_string(p->luma_pitch) + " h" + std::to_string(h));
    };
    o.config_mcif_arb = [](orv::mcif_wb*, orv::mcif_arb_params* a) {
      ev("mcif.arb " + std::to_string(a->time_per_pixel));
    };
    return o;
  }();
  return f;
}

// Adds one writeback block and its memory interface, both at index 0, along with a 1280x720
// request for them.
class Dcn20HwseqBwWb : public Dcn20HwseqBw {
 protected:
  FakeDwb dwb;
  FakeMcif mcif;
  orv::dc_writeback_info info{};

  void SetUp() override {
    Dcn20HwseqBw::SetUp();
    dwb.base.funcs = &fake_dwb_funcs();
    // Timing generator 2 feeds writeback 0. As the numbers differ, "tg2.dwb_source 0" shows that
    // source and target are not mixed up.
    dwb.base.otg_inst = 2;
    mcif.base.funcs = &fake_mcif_funcs();
    pool.dwbc[0] = &dwb.base;
    pool.mcif_wb[0] = &mcif.base;
    // The pool count and the capability both say one writeback, so 0 is the sole valid instance.
    pool.writeback_pipe_count = 1;
    caps.num_dwb = 1;
    info.wb_enabled = true;
    info.dwb_pipe_inst = 0;
    info.dwb_params.dest_width = 1280;
    info.dwb_params.dest_height = 720;
    info.mcif_buf_params.luma_pitch = 5120;
    // Arbitration settings are read from the state's bandwidth results and not from the request,
    // which is why enable_writeback is given both.
    state->bw_ctx.bw.dcn.mcif_wb_arb[0].time_per_pixel = 77;
  }
};

TEST_F(Dcn20HwseqBwWb, enable_routes_the_otg_then_memory_then_capture) {
  on_board([&] { dc->hwss.enable_writeback(dc.get(), &info, state.get()); });
  // Capture starts last, once the source is routed and the memory side is configured and enabled,
  // so frames have somewhere to go from the start.
  const Strings want = {"tg2.dwb_source 0", "mcif.buf 5120 h720", "mcif.arb 77", "mcif.enable", "dwb.enable 1280x720"};
  EXPECT_EQ(events(), want);
}

TEST_F(Dcn20HwseqBwWb, disable_stops_capture_then_memory) {
  on_board([&] { dc->hwss.disable_writeback(dc.get(), 0); });
  // The reverse of enabling: capture ends while its memory interface is still up.
  EXPECT_EQ(events(), (Strings{"dwb.disable", "mcif.disable"}));
}

TEST_F(Dcn20HwseqBwWb, instances_the_pool_lacks_are_refused) {
  // With one writeback in the pool, 1 is the first index out of range. The 0xFFFFFFFF below is the
  // largest unsigned value and would slip past a bound check done on signed numbers.
  info.dwb_pipe_inst = 1;
  on_board([&] {
    dc->hwss.enable_writeback(dc.get(), &info, state.get());
    dc->hwss.disable_writeback(dc.get(), 1);
    dc->hwss.disable_writeback(dc.get(), 0xFFFFFFFFu);
  });
  EXPECT_TRUE(events().empty());
}

TEST_F(Dcn20HwseqBwWb, emulation_start_links_the_dwb_to_its_mcif) {
  // With no pipes, timing generators or OPPs to set up, the start-up is reduced to what this test
  // looks at, the writeback link.
  pool.pipe_count = 0;
  pool.timing_generator_count = 0;
  caps.num_opp = 0;
  on_board([&] { orv::dcn20_fpga_init_hw(dc.get()); });
  // The link was null in the fresh double, so it must have been made during start-up, pairing the
  // two blocks at the same pool index.
  EXPECT_EQ(dwb.base.mcif, &mcif.base);
}


}  // namespace dcn20hwseq_bw
