// The core services on the rig's committed state, the shared pool
// construct, the HDMI AVI packet and the dither record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/kernel/slab.h"
#include "tests/dc/dc_core_rig.h"

namespace dc_object_services {

using namespace orv;

// The recorder keeps the last parameters by value together with a call count, so a test can
// inspect them after the call that passed them has returned.
crc_params g_crc{};
int g_crc_calls = 0;
bool rec_configure_crc(timing_generator*, const crc_params* p) {
  g_crc = *p;
  g_crc_calls++;
  return true;
}
// The third value is the generator's own instance number, so whoever reads the CRC can tell which
// generator answered. The other two values are fixed.
bool rec_get_crc(timing_generator* tg, u32* r, u32* g, u32* b) {
  *r = 1;
  *g = 2;
  *b = static_cast<u32>(tg->inst);
  return true;
}
// The slots not named here are null. A generator that carries this table can therefore serve the
// two CRC calls and nothing else.
constexpr timing_generator_funcs kCrcTg = {.configure_crc = rec_configure_crc, .get_crc = rec_get_crc};

// SetUp clears just the CRC record. The other recorders further down keep their file-scope values
// from test to test, so a test that compares one of them with an absolute count has to be its sole
// user or reset it first.
class DcObjectServices : public dccore::CoreRig {
 protected:
  void SetUp() override {
    CoreRig::SetUp();
    g_crc = {};
    g_crc_calls = 0;
  }
};

// A null window asks for the whole picture, and both windows get the same 1920x1080 area. The last
// two arguments arrive as enable and continuous_mode, which is why the second call passes false
// for both.
TEST_F(DcObjectServices, crc_defaults_to_the_full_addressable_area) {
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    commit(s);
    // The table goes onto generator 0, the one the committed stream is expected to run on. The
    // read-back at the end confirms this, because blue carries the instance number.
    tgs[0].funcs = &kCrcTg;
    EXPECT_TRUE(dc_stream_configure_crc(&dc, s, nullptr, true, true));
    EXPECT_EQ(g_crc.windowa_x_start, 0);
    EXPECT_EQ(g_crc.windowa_x_end, 1920);
    EXPECT_EQ(g_crc.windowa_y_end, 1080);
    EXPECT_EQ(g_crc.windowb_x_end, 1920);
    EXPECT_EQ(g_crc.windowb_y_end, 1080);
    EXPECT_TRUE(g_crc.enable);
    EXPECT_TRUE(g_crc.continuous_mode);
    EXPECT_FALSE(g_crc.odm_mode);
    EXPECT_EQ(g_crc.selection, 0u);

    // All eight values differ, so a mix-up of start and end, of x and y or of the two windows
    // changes one of the numbers checked below.
    const crc_params window = {.windowa_x_start = 10, .windowa_x_end = 20, .windowa_y_start = 30, .windowa_y_end = 40,
                               .windowb_x_start = 1, .windowb_x_end = 2, .windowb_y_start = 3, .windowb_y_end = 4};
    // dsc_mode is taken from the stream's timing flags at the time of the call, so setting the
    // flag after the commit is enough.
    s->timing.flags.DSC = 1;
    EXPECT_TRUE(dc_stream_configure_crc(&dc, s, &window, false, false));
    EXPECT_EQ(g_crc.windowa_x_start, 10);
    EXPECT_EQ(g_crc.windowa_y_end, 40);
    EXPECT_EQ(g_crc.windowb_x_end, 2);
    EXPECT_EQ(g_crc.windowb_y_start, 3);
    EXPECT_TRUE(g_crc.dsc_mode);
    EXPECT_FALSE(g_crc.enable);

    // Blue starts at 9 because the expected answer is 0. Starting at 0 would hide a read-back that
    // never wrote the value.
    u32 r = 0, g = 0, b = 9;
    EXPECT_TRUE(dc_stream_get_crc(&dc, s, &r, &g, &b));
    EXPECT_EQ(b, 0u);
    dc_stream_release(s);
  });
}

TEST_F(DcObjectServices, crc_without_support_warns) {
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    commit(s);
    dc_stream_state* other = make_stream();
    EXPECT_FALSE(dc_stream_configure_crc(&dc, other, nullptr, true, false));  // not committed
    dc_stream_release(other);
    // The mark is taken after the uncommitted stream was refused, so the two messages counted
    // below come from the configure call and the read-back on the committed stream, one each.
    const size_t before = machine.board().size();
    EXPECT_FALSE(dc_stream_configure_crc(&dc, s, nullptr, true, false));
    u32 r, g, b;
    EXPECT_FALSE(dc_stream_get_crc(&dc, s, &r, &g, &b));
    EXPECT_EQ(dctest::count_of(machine.board().substr(before), "CRC capture not supported."), 2);
    dc_stream_release(s);
  });
}

// Each added sink carries two references, and removal gives back the link's one. The caller's
// reference keeps the sink object alive after it has left the link, which the later checks on
// removed sinks rely on.
TEST_F(DcObjectServices, remote_sinks_stay_packed_and_at_most_four) {
  machine.run_program([&] {
    const u8 edid[128] = {0x00, 0xFF};
    const dc_sink_init_data init = {.sink_signal = SIGNAL_TYPE_DISPLAY_PORT_MST, .link = &link};
    dc_sink* sinks[4] = {};
    for (dc_sink*& sink : sinks) {
      sink = dc_link_add_remote_sink(&link, edid, sizeof(edid), &init);
      ASSERT_NE(sink, nullptr);
      EXPECT_EQ(refs(sink->refcount), 2);  // the caller's and the link's
    }
    EXPECT_EQ(link.sink_count, 4u);
    // The fifth sink meets a full table. The add returns null, names the helper on the board and
    // leaves the count at 4.
    const std::string board = on_board([&] { EXPECT_EQ(dc_link_add_remote_sink(&link, edid, sizeof(edid), &init), nullptr); });
    EXPECT_NE(board.find("link_add_remote_sink_helper"), std::string::npos);
    EXPECT_EQ(link.sink_count, 4u);

    // Removing the first of the remaining sinks closes the gap.
    dc_link_remove_remote_sink(&link, sinks[3]);
    // After sink 3 is gone the list is 0, 1, 2. Taking out sink 0 shifts the rest down to 1, 2 and
    // the freed slots at the end must read null, so that sink_count and the array agree.
    dc_link_remove_remote_sink(&link, sinks[0]);
    ASSERT_EQ(link.sink_count, 2u);
    EXPECT_EQ(link.remote_sinks[0], sinks[1]);
    EXPECT_EQ(link.remote_sinks[1], sinks[2]);
    EXPECT_EQ(link.remote_sinks[2], nullptr);
    EXPECT_EQ(link.remote_sinks[3], nullptr);
    // The count falls from 2 to 1: the link's reference is dropped and the caller's remains.
    EXPECT_EQ(refs(sinks[0]->refcount), 1);
    dc_link_remove_remote_sink(&link, sinks[0]);  // not on the link: nothing happens
    EXPECT_EQ(link.sink_count, 2u);
    dc_link_remove_remote_sink(&link, sinks[1]);
    dc_link_remove_remote_sink(&link, sinks[2]);
    EXPECT_EQ(link.sink_count, 0u);
    // An empty list is a case of its own: the removal reports its own name on the board. Passing
    // sinks[1] is still valid here because the caller's reference has not been released.
    const std::string empty = on_board([&] { dc_link_remove_remote_sink(&link, sinks[1]); });
    EXPECT_NE(empty.find("dc_link_remove_remote_sink"), std::string::npos);
    // These are the references that dc_link_add_remote_sink handed to the caller. They are
    // released last, after the final use of the pointers.
    for (dc_sink* sink : sinks) dc_sink_release(sink);
  });
}

TEST_F(DcObjectServices, remote_sink_input_is_checked) {
  machine.run_program([&] {
    // 2049 is one byte over the limit. The same buffer is used again below with 2048, so the two
    // calls differ in nothing but the length.
    std::vector<u8> big(2049, 0);
    const dc_sink_init_data init = {.sink_signal = SIGNAL_TYPE_DISPLAY_PORT_MST, .link = &link};
    const std::string board = on_board([&] { EXPECT_EQ(dc_link_add_remote_sink(&link, big.data(), 2049, &init), nullptr); });
    EXPECT_NE(board.find("Max EDID buffer size breached!\n"), std::string::npos);
    // The length of 128 is acceptable here, so these two refusals come from the init data: first a
    // record whose link is null, then no record at all. Neither may leave a sink counted on the
    // link.
    const dc_sink_init_data no_link = {.sink_signal = SIGNAL_TYPE_DISPLAY_PORT_MST};
    EXPECT_EQ(dc_link_add_remote_sink(&link, big.data(), 128, &no_link), nullptr);
    EXPECT_EQ(dc_link_add_remote_sink(&link, big.data(), 128, nullptr), nullptr);
    EXPECT_EQ(link.sink_count, 0u);
    // The largest EDID fits.
    dc_sink* sink = dc_link_add_remote_sink(&link, big.data(), 2048, &init);
    ASSERT_NE(sink, nullptr);
    dc_link_remove_remote_sink(&link, sink);
    dc_sink_release(sink);
  });
}

TEST_F(DcObjectServices, aux_transfers_are_checked_before_anything_is_queued) {
  // With a count of 3 and just slot 2 filled, index 0 is in range but empty and index 3 is the
  // first one past the end. Both have to be refused before the link is used.
  dc.link_count = 3;
  dc.links[2] = &link;
  u8 data[17] = {};
  // 17 is one byte over the largest payload, 16. The buffer really holds 17 bytes, so the length
  // alone is what gets refused.
  const dc_dmub_aux_payload too_long = {.write = true, .length = 17, .data = data};
  EXPECT_FALSE(dc_process_dmub_aux_transfer_async(&dc, 2, &too_long));
  const dc_dmub_aux_payload ok = {.write = true, .length = 16, .data = data};
  EXPECT_FALSE(dc_process_dmub_aux_transfer_async(&dc, 3, &ok));  // no such link
  EXPECT_FALSE(dc_process_dmub_aux_transfer_async(&dc, 0, &ok));  // an empty slot
  // A write of 4 bytes with a null data pointer: the length is fine, but there is nothing to copy
  // from.
  const dc_dmub_aux_payload no_data = {.write = true, .length = 4};
  EXPECT_FALSE(dc_process_dmub_aux_transfer_async(&dc, 2, &no_data));
  // A valid request without the DMUB service is refused with a message.
  const std::string board = on_board([&] { EXPECT_FALSE(dc_process_dmub_aux_transfer_async(&dc, 2, &ok)); });
  EXPECT_NE(board.find("DC: no DMUB service for the AUX transfer\n"), std::string::npos);
}

int g_gamut = 0;
int g_csc_calls = 0;
// Starts at -1 because pipe 0 is the expected answer and must differ from "never called".
int g_csc_pipe = -1;
u16 g_csc0 = 0;
void rec_gamut(pipe_ctx*) { g_gamut++; }
// Keeps the first matrix entry as the sequencer receives it, which is after the conversion from
// the stream's fixed-point number to the 16-bit register format.
void rec_csc(dc*, pipe_ctx* pipe, dc_color_space, u16* matrix, int) {
  g_csc_calls++;
  g_csc_pipe = pipe->pipe_idx;
  g_csc0 = matrix[0];
}
// Zero kHz gives a failure status, so the test can see that dc_set_clock hands the sequencer's own
// result back to its caller.
dc_status rec_set_clock(dc*, dc_clock_type, u32 khz, u32) { return khz ? DC_OK : DC_FAIL_CLK_BELOW_MIN; }

TEST_F(DcObjectServices, per_stream_programming_needs_its_sequencer_slot) {
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    commit(s);
    // Both slots are still empty at this point. The services must test the slot before calling
    // through it and answer false.
    EXPECT_FALSE(dc_stream_set_gamut_remap(&dc, s));
    EXPECT_FALSE(dc_stream_program_csc_matrix(&dc, s));
    dc.hwss.program_gamut_remap = rec_gamut;
    dc.hwss.program_output_csc = rec_csc;
    EXPECT_TRUE(dc_stream_set_gamut_remap(&dc, s));
    EXPECT_EQ(g_gamut, 1);
    s->csc_color_matrix.matrix[0] = dc_fixpt_one;
    EXPECT_TRUE(dc_stream_program_csc_matrix(&dc, s));
    // S2.13 has 13 fraction bits, so 1.0 becomes 1 << 13 = 8192 = 0x2000.
    EXPECT_EQ(g_csc0, 0x2000);  // 1.0 in S2.13
    EXPECT_EQ(g_csc_calls, 1);
    EXPECT_EQ(g_csc_pipe, 0);
    dc_stream_state* other = make_stream();
    EXPECT_FALSE(dc_stream_set_gamut_remap(&dc, other));  // not committed
    EXPECT_EQ(dc_link_find_stream(&dc, &link), s);

    // An empty set_clock slot gives DC_ERROR_UNEXPECTED. Once the slot is filled the status is
    // whatever the recorder returns: DC_OK for 100 kHz and the minimum-clock failure for 0.
    EXPECT_EQ(dc_set_clock(&dc, DC_CLOCK_TYPE_DISPCLK, 100, 0), DC_ERROR_UNEXPECTED);
    dc.hwss.set_clock = rec_set_clock;
    EXPECT_EQ(dc_set_clock(&dc, DC_CLOCK_TYPE_DISPCLK, 100, 0), DC_OK);
    EXPECT_EQ(dc_set_clock(&dc, DC_CLOCK_TYPE_DISPCLK, 0, 0), DC_FAIL_CLK_BELOW_MIN);
    dc_stream_release(other);
    dc_stream_release(s);
  });
}

// --- Services no caller of this system uses: DRR read-back, OEM I2C, the
// clocks of a state and the memory-clock lock ---

u32 g_drr_tg = 99;
// The reported total contains the instance number: generator 0 would answer 1125 and generator 1
// answers 1126. A wrong choice of generator therefore shows in the value as well as in g_drr_tg.
bool rec_last_drr(timing_generator* tg, u32* v_total) {
  g_drr_tg = static_cast<u32>(tg->inst);
  *v_total = 1125 + static_cast<u32>(tg->inst);
  return true;
}
constexpr timing_generator_funcs kDrrTg = {.get_last_used_drr_vtotal = rec_last_drr};

TEST_F(DcObjectServices, last_used_drr_vtotal_comes_from_the_streams_own_timing_generator) {
  machine.run_program([&] {
    dc_stream_state* first = make_stream();
    dc_stream_state* second = make_stream();
    // The state is built by hand because two streams are needed side by side. The second stream
    // lands on pipe 1 and so on generator 1, which tells the right lookup apart from one that
    // takes the first pipe.
    dc_state* state = orv::dc_create_state(&dc);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, first), DC_OK);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, second), DC_OK);
    dc.current_state = state;
    u32 v_total = 0;
    // Without the read-back on its timing generator the answer is "no".
    EXPECT_FALSE(dc_stream_get_last_used_drr_vtotal(&dc, second, &v_total));
    // All generators get the read-back, so the answer depends on which one the service picks and
    // not on which one is able to reply.
    for (timing_generator& tg : tgs) tg.funcs = &kDrrTg;
    EXPECT_TRUE(dc_stream_get_last_used_drr_vtotal(&dc, second, &v_total));
    EXPECT_EQ(g_drr_tg, 1u);
    EXPECT_EQ(v_total, 1126u);
    dc_stream_state* stranger = make_stream();
    // Back to a number that no generator has. If it is still 99 afterwards, neither the
    // uncommitted stream nor the null stream reached a generator.
    g_drr_tg = 99;
    EXPECT_FALSE(dc_stream_get_last_used_drr_vtotal(&dc, stranger, &v_total));
    EXPECT_FALSE(dc_stream_get_last_used_drr_vtotal(&dc, nullptr, &v_total));
    EXPECT_EQ(g_drr_tg, 99u);
    dc_stream_release(stranger);
    dc_stream_release(second);
    dc_stream_release(first);
  });
}

ddc_service* g_i2c_ddc = nullptr;
u8 g_i2c_addr = 0;
// Records the target service and the address of the first payload. A command without payloads
// records 0, so payloads[0] is not read when the array is empty.
bool rec_i2c(resource_pool*, ddc_service* ddc, i2c_command* cmd) {
  g_i2c_ddc = ddc;
  g_i2c_addr = cmd->number_of_payloads ? cmd->payloads[0].address : 0;
  return true;
}

TEST_F(DcObjectServices, oem_i2c_goes_to_the_pools_oem_ddc_service_only) {
  char oem[8] = {};
  u8 data[2] = {};
  i2c_payload payload = {.write = true, .address = 0x37, .length = 2, .data = data};
  i2c_command cmd = {.payloads = &payload, .number_of_payloads = 1};
  dc_layer_funcs layers{};
  machine.run_program([&] {
    // The registered table is used by reference: the slot filled in further down takes effect
    // without registering again. It is a local variable, so it has to be unregistered before the
    // test ends.
    orv::dc_set_layers(&layers);
    // A pool without an OEM device refuses before anything else.
    EXPECT_FALSE(dc_submit_i2c_oem(&dc, &cmd));
    // A plain byte array stands in for the service. The recorder just compares its address, so
    // nothing may read through this pointer as a real ddc_service.
    pool.oem_device = reinterpret_cast<ddc_service*>(oem);
    const std::string board = on_board([&] { EXPECT_FALSE(dc_submit_i2c_oem(&dc, &cmd)); });
    // With the OEM device present the next check is the I2C slot of the layer table, which is
    // still empty. The refusal is now reported on the board.
    EXPECT_NE(board.find("DC: the hardware has no I2C engines\n"), std::string::npos) << board;
    layers.submit_i2c_on_ddc_service = rec_i2c;
    EXPECT_TRUE(dc_submit_i2c_oem(&dc, &cmd));
    EXPECT_EQ(g_i2c_ddc, reinterpret_cast<ddc_service*>(oem));
    EXPECT_EQ(g_i2c_addr, 0x37);
    orv::dc_set_layers(nullptr);
  });
  // The pointer refers to an array on this test's stack and is cleared before the rig is taken
  // down.
  pool.oem_device = nullptr;
}

TEST_F(DcObjectServices, clock_requirements_of_a_state_in_their_order) {
  machine.run_program([&] {
    dc_state* state = orv::dc_create_state(&dc);
    // Each clock gets its own number from 1 to 9, so two swapped fields in the copy would show up
    // in the comparison below.
    dc_clocks& c = state->bw_ctx.bw.dcn.clk;
    c.dispclk_khz = 1;
    c.dcfclk_khz = 2;
    c.dramclk_khz = 3;
    c.max_supported_dppclk_khz = 4;
    c.dppclk_khz = 5;
    c.socclk_khz = 6;
    c.dcfclk_deep_sleep_khz = 7;
    c.fclk_khz = 8;
    c.phyclk_khz = 9;
    dc_asic_state_clocks info{};
    EXPECT_TRUE(get_clock_requirements_for_state(state, &info));
    // The output fields are listed in the order in which the inputs were numbered. Entry i must
    // then hold i + 1: the fabric clock is entry 7 and must read 8.
    const u32 got[] = {info.display_clk_khz,  info.dcf_clk_khz, info.dram_clk_khz,
                       info.max_supported_dpp_clk_khz, info.dpp_clk_khz, info.soc_clk_khz,
                       info.dcf_deep_sleep_clk_khz, info.fabric_clk_khz, info.phy_clk_khz};
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(got[i], i + 1) << i;
    EXPECT_FALSE(get_clock_requirements_for_state(nullptr, &info));
    EXPECT_FALSE(get_clock_requirements_for_state(state, nullptr));
    orv::dc_release_state(state);
  });
}

using dccore::calls;
using dccore::joined_calls;
using dccore::record;

void rec_memclk_states(clk_mgr*) { record("memclk_states"); }
// The flag selects between the current mode's level and the lowest one. Recording it as two
// different names lets the expected strings below state which one was asked for.
void rec_hard_min(clk_mgr*, bool current) { record(current ? "hard_min_current" : "hard_min_lowest"); }
void rec_hard_max(clk_mgr*) { record("hard_max"); }
void rec_link_enable(dc_state*, pipe_ctx* pipe) { record("link_enable", pipe); }
void rec_link_disable(pipe_ctx* pipe) { record("link_disable", pipe); }

// Locking holds the memory clock at the current mode's level and then
// lights the links of the pipes with a plane; unlocking switches those links
// off first and lets the clock fall to the lowest level.
TEST_F(DcObjectServices, memory_clock_lock_and_unlock_order_clocks_and_links) {
  struct Case {
    const char* name;
    void (*fn)(orv::dc*);
    const char* want;
  };
  // The names are in call order, and the number after a colon is the pipe index. The two rows
  // mirror each other: links come last when locking and first when unlocking, so they are not lit
  // while the clock may fall.
  const Case cases[] = {
      {"lock", dc_lock_memory_clock_frequency, "memclk_states hard_min_current hard_max link_enable:0 link_enable:3"},
      {"unlock", dc_unlock_memory_clock_frequency, "link_disable:0 link_disable:3 hard_min_lowest hard_max"},
  };
  dc_layer_funcs layers{};
  layers.core_link_enable_stream = rec_link_enable;
  layers.core_link_disable_stream = rec_link_disable;
  clk_funcs.get_memclk_states_from_smu = rec_memclk_states;
  clk_funcs.set_hard_min_memclk = rec_hard_min;
  clk_funcs.set_hard_max_memclk = rec_hard_max;
  machine.run_program([&] {
    orv::dc_set_layers(&layers);
    // Nothing committed: nothing changes.
    for (const Case& c : cases) c.fn(&dc);
    // Without a committed stream not even the clock manager may be called, although all of its
    // slots are filled.
    EXPECT_EQ(joined_calls(), "");
    // Pipes 0 and 3 show a plane, pipe 1 has a stream but none.
    dc_stream_state* s = make_stream();
    dc_plane_state* p = make_plane(1920, 1080);
    commit(s);
    dc.current_state->res_ctx.pipe_ctx[0].plane_state = p;
    dc.current_state->res_ctx.pipe_ctx[1].stream = s;
    dc.current_state->res_ctx.pipe_ctx[3].plane_state = p;
    // The recorder prints pipe_idx and not the position in the array, so a pipe filled in by hand
    // needs its index set. Otherwise the expected link_enable:3 could not appear.
    dc.current_state->res_ctx.pipe_ctx[3].pipe_idx = 3;
    for (const Case& c : cases) {
      // The list is shared by all recorders and also holds what the commit or the previous row
      // left there. Clearing it makes the comparison cover this row alone.
      calls().clear();
      c.fn(&dc);
      EXPECT_EQ(joined_calls(), c.want) << c.name;
    }
    // The planes, and the stream on pipe 1, were written in without taking references. They are
    // taken out again before p and s are released, so the state does not keep borrowed pointers.
    // Pipe 0 keeps its stream because the commit put it there.
    for (int i : {0, 1, 3}) {
      dc.current_state->res_ctx.pipe_ctx[i].plane_state = nullptr;
      if (i) dc.current_state->res_ctx.pipe_ctx[i].stream = nullptr;
    }
    orv::dc_set_layers(nullptr);
    dc_plane_state_release(p);
    dc_stream_release(s);
  });
}

TEST_F(DcObjectServices, committed_streams_are_found_on_any_pipe) {
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    dc_state* state = commit(s);
    // Move the stream's pipe to index 2: the pipes before it are free.
    state->res_ctx.pipe_ctx[2] = state->res_ctx.pipe_ctx[0];
    // The copied pipe still carries index 0 from its old place. The index has to follow the move.
    state->res_ctx.pipe_ctx[2].pipe_idx = 2;
    // Clearing pipe 0 leaves null streams in front of the one that is wanted. The search has to
    // step over them and must not stop at the first free pipe.
    state->res_ctx.pipe_ctx[0] = {};
    EXPECT_EQ(dc_link_find_stream(&dc, &link), s);
    // A link that no committed stream uses must give null, even though a stream is active on
    // another link.
    dc_link other{};
    EXPECT_EQ(dc_link_find_stream(&dc, &other), nullptr);
    dc_stream_release(s);
  });
}

int g_lut_mpcc = -1;
bool rec_acquire_lut(resource_context*, const resource_pool*, int mpcc_id, dc_3dlut**, dc_transfer_func**) {
  g_lut_mpcc = mpcc_id;
  return true;
}
bool rec_release_lut(resource_context*, const resource_pool*, dc_3dlut**, dc_transfer_func**) { return true; }

TEST_F(DcObjectServices, mpc_3dlut_goes_to_the_hubp_of_the_streams_pipe) {
  // The pool stores pointers into this local array. Each hubp gets its position as its instance
  // number, and that number is what the acquire slot receives as mpcc_id.
  hubp hubs[kPipes]{};
  for (u32 i = 0; i < kPipes; ++i) {
    hubs[i].inst = static_cast<int>(i);
    pool.hubps[i] = &hubs[i];
  }
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    commit(s);
    dc_3dlut* lut = nullptr;
    dc_transfer_func* shaper = nullptr;
    EXPECT_FALSE(dc_acquire_release_mpc_3dlut(&dc, true, s, &lut, &shaper));  // no slot
    EXPECT_FALSE(dc_acquire_release_mpc_3dlut(&dc, false, s, &lut, &shaper));
    pool_funcs.acquire_post_bldn_3dlut = rec_acquire_lut;
    pool_funcs.release_post_bldn_3dlut = rec_release_lut;
    EXPECT_TRUE(dc_acquire_release_mpc_3dlut(&dc, true, s, &lut, &shaper));
    // The committed stream sits on pipe 0, whose hubp has instance 0. The recorder's start value
    // of -1 makes this different from no call at all.
    EXPECT_EQ(g_lut_mpcc, 0);
    EXPECT_TRUE(dc_acquire_release_mpc_3dlut(&dc, false, s, &lut, &shaper));
    // The slots are filled by now, so this refusal comes from the lookup: a stream that is not
    // committed has no pipe and therefore no hubp.
    dc_stream_state* other = make_stream();
    EXPECT_FALSE(dc_acquire_release_mpc_3dlut(&dc, true, other, &lut, &shaper));
    dc_stream_release(other);
    dc_stream_release(s);
  });
}

TEST_F(DcObjectServices, interrupts_without_an_interrupt_service_do_nothing) {
  // Source 0 is the answer when there is no service to translate the interrupt. The acknowledge
  // further down has no result to check; the test passes if it returns.
  EXPECT_EQ(static_cast<u32>(dc_interrupt_to_irq_source(&dc, 1, 0)), 0u);
  EXPECT_FALSE(dc_interrupt_set(&dc, static_cast<dc_irq_source>(1), true));
  dc_interrupt_ack(&dc, static_cast<dc_irq_source>(1));
  EXPECT_FALSE(dc_interrupt_set(nullptr, static_cast<dc_irq_source>(1), true));
}

TEST_F(DcObjectServices, idle_optimisation_change_reaches_the_sequencer_once) {
  machine.run_program([&] {
    dc_allow_idle_optimizations(&dc, true);
    // Repeating the same value must be filtered out before the sequencer is reached, so the
    // recorded list holds one entry and not two.
    dc_allow_idle_optimizations(&dc, true);
    EXPECT_EQ(dccore::joined_calls(), "idle_on");
  });
}

// --- Shared pool construct ---

int g_audio_made = 0;
int g_audio_destroyed = 0;
int g_invalid_from = 99;
int g_enc_null_at = -1;
int g_audio_null_at = -1;
// The addresses of these 8-byte blocks serve as fake objects. Audio endpoints use the blocks from
// 0, encoders those from 8, and virtual encoders those from 20. Engine ids 0 to 11 end at block
// 19, so the ranges do not overlap. The pointers may be compared but not used as real objects or
// freed.
char g_blocks[32][8];
audio* make_audio(dc_context*, unsigned int inst) {
  g_audio_made++;
  // The counter has already been raised, so g_audio_made counts attempts, including one that
  // returns null.
  if (static_cast<int>(inst) == g_audio_null_at) return nullptr;
  return reinterpret_cast<audio*>(g_blocks[inst]);
}
stream_encoder* make_enc(engine_id id, dc_context*) {
  if (id == g_enc_null_at) return nullptr;
  return reinterpret_cast<stream_encoder*>(g_blocks[8 + id]);
}
resource_straps g_straps{};
void read_straps(dc_context*, resource_straps* s) { *s = g_straps; }
// Unlike the fake blocks, the sequencer record is a real kernel allocation, because the fixture
// frees it with kfree.
dce_hwseq* make_hwseq(dc_context*) { return static_cast<dce_hwseq*>(kzalloc(16, GFP_KERNEL)); }
// The endpoint number is recovered from the address: block 2 starts 16 bytes in, and 16 / 8 = 2.
// With g_invalid_from at 2 that endpoint is invalid, while 0 and 1 are valid.
bool audio_valid(audio* a) { return (reinterpret_cast<char*>(a) - &g_blocks[0][0]) / 8 < g_invalid_from; }
void audio_destroy(audio** a) {
  g_audio_destroyed++;
  *a = nullptr;
}
int g_virtual = 0;
// Takes the next block on each call, so the first virtual encoder is block 20 and the second is
// block 21. The counter is reset in SetUp.
stream_encoder* make_virtual_enc(dc_context*, dc_bios*) { return reinterpret_cast<stream_encoder*>(g_blocks[20 + g_virtual++]); }
constexpr dc_layer_funcs kLayers = {.virtual_stream_encoder_create = make_virtual_enc,
                                    .audio_endpoint_valid = audio_valid,
                                    .audio_destroy = audio_destroy};

// The pool under construction is p, separate from the rig's own pool, while dc is shared with the
// rig. Each successful construct leaves a sequencer in dc.hwseq. A test that constructs again has
// to call kfree_hwseq first, and if it resets p it must set res_cap again.
class DcObjectConstruct : public dccore::CoreRig {
 protected:
  resource_pool p{};
  resource_caps c{};
  const resource_create_funcs funcs = {.read_dce_straps = read_straps, .create_audio = make_audio,
                                       .create_stream_encoder = make_enc, .create_hwseq = make_hwseq};
  void SetUp() override {
    CoreRig::SetUp();
    g_audio_made = g_audio_destroyed = g_virtual = 0;
    g_invalid_from = 99;
    g_enc_null_at = -1;
    g_audio_null_at = -1;
    g_straps = {};
    // There are more encoders than endpoints by default, which is the condition for dynamic audio.
    // A test that wants it off lowers the encoder count to 4.
    c.num_audio = 4;
    c.num_stream_encoder = 6;
    p.res_cap = &c;
    dc_set_layers(&kLayers);
  }
  void TearDown() override {
    dc_set_layers(nullptr);
    // The tables and the sequencer are released while the rig still exists, hence before the base
    // class takes it down. The loop covers the full array, including entries the pool never
    // filled.
    machine.run_program([&] {
      for (u32 i = 0; i < MAX_MPC_3DLUTS; ++i) {
        dc_3dlut_func_release(p.mpc_lut[i]);
        dc_transfer_func_release(p.mpc_shaper[i]);
      }
      kfree(dc.hwseq);
    });
    CoreRig::TearDown();
  }
  // Nulling the pointer matters as much as freeing it: TearDown frees dc.hwseq again, and kfree
  // accepts null.
  void kfree_hwseq() {
    machine.run_program([&] {
      kfree(dc.hwseq);
      dc.hwseq = nullptr;
    });
  }
  bool construct(unsigned int virtual_links) {
    bool ok = false;
    machine.run_program([&] { ok = resource_construct(virtual_links, &dc, &p, &funcs); });
    return ok;
  }
};

TEST_F(DcObjectConstruct, creates_endpoints_encoders_and_the_sequencer) {
  // With two entries asked for, indices 0 and 1 are filled and index 2 stays null. The checks
  // below look at both sides of that limit.
  c.num_mpc_3dlut = 2;
  ASSERT_TRUE(construct(2));
  EXPECT_EQ(p.audio_count, 4u);
  EXPECT_EQ(p.stream_enc_count, 8u);  // six and two virtual ones
  EXPECT_EQ(p.stream_enc[6], reinterpret_cast<stream_encoder*>(g_blocks[20]));
  EXPECT_EQ(p.stream_enc[7], reinterpret_cast<stream_encoder*>(g_blocks[21]));
  EXPECT_TRUE(dc.caps.dynamic_audio);  // decided before the virtual encoders
  EXPECT_NE(dc.hwseq, nullptr);
  EXPECT_NE(p.mpc_lut[1], nullptr);
  EXPECT_NE(p.mpc_shaper[1], nullptr);
  EXPECT_EQ(p.mpc_lut[2], nullptr);
  EXPECT_TRUE(p.audio_support.dp_audio);
  EXPECT_FALSE(p.audio_support.hdmi_audio_native);
}

TEST_F(DcObjectConstruct, audio_straps_decide_hdmi_audio_and_the_count) {
  struct Case {
    u32 hdmi_disable, pinstraps, stream_number;
    bool hdmi;
    u32 count;
    bool fuse_message;
  };
  // In these rows HDMI audio is on when hdmi_disable is 0 and pinstraps is 2. A stream_number of 1
  // cuts the four endpoints down to one, while 2 is not understood: it leaves the count at four
  // and prints the fuse message.
  const Case cases[] = {{0, 2, 0, true, 4, false}, {1, 2, 0, false, 4, false}, {0, 1, 0, false, 4, false},
                        {0, 2, 1, true, 1, false}, {0, 2, 2, true, 4, true}};
  for (const Case& cs : cases) {
    p = {};
    p.res_cap = &c;
    g_straps = {cs.hdmi_disable, cs.pinstraps, cs.stream_number};
    // The board keeps growing over the rows. Searching from this mark stops a message printed by
    // an earlier row from counting for a later one.
    const size_t before = machine.board().size();
    ASSERT_TRUE(construct(0));
    EXPECT_EQ(p.audio_support.hdmi_audio_native, cs.hdmi);
    EXPECT_EQ(p.audio_support.hdmi_audio_on_dongle, cs.hdmi);
    EXPECT_EQ(p.audio_count, cs.count);
    EXPECT_EQ(machine.board().find("DC: unexpected audio fuse!\n", before) != std::string::npos, cs.fuse_message);
    kfree_hwseq();
  }
}

TEST_F(DcObjectConstruct, an_invalid_endpoint_ends_the_list_and_dynamic_audio_follows) {
  // Endpoints 0 and 1 are valid. Endpoint 2 is created, found invalid and destroyed, and creation
  // stops there: three made, one destroyed, two counted.
  g_invalid_from = 2;
  ASSERT_TRUE(construct(0));
  EXPECT_EQ(p.audio_count, 2u);
  EXPECT_EQ(g_audio_made, 3);
  EXPECT_EQ(g_audio_destroyed, 1);
  EXPECT_TRUE(dc.caps.dynamic_audio);
  kfree_hwseq();

  p = {};
  p.res_cap = &c;
  g_invalid_from = 99;
  c.num_stream_encoder = 4;
  ASSERT_TRUE(construct(0));
  EXPECT_FALSE(dc.caps.dynamic_audio);  // as many encoders as endpoints
}

TEST_F(DcObjectConstruct, a_missing_encoder_still_counts_and_virtual_ones_must_exist) {
  // A failed encoder leaves a hole: slot 3 is null but the count stays at 6 and the construct
  // succeeds. Code that walks stream_enc up to the count has to expect null entries.
  g_enc_null_at = 3;
  const std::string board = on_board([&] { EXPECT_TRUE(resource_construct(0, &dc, &p, &funcs)); });
  EXPECT_NE(board.find("DC: failed to create stream_encoder!\n"), std::string::npos);
  EXPECT_EQ(p.stream_enc_count, 6u);
  EXPECT_EQ(p.stream_enc[3], nullptr);
  kfree_hwseq();

  p = {};
  p.res_cap = &c;
  dc_set_layers(nullptr);  // no virtual encoders in the tree
  EXPECT_FALSE(construct(1));
  p = {};
  p.res_cap = &c;
  dc_set_layers(&kLayers);
  // Twelve encoders already fill the table, so even one virtual encoder cannot be placed and the
  // construct fails. The layer table is back in place here, so its absence is not the cause.
  c.num_stream_encoder = 12;  // a full table leaves no room
  EXPECT_FALSE(construct(1));
}

TEST_F(DcObjectConstruct, endpoints_are_bounded_and_a_failing_one_fails_the_pool) {
  c.num_audio = 7;  // bounded by the table of 6
  ASSERT_TRUE(construct(0));
  EXPECT_EQ(p.audio_count, 6u);
  kfree_hwseq();

  p = {};
  p.res_cap = &c;
  // A null endpoint fails the whole pool, in contrast to a null stream encoder, which is just
  // reported.
  g_audio_null_at = 1;
  const std::string board = on_board([&] { EXPECT_FALSE(resource_construct(0, &dc, &p, &funcs)); });
  EXPECT_NE(board.find("DC: failed to create audio!\n"), std::string::npos);
  // kfree_hwseq cleared the pointer before this construct, so null here shows that the failed
  // attempt left no sequencer behind.
  EXPECT_EQ(dc.hwseq, nullptr);
}

// --- AVI packet and dither ---

class DcObjectInfoFrame : public dccore::CoreRig {
 protected:
  // Returns the low byte of the sum, so 0 is the good result. The header bytes and sb[0] up to and
  // including sb[hb2] are added: for a length of 13 that is fourteen bytes, with the checksum
  // itself in sb[0].
  static u8 checksum_ok(const dc_info_packet& pkt) {
    u32 sum = pkt.hb0 + pkt.hb1 + pkt.hb2;
    for (u32 i = 0; i <= pkt.hb2; ++i) sum += pkt.sb[i];
    return static_cast<u8>(sum & 0xFF);
  }
};

TEST_F(DcObjectInfoFrame, hdmi_avi_packet_fields) {
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    s->timing.vic = 16;
    s->timing.aspect_ratio = ASPECT_RATIO_16_9;
    s->timing.pixel_encoding = PIXEL_ENCODING_YCBCR444;
    // The four borders have different sizes, so each bar field checked below can be traced to one
    // border.
    s->timing.v_border_top = 2;
    s->timing.v_border_bottom = 3;
    s->timing.h_border_left = 4;
    s->timing.h_border_right = 5;
    s->output_color_space = COLOR_SPACE_YCBCR709;
    pipe_ctx pipe{};
    pipe.stream = s;
    resource_build_info_frame(&pipe);
    const dc_info_packet& avi = pipe.stream_res.encoder_info_frame.avi;
    ASSERT_TRUE(avi.valid);
    // The three header bytes are the packet type, the version and the payload length.
    EXPECT_EQ(avi.hb0, 0x82);
    EXPECT_EQ(avi.hb1, 2);
    EXPECT_EQ(avi.hb2, 13);
    // This adds up to 0x40 + 0x10 + 0x0C + 0x02 = 0x5E. The shifted 2 is the code for YCbCr 4:4:4,
    // and 0x0C announces the bars that the borders produce.
    EXPECT_EQ(avi.sb[1], (2 << 5) | 0x10 | 0x0C | 0x02);
    // From the top: colorimetry 2 for BT.709, picture aspect 2 for 16:9 and the active format code
    // in the low four bits, together 0xA8.
    EXPECT_EQ(avi.sb[2], (2 << 6) | (2 << 4) | 8);
    EXPECT_EQ(avi.sb[3], 0x80);
    EXPECT_EQ(avi.sb[4], 16);
    EXPECT_EQ(avi.sb[6] | avi.sb[7] << 8, 2);
    // Bar positions are 16-bit values with the low byte first. The top bar is given by its last
    // line, 2, and the bottom bar by its first: 1125 - 3 + 1 = 1123. The left and right bars
    // follow the same pattern with 4 and 2200 - 5 + 1 = 2196.
    EXPECT_EQ(avi.sb[8] | avi.sb[9] << 8, 1125 - 3 + 1);
    EXPECT_EQ(avi.sb[10] | avi.sb[11] << 8, 4);
    EXPECT_EQ(avi.sb[12] | avi.sb[13] << 8, 2200 - 5 + 1);
    EXPECT_EQ(checksum_ok(avi), 0);
    dc_stream_release(s);
  });
}

TEST_F(DcObjectInfoFrame, colorimetry_quantisation_and_version) {
  // The first four columns are written into the stream and the last four are expected in the
  // packet. With qs set, the sRGB and BT.2020 RGB rows give 2 for full range and 1 for limited;
  // with qs clear the field stays 0. The version turns from 2 to 3 between vic 127 and vic 128.
  struct Case {
    dc_color_space space;
    dc_pixel_encoding encoding;
    u8 qs;
    u32 vic;
    u8 byte2_colorimetry, ext, quant, version;
  };
  const Case cases[] = {
      {COLOR_SPACE_UNKNOWN, PIXEL_ENCODING_RGB, 1, 16, 0, 0, 2, 2},      // unknown RGB is sRGB
      {COLOR_SPACE_UNKNOWN, PIXEL_ENCODING_YCBCR422, 0, 16, 2, 0, 0, 2},  // unknown YCbCr is BT.709
      {COLOR_SPACE_SRGB_LIMITED, PIXEL_ENCODING_RGB, 1, 16, 0, 0, 1, 2},
      {COLOR_SPACE_SRGB, PIXEL_ENCODING_RGB, 0, 16, 0, 0, 0, 2},
      {COLOR_SPACE_YCBCR601_LIMITED, PIXEL_ENCODING_YCBCR444, 1, 16, 1, 0, 0, 2},
      {COLOR_SPACE_YCBCR709_LIMITED, PIXEL_ENCODING_YCBCR444, 1, 16, 2, 0, 0, 2},
      {COLOR_SPACE_BT2020_RGB_FULL, PIXEL_ENCODING_RGB, 1, 16, 3, 6, 2, 2},
      {COLOR_SPACE_BT2020_RGB_LIMITED, PIXEL_ENCODING_RGB, 1, 16, 3, 6, 1, 2},
      {COLOR_SPACE_BT2020_YCBCR, PIXEL_ENCODING_YCBCR420, 1, 200, 3, 6, 0, 3},
      {COLOR_SPACE_ADOBE_RGB, PIXEL_ENCODING_RGB, 1, 127, 3, 4, 0, 2},
      {COLOR_SPACE_SRGB, PIXEL_ENCODING_RGB, 1, 128, 0, 0, 2, 3},
  };
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    for (const Case& c : cases) {
      s->output_color_space = c.space;
      s->timing.pixel_encoding = c.encoding;
      s->qs_bit = c.qs;
      s->timing.vic = c.vic;
      // A new zeroed pipe for each row, so no byte checked below can be left over from the row
      // before.
      pipe_ctx pipe{};
      pipe.stream = s;
      resource_build_info_frame(&pipe);
      const dc_info_packet& avi = pipe.stream_res.encoder_info_frame.avi;
      EXPECT_EQ(avi.sb[2] >> 6, c.byte2_colorimetry) << c.space;
      // The extended field is non-zero just in rows whose two-bit colorimetry is 3, the value that
      // refers the sink to the extended one.
      EXPECT_EQ((avi.sb[3] >> 4) & 7, c.ext) << c.space;
      EXPECT_EQ((avi.sb[3] >> 2) & 3, c.quant) << c.space;
      EXPECT_EQ(avi.hb1, c.version) << c.space;
      EXPECT_EQ(avi.hb2, 13);
      EXPECT_EQ(avi.sb[4], c.vic);
      EXPECT_EQ(checksum_ok(avi), 0) << c.space;
    }
    // Picture aspect: only 4:3 and 16:9 are coded.
    const u32 aspects[][2] = {{ASPECT_RATIO_NO_DATA, 0}, {ASPECT_RATIO_4_3, 1}, {ASPECT_RATIO_16_9, 2},
                              {ASPECT_RATIO_64_27, 0}, {ASPECT_RATIO_256_135, 0}};
    // The stream still carries the settings of the last table row, so the check picks out the two
    // aspect bits and ignores the rest of the byte.
    for (const auto& a : aspects) {
      s->timing.aspect_ratio = static_cast<dc_aspect_ratio>(a[0]);
      pipe_ctx pipe{};
      pipe.stream = s;
      resource_build_info_frame(&pipe);
      EXPECT_EQ((pipe.stream_res.encoder_info_frame.avi.sb[2] >> 4) & 3, a[1]) << a[0];
    }
    // 3D formats map the HDMI VICs.
    s->timing.timing_3d_format = TIMING_3D_FORMAT_SIDE_BY_SIDE;
    // Each pair is an HDMI VIC and the code expected in the packet. Numbers 1 to 4 are mapped; 5
    // has no mapping, so the ordinary vic of 16 is sent instead.
    const u32 hdmi_vics[][2] = {{1, 95}, {2, 94}, {3, 93}, {4, 98}, {5, 16}};
    for (const auto& v : hdmi_vics) {
      s->timing.vic = 16;
      s->timing.hdmi_vic = v[0];
      pipe_ctx pipe{};
      pipe.stream = s;
      resource_build_info_frame(&pipe);
      EXPECT_EQ(pipe.stream_res.encoder_info_frame.avi.sb[4], v[1]);
    }
    // The mapping depends on the 3D format: with none set, hdmi_vic 1 is ignored and the packet
    // keeps vic 16.
    s->timing.timing_3d_format = TIMING_3D_FORMAT_NONE;
    s->timing.hdmi_vic = 1;
    pipe_ctx pipe{};
    pipe.stream = s;
    resource_build_info_frame(&pipe);
    EXPECT_EQ(pipe.stream_res.encoder_info_frame.avi.sb[4], 16);
    dc_stream_release(s);
  });
}

TEST_F(DcObjectInfoFrame, packets_by_signal) {
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    // Each packet carries a different hb0, so the checks show which stream packet ended up in
    // which output field and not merely that one did.
    s->vsp_infopacket = {.valid = true, .hb0 = 0x81};
    s->vrr_infopacket = {.valid = true, .hb0 = 0x83};
    s->hdr_static_metadata = {.valid = true, .hb0 = 0x87};
    s->vsc_infopacket = {.valid = true, .hb0 = 0x07};
    pipe_ctx pipe{};
    pipe.stream = s;
    // A stale valid flag is planted here. The build has to clear packets it does not produce,
    // since the same pipe is filled again for each signal below.
    pipe.stream_res.encoder_info_frame.gamut.valid = true;
    resource_build_info_frame(&pipe);
    encoder_info_frame& f = pipe.stream_res.encoder_info_frame;
    EXPECT_TRUE(f.avi.valid);
    EXPECT_FALSE(f.gamut.valid);
    EXPECT_EQ(f.vendor.hb0, 0x81);
    EXPECT_EQ(f.spd.hb0, 0x83);
    EXPECT_EQ(f.hdrsmd.hb0, 0x87);
    EXPECT_FALSE(f.vsc.valid);

    s->signal = SIGNAL_TYPE_DISPLAY_PORT;
    // The stream still holds a valid static HDR packet, but with dynamic metadata in use the
    // DisplayPort build must not send it.
    s->use_dynamic_meta = true;
    resource_build_info_frame(&pipe);
    EXPECT_FALSE(f.avi.valid);
    EXPECT_FALSE(f.vendor.valid);
    EXPECT_FALSE(f.hdrsmd.valid);
    EXPECT_EQ(f.vsc.hb0, 0x07);
    EXPECT_EQ(f.spd.hb0, 0x83);

    // For DVI none of the three packets may remain valid, although the stream still holds its own
    // and the previous build had just filled two of them.
    s->signal = SIGNAL_TYPE_DVI_SINGLE_LINK;
    resource_build_info_frame(&pipe);
    EXPECT_FALSE(f.vsc.valid || f.spd.valid || f.avi.valid);
    dc_stream_release(s);
  });
}

// The flags of interest as plain integers. The rows of the table below are written in this member
// order, so moving a member silently changes what each row means.
struct Dither {
  int trunc, trunc_depth, trunc_mode, spatial, spatial_depth, fm, fm_depth, frame_random;
};

TEST_F(DcObjectInfoFrame, dither_options) {
  // Option 0 is the default and picks its dither from the colour depth: spatial depth 0, 1 or 2
  // for 6, 8 or 10 bits. The other options name their treatment directly, and their rows all use
  // the same colour depth and expect frame_random to be set.
  struct Case {
    u32 option;
    dc_color_depth depth;
    Dither want;
  };
  const Case cases[] = {
      {0, COLOR_DEPTH_666, {1, 2, 1, 1, 0, 0, 0, 0}},  // spatial 6
      {0, COLOR_DEPTH_888, {0, 0, 0, 1, 1, 0, 0, 0}},
      {0, COLOR_DEPTH_101010, {0, 0, 0, 1, 2, 0, 0, 0}},
      {2, COLOR_DEPTH_888, {1, 2, 1, 0, 0, 1, 0, 1}},
      {3, COLOR_DEPTH_888, {0, 0, 0, 0, 0, 1, 1, 1}},
      {4, COLOR_DEPTH_888, {0, 0, 0, 0, 0, 1, 2, 1}},
      {5, COLOR_DEPTH_888, {1, 2, 1, 1, 0, 0, 0, 1}},
      {6, COLOR_DEPTH_888, {0, 0, 0, 1, 1, 0, 0, 1}},
      {7, COLOR_DEPTH_888, {0, 0, 0, 1, 2, 0, 0, 1}},
      {11, COLOR_DEPTH_888, {1, 0, 0, 0, 0, 0, 0, 1}},
      {12, COLOR_DEPTH_888, {1, 1, 0, 0, 0, 0, 0, 1}},
      {13, COLOR_DEPTH_888, {1, 2, 0, 0, 0, 0, 0, 1}},
      {14, COLOR_DEPTH_888, {1, 2, 0, 1, 1, 0, 0, 1}},
      {15, COLOR_DEPTH_888, {1, 2, 0, 1, 0, 0, 0, 1}},
      {16, COLOR_DEPTH_888, {1, 2, 0, 0, 0, 1, 1, 1}},
      {17, COLOR_DEPTH_888, {1, 2, 0, 0, 0, 1, 0, 1}},
      {18, COLOR_DEPTH_888, {1, 2, 0, 1, 1, 1, 0, 1}},
      {19, COLOR_DEPTH_888, {0, 0, 0, 1, 2, 1, 1, 1}},
      {20, COLOR_DEPTH_888, {0, 0, 0, 1, 2, 1, 0, 1}},
      {21, COLOR_DEPTH_888, {1, 1, 0, 1, 0, 0, 0, 1}},
      {22, COLOR_DEPTH_888, {1, 1, 0, 0, 0, 1, 0, 1}},
      {23, COLOR_DEPTH_888, {0, 0, 0, 1, 1, 1, 0, 1}},
  };
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    for (const dc_pixel_encoding encoding : {PIXEL_ENCODING_RGB, PIXEL_ENCODING_YCBCR444}) {
      s->timing.pixel_encoding = encoding;
      for (const Case& c : cases) {
        s->dither_option = static_cast<dc_dither_option>(c.option);
        s->timing.display_color_depth = c.depth;
        bit_depth_reduction_params p;
        // The struct is filled with a non-zero pattern first, so a flag that the build forgets to
        // write shows up as wrong and does not pass as zero.
        memset(&p, 0xA5, sizeof(p));
        resource_build_bit_depth_reduction_params(s, &p);
        const Dither got = {static_cast<int>(p.flags.TRUNCATE_ENABLED), static_cast<int>(p.flags.TRUNCATE_DEPTH),
                            static_cast<int>(p.flags.TRUNCATE_MODE), static_cast<int>(p.flags.SPATIAL_DITHER_ENABLED),
                            static_cast<int>(p.flags.SPATIAL_DITHER_DEPTH),
                            static_cast<int>(p.flags.FRAME_MODULATION_ENABLED),
                            static_cast<int>(p.flags.FRAME_MODULATION_DEPTH), static_cast<int>(p.flags.FRAME_RANDOM)};
        const Dither& w = c.want;
        EXPECT_TRUE(got.trunc == w.trunc && got.trunc_depth == w.trunc_depth && got.trunc_mode == w.trunc_mode &&
                    got.spatial == w.spatial && got.spatial_depth == w.spatial_depth && got.fm == w.fm &&
                    got.fm_depth == w.fm_depth && got.frame_random == w.frame_random)
            << "option " << c.option;
        // Highpass randomising goes along with spatial dithering. RGB_RANDOM needs an RGB stream
        // in addition, which is why the whole table runs once for each encoding.
        EXPECT_EQ(p.flags.HIGHPASS_RANDOM, w.spatial) << c.option;
        EXPECT_EQ(p.flags.RGB_RANDOM, w.spatial && encoding == PIXEL_ENCODING_RGB ? 1u : 0u) << c.option;
        EXPECT_EQ(p.pixel_encoding, encoding);
        EXPECT_EQ(p.flags.SPATIAL_DITHER_MODE, 0u);
        EXPECT_EQ(p.r_seed_value, 0u);
      }
    }
    // Disabled, or the default on a depth without a dither: all zero.
    for (const auto& [option, depth] : {std::pair{1u, COLOR_DEPTH_888}, std::pair{0u, COLOR_DEPTH_121212}}) {
      s->dither_option = static_cast<dc_dither_option>(option);
      s->timing.display_color_depth = depth;
      bit_depth_reduction_params p;
      memset(&p, 0xA5, sizeof(p));
      resource_build_bit_depth_reduction_params(s, &p);
      const bit_depth_reduction_params zero{};
      // The whole struct is compared byte by byte, so the build has to clear everything that the
      // pattern filled, the pixel encoding and the seeds included.
      EXPECT_EQ(memcmp(&p, &zero, sizeof(p)), 0) << option;
    }
    dc_stream_release(s);
  });
}

u32 g_fmt_calls = 0;
bit_depth_reduction_params g_fmt{};
// Copies the parameters, so the test can look at them after the service has returned.
void rec_bit_depth(output_pixel_processor*, const bit_depth_reduction_params* p) {
  g_fmt_calls++;
  g_fmt = *p;
}
u32 g_dyn_depth = 0;
// The colour space and signal are checked inside the call, and the depth is kept for the test to
// compare.
void rec_dyn(output_pixel_processor*, dc_color_space space, u32 depth, u32 signal) {
  EXPECT_EQ(space, COLOR_SPACE_YCBCR601);
  g_dyn_depth = depth;
  EXPECT_EQ(signal, SIGNAL_TYPE_HDMI_TYPE_A);
}
constexpr opp_funcs kOppFuncs = {.opp_set_dyn_expansion = rec_dyn, .opp_program_bit_depth_reduction = rec_bit_depth};
u32 g_storage_calls = 0;
lb_pixel_depth g_storage_depth{};
u32 g_storage_trunc = 0;
void rec_storage(transform*, lb_pixel_depth depth, const bit_depth_reduction_params* p) {
  g_storage_calls++;
  g_storage_depth = depth;
  g_storage_trunc = p->flags.TRUNCATE_DEPTH;
}
constexpr transform_funcs kXfmFuncs = {.transform_set_pixel_storage_depth = rec_storage};

TEST_F(DcObjectInfoFrame, dither_and_dynamic_expansion_reach_the_opp) {
  output_pixel_processor opp{};
  opp.funcs = &kOppFuncs;
  machine.run_program([&] {
    dc_stream_state* s = make_stream();
    dc_state* state = commit(s);
    state->res_ctx.pipe_ctx[0].stream_res.opp = &opp;
    // A DCE pipe's transform stores the line buffer with the same reduction.
    transform xfm{};
    xfm.funcs = &kXfmFuncs;
    state->res_ctx.pipe_ctx[0].plane_res.xfm = &xfm;
    state->res_ctx.pipe_ctx[0].plane_res.scl_data.lb_params.depth = LB_PIXEL_DEPTH_24BPP;
    s->timing.display_color_depth = COLOR_DEPTH_888;
    // Option 13 at 8 bits means truncation with depth 2, as in the dither table. This one call
    // stores the option and the built parameters in the stream and programs both the opp and the
    // transform, each once.
    dc_stream_set_dither_option(s, static_cast<dc_dither_option>(13));
    EXPECT_EQ(g_storage_calls, 1u);
    EXPECT_EQ(g_storage_depth, LB_PIXEL_DEPTH_24BPP);
    EXPECT_EQ(g_storage_trunc, 2u);
    // The transform is a local of this program, so the pipe lets go of it as soon as its calls
    // have been checked.
    state->res_ctx.pipe_ctx[0].plane_res.xfm = nullptr;
    EXPECT_EQ(g_fmt_calls, 1u);
    EXPECT_EQ(s->dither_option, 13u);
    EXPECT_EQ(g_fmt.flags.TRUNCATE_DEPTH, 2u);
    EXPECT_EQ(s->bit_depth_params.flags.TRUNCATE_ENABLED, 1u);
    // 23 is the highest option in the dither table, so 24 is the first value beyond it. The stream
    // must keep option 13 and the opp must not be programmed again.
    dc_stream_set_dither_option(s, static_cast<dc_dither_option>(24));  // beyond the options: nothing
    EXPECT_EQ(g_fmt_calls, 1u);
    EXPECT_EQ(s->dither_option, 13u);

    dc_stream_set_dyn_expansion(&dc, s, 1);
    // The requested mode is stored in the opp itself, while the stream's colour depth goes to the
    // function slot.
    EXPECT_EQ(opp.dyn_expansion, 1u);
    EXPECT_EQ(g_dyn_depth, static_cast<u32>(COLOR_DEPTH_888));
    dc_stream_release(s);
  });
}

}  // namespace dc_object_services
