// Sinks, streams, planes and colour objects: what creation fills in, the
// references each object holds and drops, and the stream services that
// reach the hardware through the sequencer table (cursor, secondary data
// packets, timing-generator reads) and the idle optimisations around them.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "tests/dc/dc_core_rig.h"

namespace dccore_objects {

using dccore::calls;
using dccore::joined_calls;
using dccore::knobs;
using namespace orv;

// Adds nothing to the rig, so these tests start without a committed state and set
// `dc.current_state` themselves when they need one. The cursor fixture further down starts with a
// state and mapped pipes.
class DcCoreObjects : public dccore::CoreRig {};

TEST_F(DcCoreObjects, SinkTakesContextAndIdFromLinkAndNeedsALink) {
  machine.run_program([&] {
    const dc_sink_init_data no_link = {.sink_signal = SIGNAL_TYPE_HDMI_TYPE_A};
    EXPECT_EQ(dc_sink_create(&no_link), nullptr);

    // Seeding the counter makes the ids predictable. Each sink takes the current value and then
    // raises it, so the first gets 7, the second 8, and the counter ends at 9.
    ctx.dc_sink_id_count = 7;
    const dc_sink_init_data init = {.sink_signal = SIGNAL_TYPE_DISPLAY_PORT,
                                    .link = &link,
                                    .dongle_max_pix_clk = 300000,
                                    .converter_disable_audio = true};
    dc_sink* a = dc_sink_create(&init);
    dc_sink* b = dc_sink_create(&init);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ctx, &ctx);
    EXPECT_EQ(a->link, &link);
    EXPECT_EQ(a->sink_signal, SIGNAL_TYPE_DISPLAY_PORT);
    EXPECT_EQ(a->dongle_max_pix_clk, 300000u);
    EXPECT_TRUE(a->converter_disable_audio);
    EXPECT_EQ(a->dc_container_id, nullptr);
    EXPECT_EQ(a->sink_id, 7u);
    EXPECT_EQ(b->sink_id, 8u);
    EXPECT_EQ(ctx.dc_sink_id_count, 9u);
    EXPECT_EQ(refs(a->refcount), 1);

    dc_sink_retain(a);
    EXPECT_EQ(refs(a->refcount), 2);
    // Comes from kzalloc because the sink owns it from here on. The next release only lowers the
    // count from 2 to 1, so the sink must still be readable after it.
    a->dc_container_id = static_cast<dc_container_id*>(kzalloc(sizeof(dc_container_id), GFP_KERNEL));
    dc_sink_release(a);
    EXPECT_EQ(refs(a->refcount), 1);
    dc_sink_release(a);  // frees the container id with the sink
    dc_sink_release(b);
    dc_sink_release(nullptr);
  });
}

// The signal a stream is driven with, from its sink, its link and its
// pixel clock.
struct SignalCase {
  const char* name;
  bool dual_link_caps;
  // In units of 100 Hz: 1650000 is exactly 165 MHz, and 1650010 is 1 kHz above it, which puts the
  // rows just on either side of the limit.
  u32 pix_clk_100hz;
  signal_type sink_signal;
  signal_type expected;
};

TEST_F(DcCoreObjects, StreamSignalFollowsSinkLinkAndDviClock) {
  // Dual link needs three things at once: the capability, a dual-link sink and a clock strictly
  // above 165 MHz. The first row has all three and the next three rows each lack one. The row
  // without a sink signal ends up as HDMI because that is the connector signal the rig gives its
  // link.
  const SignalCase cases[] = {
      {"dual link above 165 MHz", true, 1650010, SIGNAL_TYPE_DVI_DUAL_LINK, SIGNAL_TYPE_DVI_DUAL_LINK},
      {"exactly 165 MHz", true, 1650000, SIGNAL_TYPE_DVI_DUAL_LINK, SIGNAL_TYPE_DVI_SINGLE_LINK},
      {"single-link sink", true, 1650010, SIGNAL_TYPE_DVI_SINGLE_LINK, SIGNAL_TYPE_DVI_SINGLE_LINK},
      {"no dual-link support", false, 1650010, SIGNAL_TYPE_DVI_DUAL_LINK, SIGNAL_TYPE_DVI_SINGLE_LINK},
      {"sink without signal uses the connector", true, 1650010, SIGNAL_TYPE_NONE, SIGNAL_TYPE_HDMI_TYPE_A},
      {"HDMI is left alone", true, 6000000, SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_HDMI_TYPE_A},
  };
  machine.run_program([&] {
    for (const SignalCase& c : cases) {
      dc.caps.dual_link_dvi = c.dual_link_caps;
      dc_sink* sink = make_sink(c.sink_signal);
      dc_stream_state* stream = dc_create_stream_for_sink(sink);
      stream->timing.pix_clk_100hz = c.pix_clk_100hz;
      // The clock was written after the stream was created, so the signal has to be worked out
      // again before it can be compared.
      update_stream_signal(stream, sink);
      EXPECT_EQ(stream->signal, c.expected) << c.name;
      dc_stream_release(stream);
      dc_sink_release(sink);
    }
  });
}

TEST_F(DcCoreObjects, StreamCopiesSinkCapabilitiesAndStartsWithDefaults) {
  machine.run_program([&] {
    ctx.dc_stream_id_count = 3;
    dc_sink* sink = make_sink(SIGNAL_TYPE_HDMI_TYPE_A);
    dc_edid_caps& caps = sink->edid_caps;
    caps.audio_mode_count = DC_MAX_AUDIO_DESC_COUNT;
    // Each field gets its own offset from the index, so a swapped field or a shifted entry shows
    // up. Entry 0 holds 1, 2, 3, 4 and entry 1 holds 2, 3, 4, 5.
    for (u32 i = 0; i < DC_MAX_AUDIO_DESC_COUNT; ++i)
      caps.audio_modes[i] = {.format_code = static_cast<u8>(i + 1),
                             .channel_count = static_cast<u8>(i + 2),
                             .sample_rate = static_cast<u8>(i + 3),
                             .sample_size = static_cast<u8>(i + 4)};
    caps.audio_latency = 11;
    caps.video_latency = 22;
    // Ten bytes are the nine characters and the terminating zero, which the string comparison
    // further down needs.
    memcpy(caps.display_name, "PANEL-ONE", 10);
    caps.manufacturer_id = 0x1234;
    caps.product_id = 0x5678;
    caps.speaker_flags = 0x4F;
    caps.qs_bit = 1;
    caps.qy_bit = 1;
    caps.lte_340mcsc_scramble = true;
    caps.panel_patch.extra_t7_ms = 9;
    sink->converter_disable_audio = true;

    dc_stream_state* stream = dc_create_stream_for_sink(sink);
    ASSERT_NE(stream, nullptr);
    // One reference belongs to this test and one to the stream. Releasing the stream has to give
    // its own back, which is why the count is 1 again near the end.
    EXPECT_EQ(refs(sink->refcount), 2);
    EXPECT_EQ(stream->sink, sink);
    EXPECT_EQ(stream->link, &link);
    EXPECT_EQ(stream->ctx, &ctx);
    EXPECT_EQ(stream->stream_id, 3u);
    EXPECT_EQ(ctx.dc_stream_id_count, 4u);
    EXPECT_EQ(refs(stream->refcount), 1);
    EXPECT_EQ(stream->sink_patches.extra_t7_ms, 9u);
    EXPECT_TRUE(stream->converter_disable_audio);
    EXPECT_EQ(stream->qs_bit, 1);
    EXPECT_EQ(stream->qy_bit, 1);

    const audio_info& audio = stream->audio_info;
    EXPECT_EQ(audio.mode_count, DC_MAX_AUDIO_DESC_COUNT);
    for (u32 i = 0; i < DC_MAX_AUDIO_DESC_COUNT; ++i) {
      EXPECT_EQ(audio.modes[i].format_code, i + 1) << i;
      EXPECT_EQ(audio.modes[i].channel_count, i + 2) << i;
      EXPECT_EQ(audio.modes[i].sample_rates, i + 3) << i;
      EXPECT_EQ(audio.modes[i].sample_size, i + 4) << i;
    }
    EXPECT_EQ(audio.audio_latency, 11u);
    EXPECT_EQ(audio.video_latency, 22u);
    EXPECT_STREQ(reinterpret_cast<const char*>(audio.display_name), "PANEL-ONE");
    EXPECT_EQ(audio.manufacture_id, 0x1234u);
    EXPECT_EQ(audio.product_id, 0x5678u);
    EXPECT_EQ(audio.speaker_flags, 0x4Fu);
    // This sink has no container id, so the port ids are these two fixed values. The next test
    // gives the sink a container id and expects its port ids instead.
    EXPECT_EQ(audio.port_id[0], 0x5558859Eu);
    EXPECT_EQ(audio.port_id[1], 0x0D989449u);

    EXPECT_TRUE(stream->timing.flags.LTE_340MCSC_SCRAMBLE);
    const dc_dsc_config& dsc = stream->timing.dsc_cfg;
    EXPECT_EQ(dsc.num_slices_h, 0u);
    EXPECT_EQ(dsc.num_slices_v, 0u);
    EXPECT_EQ(dsc.bits_per_pixel, 128u);
    EXPECT_TRUE(dsc.block_pred_enable);
    EXPECT_EQ(dsc.linebuf_depth, 9u);
    EXPECT_EQ(dsc.version_minor, 2u);
    EXPECT_FALSE(dsc.ycbcr422_simple);

    ASSERT_NE(stream->out_transfer_func, nullptr);
    EXPECT_EQ(stream->out_transfer_func->type, TF_TYPE_BYPASS);
    EXPECT_EQ(refs(stream->out_transfer_func->refcount), 1);

    dc_stream_release(stream);
    EXPECT_EQ(refs(sink->refcount), 1);
    dc_sink_release(sink);
    EXPECT_EQ(dc_create_stream_for_sink(nullptr), nullptr);
  });
}

TEST_F(DcCoreObjects, StreamAudioTakesContainerPortIdsAndBoundsTheModeCount) {
  machine.run_program([&] {
    dc_sink* sink = make_sink(SIGNAL_TYPE_DISPLAY_PORT);
    // Has to be in place before the stream is created, because the port ids are taken over during
    // creation. The sink owns the allocation, so the test doesn't free it.
    sink->dc_container_id = static_cast<dc_container_id*>(kzalloc(sizeof(dc_container_id), GFP_KERNEL));
    sink->dc_container_id->port_id[0] = 0xAAAA0001;
    sink->dc_container_id->port_id[1] = 0xBBBB0002;
    // A count beyond the descriptor table is cut to the table.
    sink->edid_caps.audio_mode_count = 40;
    dc_stream_state* stream = dc_create_stream_for_sink(sink);
    EXPECT_EQ(stream->audio_info.port_id[0], 0xAAAA0001u);
    EXPECT_EQ(stream->audio_info.port_id[1], 0xBBBB0002u);
    EXPECT_EQ(stream->audio_info.mode_count, DC_MAX_AUDIO_DESC_COUNT);
    dc_stream_release(stream);
    dc_sink_release(sink);
  });
}

TEST_F(DcCoreObjects, CopiedStreamHoldsItsOwnReferencesAndId) {
  machine.run_program([&] {
    dc_stream_state* stream = make_stream();
    // A borrowed pointer: `make_stream` has already dropped its own sink reference, so the sink
    // lives only as long as a stream holds it.
    dc_sink* sink = stream->sink;
    // Differs from the 2200 that `make_stream` sets, so the copy can only show 4400 if it took the
    // stream's present timing.
    stream->timing.h_total = 4400;
    dc_stream_retain(stream);
    EXPECT_EQ(refs(stream->refcount), 2);

    dc_stream_state* copy = dc_copy_stream(stream);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(refs(copy->refcount), 1);
    // The id isn't copied: the copy draws the next one from the context's counter, which gives the
    // original's id plus one.
    EXPECT_EQ(copy->stream_id, stream->stream_id + 1);
    EXPECT_EQ(copy->sink, sink);
    EXPECT_EQ(copy->timing.h_total, 4400u);
    // The sink and the output curve are shared, not duplicated. The copy takes one reference on
    // each, so both counts go from 1 to 2, and releasing the copy brings both back to 1.
    EXPECT_EQ(refs(sink->refcount), 2);
    EXPECT_EQ(copy->out_transfer_func, stream->out_transfer_func);
    EXPECT_EQ(refs(stream->out_transfer_func->refcount), 2);

    dc_stream_release(copy);
    EXPECT_EQ(refs(sink->refcount), 1);
    EXPECT_EQ(refs(stream->out_transfer_func->refcount), 1);
    // Two references are left, one from creation and one from the retain above. The first release
    // leaves the stream readable with a count of 1, and the second one ends it.
    dc_stream_release(stream);
    EXPECT_EQ(refs(stream->refcount), 1);
    dc_stream_release(stream);
    dc_stream_release(nullptr);
  });
}

TEST_F(DcCoreObjects, PlaneCreatesItsColourObjectsAndDropsThemAtTheLastRelease) {
  machine.run_program([&] {
    EXPECT_EQ(dc_create_plane_state(nullptr), nullptr);
    dc_plane_state* plane = dc_create_plane_state(&dc);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(refs(plane->refcount), 1);
    EXPECT_EQ(plane->ctx, &ctx);
    ASSERT_NE(plane->gamma_correction, nullptr);
    EXPECT_TRUE(plane->gamma_correction->is_identity);
    for (dc_transfer_func* tf : {plane->in_transfer_func, plane->in_shaper_func, plane->blend_tf}) {
      ASSERT_NE(tf, nullptr);
      EXPECT_EQ(tf->type, TF_TYPE_BYPASS);
      EXPECT_EQ(refs(tf->refcount), 1);
    }
    ASSERT_NE(plane->lut3d_func, nullptr);
    EXPECT_EQ(plane->lut3d_func->state, 0u);

    // Colour objects another holder keeps survive the plane.
    dc_gamma* gamma = plane->gamma_correction;
    dc_transfer_func* in_tf = plane->in_transfer_func;
    dc_transfer_func* shaper = plane->in_shaper_func;
    dc_transfer_func* blend = plane->blend_tf;
    dc_3dlut* lut = plane->lut3d_func;
    dc_gamma_retain(gamma);
    dc_transfer_func_retain(in_tf);
    dc_transfer_func_retain(shaper);
    dc_transfer_func_retain(blend);
    dc_3dlut_func_retain(lut);

    dc_plane_state_retain(plane);
    dc_plane_state_release(plane);
    EXPECT_EQ(refs(plane->refcount), 1);
    // Still 2, the plane's reference and the test's: a plane release that isn't the last one must
    // leave the colour objects alone.
    EXPECT_EQ(refs(gamma->refcount), 2);
    dc_plane_state_release(plane);

    EXPECT_EQ(refs(gamma->refcount), 1);
    EXPECT_EQ(refs(in_tf->refcount), 1);
    EXPECT_EQ(refs(shaper->refcount), 1);
    EXPECT_EQ(refs(blend->refcount), 1);
    EXPECT_EQ(refs(lut->refcount), 1);

    // Takes the address of the pointer and clears it. The transfer function and 3D LUT releases
    // below take the pointer by value, so those variables must not be used after their call.
    dc_gamma_release(&gamma);
    EXPECT_EQ(gamma, nullptr);
    dc_transfer_func_release(in_tf);
    dc_transfer_func_release(shaper);
    dc_transfer_func_release(blend);
    dc_3dlut_func_release(lut);
    dc_plane_state_release(nullptr);
  });
}

TEST_F(DcCoreObjects, PlaneStatusAsksEveryPipeShowingThePlane) {
  machine.run_program([&] {
    dc_plane_state* plane = make_plane(64, 64);
    // Starts as true so that the later false proves the flag is cleared before the pipes are
    // asked. The recording slot can only set it.
    plane->status.is_flip_pending = true;

    // Without a committed state there is nothing to ask.
    EXPECT_EQ(dc_plane_get_status(plane), nullptr);

    dc_state* state = dc_create_state(&dc);
    dc.current_state = state;
    // The index is filled in by hand because the recording slot prints it and compares it with the
    // knob. With 1 and 4 the log reads "pending:1 pending:4", and the pipes in between are not
    // asked.
    for (u8 i : {1, 4}) {
      state->res_ctx.pipe_ctx[i].plane_state = plane;
      state->res_ctx.pipe_ctx[i].pipe_idx = i;
    }
    const dc_plane_status* status = dc_plane_get_status(plane);
    // The result points into the plane itself and is not a copy, so it is valid only as long as
    // the plane is.
    EXPECT_EQ(status, &plane->status);
    EXPECT_FALSE(status->is_flip_pending);
    EXPECT_EQ(joined_calls(), "pending:1 pending:4");

    // Pipe 1 reports nothing and pipe 4 a pending flip. One pending pipe is enough to make the
    // whole plane pending.
    knobs().flip_pending_pipe = 4;
    EXPECT_TRUE(dc_plane_get_status(plane)->is_flip_pending);

    // The pipes were given the plane without a reference, so they have to let go of it before the
    // release below frees it. The state itself lives on until TearDown.
    for (u8 i : {1, 4}) state->res_ctx.pipe_ctx[i].plane_state = nullptr;
    // Without a context the plane has no way to its Display Core, so there is no status even
    // though a current state exists.
    plane->ctx = nullptr;
    EXPECT_EQ(dc_plane_get_status(plane), nullptr);
    plane->ctx = &ctx;
    dc_plane_state_release(plane);
  });
}

TEST_F(DcCoreObjects, FlipReportingUsesTheControllersPageFlipSource) {
  machine.run_program([&] {
    dc_plane_state* plane = make_plane(64, 64);
    // Controller numbers start at 1 here. Both checks fit a source of 25 plus the number: 1 gives
    // 26 and 6 gives 31.
    enable_surface_flip_reporting(plane, 1);
    EXPECT_EQ(static_cast<u32>(plane->irq_source), 26u);
    enable_surface_flip_reporting(plane, 6);
    EXPECT_EQ(static_cast<u32>(plane->irq_source), 31u);
    dc_plane_state_release(plane);
  });
}

// Two pipes drive the stream (0 and 3, the second without a plane); pipe 5
// drives another stream.
class DcCoreCursor : public dccore::CoreRig {
 protected:
  // The fixture holds one reference on each of these three and drops it in TearDown. The pipes
  // below only borrow the pointers.
  dc_stream_state* stream = nullptr;
  dc_stream_state* other = nullptr;
  dc_plane_state* plane = nullptr;

  void SetUp() override {
    // The rig has to be set up first, because making streams and planes uses its link, context and
    // `dc`.
    CoreRig::SetUp();
    machine.run_program([&] {
      stream = make_stream();
      other = make_stream();
      plane = make_plane(1920, 1080);
      dc.current_state = dc_create_state(&dc);
      resource_context& res = dc.current_state->res_ctx;
      for (u8 i : {0, 3, 5}) {
        pipe_ctx& pipe = res.pipe_ctx[i];
        pipe.pipe_idx = i;
        pipe.stream = i == 5 ? other : stream;
        // Leaving pipe 3 without a plane separates the two cursor calls: attributes still reach
        // that pipe, while a position does not.
        pipe.plane_state = i == 3 ? nullptr : plane;
        // No timing generator is mapped here. The test that reads one sets it for pipes 0 and 3,
        // and relies on pipe 5 having none.
        pipe.plane_res.hubp = pool.hubps[i];
        pipe.plane_res.dpp = pool.dpps[i];
      }
    });
  }
  void TearDown() override {
    machine.run_program([&] {
      dc_stream_release(stream);
      dc_stream_release(other);
      dc_plane_state_release(plane);
    });
    CoreRig::TearDown();
  }
};

TEST_F(DcCoreCursor, AttributesProgramEveryPipeOfTheStreamUnderOneLock) {
  machine.run_program([&] {
    const dc_cursor_attributes attributes = {.address = 0x80000, .pitch = 64, .width = 64, .height = 64};
    EXPECT_TRUE(dc_stream_set_cursor_attributes(stream, &attributes));
    EXPECT_EQ(stream->cursor_attributes.address, 0x80000u);
    // The lock is taken once, on the first pipe of the stream, and covers pipe 3 as well. Each
    // pipe gets its attributes and then its white level before the unlock, and pipe 5 stays out
    // because it drives the other stream.
    EXPECT_EQ(joined_calls(), "z10_restore lock:0 attr:0 white:0 attr:3 white:3 unlock:0");

    // Idle optimisations are held off around the update.
    calls().clear();
    dc.idle_optimizations_allowed = true;
    EXPECT_TRUE(dc_stream_set_cursor_attributes(stream, &attributes));
    EXPECT_EQ(joined_calls(), "z10_restore idle_off lock:0 attr:0 white:0 attr:3 white:3 unlock:0 idle_on");
    EXPECT_TRUE(dc.idle_optimizations_allowed);
  });
}

TEST_F(DcCoreCursor, RefusedAttributesChangeNothing) {
  // `on_board` returns the text printed while the lambda ran, so the messages can only be checked
  // after it has finished.
  std::string board = on_board([&] {
    const dc_cursor_attributes no_address = {.address = 0, .pitch = 64, .width = 32, .height = 32};
    EXPECT_FALSE(dc_stream_set_cursor_attributes(stream, &no_address));
    EXPECT_FALSE(dc_stream_set_cursor_attributes(stream, nullptr));
    EXPECT_FALSE(dc_stream_set_cursor_attributes(nullptr, &no_address));
    // The refused attributes had a width of 32, so a width of 0 here shows that the checks come
    // before anything is stored.
    EXPECT_EQ(stream->cursor_attributes.width, 0u);
    EXPECT_EQ(stream->cursor_attribute_updates, 0u);
  });
  EXPECT_EQ(joined_calls(), "");
  EXPECT_NE(board.find("DC: Cursor address is 0!"), std::string::npos) << board;
  EXPECT_NE(board.find("DC: attributes is NULL!"), std::string::npos) << board;
  EXPECT_NE(board.find("DC: dc_stream is NULL!"), std::string::npos) << board;
}

TEST_F(DcCoreCursor, PositionGoesToPipesThatCanShowACursor) {
  std::string board = on_board([&] {
    dc.idle_optimizations_allowed = true;
    // A hidden cursor that appears holds idle optimisations off.
    const dc_cursor_position shown = {.x = 10, .y = 20, .enable = true};
    EXPECT_TRUE(dc_stream_set_cursor_position(stream, &shown));
    EXPECT_EQ(joined_calls(), "z10_restore idle_off lock:0 pos:0 unlock:0 idle_on");
    EXPECT_EQ(stream->cursor_position.y, 20u);

    // Moving a visible one does not; a pipe without pixel processor is left out.
    calls().clear();
    // The two pipes swap roles: 0 loses its pixel processor and 3 gains a plane. The lock moves to
    // pipe 3 as well, so it is taken on the first pipe that can show the cursor, not simply on the
    // first pipe of the stream.
    dc.current_state->res_ctx.pipe_ctx[0].plane_res.dpp = nullptr;
    dc.current_state->res_ctx.pipe_ctx[3].plane_state = plane;
    const dc_cursor_position moved = {.x = 11, .y = 21, .enable = true};
    EXPECT_TRUE(dc_stream_set_cursor_position(stream, &moved));
    EXPECT_EQ(joined_calls(), "z10_restore lock:3 pos:3 unlock:3");

    EXPECT_FALSE(dc_stream_set_cursor_position(stream, nullptr));
    EXPECT_FALSE(dc_stream_set_cursor_position(nullptr, &moved));
  });
  EXPECT_NE(board.find("DC: cursor position is NULL!"), std::string::npos) << board;
}

TEST_F(DcCoreCursor, StreamOutsideADisplayCoreOnlyStoresTheCursor) {
  machine.run_program([&] {
    // Lives on the stack with all fields zero, so it has no context and leads to no pipes. It is
    // never released. Its stored values and update counters still have to change.
    dc_stream_state detached{};
    const dc_cursor_attributes attributes = {.address = 0x1000, .width = 64, .height = 64};
    const dc_cursor_position position = {.x = 5, .y = 6, .enable = true};
    EXPECT_TRUE(dc_stream_set_cursor_attributes(&detached, &attributes));
    EXPECT_TRUE(dc_stream_set_cursor_position(&detached, &position));
    EXPECT_EQ(detached.cursor_attributes.address, 0x1000u);
    EXPECT_EQ(detached.cursor_position.x, 5u);
    EXPECT_EQ(detached.cursor_attribute_updates, 1u);
    EXPECT_EQ(detached.cursor_position_updates, 1u);
  });
  EXPECT_EQ(joined_calls(), "");
}

TEST_F(DcCoreCursor, SecondaryDataPacketsNeedTheSequencerOperation) {
  const u8 message[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string board = on_board([&] {
    EXPECT_FALSE(dc_stream_send_dp_sdp(stream, message, sizeof(message)));
    dc.hwss.send_immediate_sdp_message = dccore::rec_send_sdp;
    EXPECT_TRUE(dc_stream_send_dp_sdp(stream, message, sizeof(message)));
    EXPECT_FALSE(dc_stream_send_dp_sdp(nullptr, message, sizeof(message)));
  });
  EXPECT_EQ(joined_calls(), "sdp8:0 sdp8:3");
  // The missing operation is noticed on each pipe driving the stream, 0 and 3, so one failed send
  // prints the message twice. The recorded calls come from the second send alone.
  EXPECT_EQ(dctest::count_of(board, "dc_stream_send_dp_sdp:send_immediate_sdp_message not implemented on this ASIC"),
            2)
      << board;
  EXPECT_NE(board.find("DC: dc_stream is NULL!"), std::string::npos) << board;
}

TEST_F(DcCoreCursor, TimingGeneratorReadsComeFromTheFirstDrivingPipe) {
  machine.run_program([&] {
    dc.current_state->res_ctx.pipe_ctx[0].stream_res.tg = &tgs[2];
    dc.current_state->res_ctx.pipe_ctx[3].stream_res.tg = &tgs[4];
    knobs().vblank_counter = 1000;
    EXPECT_EQ(dc_stream_get_vblank_counter(stream), 1002u);
    u32 vbs = 0, vbe = 0, h = 0, v = 0;
    EXPECT_TRUE(dc_stream_get_scanoutpos(stream, &vbs, &vbe, &h, &v));
    EXPECT_EQ(vbs, 1080u);
    EXPECT_EQ(vbe, 1125u);
    EXPECT_EQ(h, 10u);
    EXPECT_EQ(v, 102u);

    // A stream without a timing generator has no counter and no position.
    EXPECT_EQ(dc_stream_get_vblank_counter(other), 0u);
    EXPECT_FALSE(dc_stream_get_scanoutpos(other, &vbs, &vbe, &h, &v));
  });
}

TEST_F(DcCoreCursor, OptionalStreamServicesCallTheirSlotWhenPresent) {
  machine.run_program([&] {
    EXPECT_FALSE(dc_stream_dmdata_status_done(&dc, stream));
    EXPECT_FALSE(dc_stream_warmup_writeback(&dc, 1, nullptr));
    dc_optimize_timing_for_fast_transport(stream, 500000);
    // The rig's pool table has no slot for this request, so only the refusal is covered, and it
    // has no counterpart in the second half.
    EXPECT_EQ(dc_add_dsc_to_stream_resource(&dc, dc.current_state, stream), DC_NO_DSC_RESOURCE);
    EXPECT_EQ(joined_calls(), "");

    dc.hwss.dmdata_status_done = dccore::rec_dmdata_done;
    dc.hwss.mmhubbub_warmup = dccore::rec_warmup;
    dc.hwss.optimize_timing_for_fast_transport = dccore::rec_fast_transport;
    EXPECT_TRUE(dc_stream_dmdata_status_done(&dc, stream));
    EXPECT_TRUE(dc_stream_warmup_writeback(&dc, 1, nullptr));
    dc_optimize_timing_for_fast_transport(stream, 500000);
    // Only pipe 0 is asked about the metadata, although pipe 3 drives the stream too. The 2200 is
    // the stream's horizontal total, 1920 + 280, which shows that its own timing was handed over.
    EXPECT_EQ(joined_calls(), "dmdata_done:0 warmup1 fast_transport500000/2200");
  });
}

void rec_dmdata_engine(pipe_ctx* pipe) { dccore::record("dmdata_engine", pipe); }
// This slot gets no pipe, so the log carries the size instead, and the instance check ties the
// call to the test's own HUBP, which is number 7.
void rec_dmdata_attributes(hubp* h, const dc_dmdata_attributes* attr) {
  dccore::record(("dmdata_attr" + std::to_string(attr->dmdata_size)).c_str());
  EXPECT_EQ(h->inst, 7);
}

TEST_F(DcCoreCursor, DynamicMetadataNeedsADigitalSignalTheEngineAndAHubp) {
  const hubp_funcs with_attr = {.dmdata_set_attributes = rec_dmdata_attributes};
  const hubp_funcs without_attr = {};
  struct Case {
    const char* name;
    signal_type signal;
    bool engine;
    const hubp_funcs* hubp;  // nullptr: the pipe has no HUBP
    u64 address;
    bool ok;
    const char* calls;
  };
  // The refused rows must record nothing at all. Each accepted row programs the engine, but the
  // attributes follow only when the address is not zero and the HUBP has the slot for them.
  const Case cases[] = {
      {"dvi", SIGNAL_TYPE_DVI_SINGLE_LINK, true, &with_attr, 0x1000, false, ""},
      {"no engine", SIGNAL_TYPE_HDMI_TYPE_A, false, &with_attr, 0x1000, false, ""},
      {"no hubp", SIGNAL_TYPE_HDMI_TYPE_A, true, nullptr, 0x1000, false, ""},
      {"hdmi", SIGNAL_TYPE_HDMI_TYPE_A, true, &with_attr, 0x12345678000ull, true, "dmdata_engine:0 dmdata_attr32"},
      {"dp, address 0", SIGNAL_TYPE_DISPLAY_PORT, true, &with_attr, 0, true, "dmdata_engine:0"},
      {"no attribute slot", SIGNAL_TYPE_DISPLAY_PORT, true, &without_attr, 0x1000, true, "dmdata_engine:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.run_program([&] {
      // A full object takes the place of the rig's dummy bytes, because its function table is read
      // here. Only pipe 0 is changed: pipe 3 keeps its dummy HUBP, and the "no hubp" row is still
      // refused, so the first pipe decides.
      hubp h{};
      h.funcs = c.hubp;
      h.inst = 7;
      dc.current_state->res_ctx.pipe_ctx[0].plane_res.hubp = c.hubp ? &h : nullptr;
      dc.hwss.program_dmdata_engine = c.engine ? rec_dmdata_engine : nullptr;
      stream->signal = c.signal;
      // A marker that no row uses as its address. A refused call has to leave it in place, and an
      // accepted one has to overwrite it, even with 0.
      stream->dmdata_address.quad_part = 0xdead;
      dc_dmdata_attributes attr{};
      attr.dmdata_size = 32;
      attr.address = c.address;
      calls().clear();
      EXPECT_EQ(dc_stream_set_dynamic_metadata(&dc, stream, &attr), c.ok);
      EXPECT_EQ(joined_calls(), c.calls);
      EXPECT_EQ(stream->dmdata_address.quad_part, c.ok ? c.address : 0xdeadull);
    });
  }
}

TEST_F(DcCoreCursor, StreamStatusIsTheEntryOfTheStreamInTheState) {
  machine.run_program([&] {
    dc_state* state = dc_create_state(&dc);
    state->streams[0] = other;
    state->streams[1] = stream;
    state->stream_count = 2;
    EXPECT_EQ(dc_stream_get_status_from_state(state, stream), &state->stream_status[1]);
    EXPECT_EQ(dc_stream_get_status_from_state(state, other), &state->stream_status[0]);
    // The pointer stays in slot 1, but an entry at or beyond the count is no longer part of the
    // state, so the lookup has to stop before it.
    state->stream_count = 1;
    EXPECT_EQ(dc_stream_get_status_from_state(state, stream), nullptr);
    // The current state holds neither stream.
    EXPECT_EQ(dc_stream_get_status(stream), nullptr);
    // The streams were stored without taking references. With the count at 0, the state has no
    // streams to account for when it is released, and the fixture's references remain valid.
    state->stream_count = 0;
    dc_release_state(state);
  });
}

TEST_F(DcCoreCursor, StreamLogPrintsGeometryTimingAndLink) {
  std::string board = on_board([&] {
    stream->src = {1, 2, 1920, 1080};
    stream->dst = {3, 4, 3840, 2160};
    stream->output_color_space = COLOR_SPACE_YCBCR709;
    stream->timing.pixel_encoding = PIXEL_ENCODING_YCBCR444;
    stream->timing.display_color_depth = COLOR_DEPTH_101010;
    dc_stream_log(&dc, stream);
  });
  EXPECT_NE(board.find("src: 1, 2, 1920, 1080; dst: 3, 4, 3840, 2160, colorSpace:6\n"), std::string::npos) << board;
  // The timing is still the one from `make_stream`, whatever the destination rectangle says. The
  // stored 1485000 is in units of 100 Hz and is printed in kHz, hence 148500, and the totals are
  // 1920 + 280 and 1080 + 45.
  EXPECT_NE(board.find("\tpix_clk_khz: 148500, h_total: 2200, v_total: 1125, pixelencoder:3, displaycolorDepth:3\n"),
            std::string::npos)
      << board;
  EXPECT_NE(board.find("\tlink: 2\n"), std::string::npos) << board;
}

// Idle optimisations change only through the sequencer, once per change.
struct IdleCase {
  const char* name;
  bool disabled;
  bool smu_present;
  bool has_clk_mgr;
  bool applied;
  const char* expected_calls;
  bool expected_allowed;
};

TEST_F(DcCoreObjects, IdleOptimisationsChangeOnlyWhenAllowedAndApplied) {
  // The request is made twice in each row. Once it has been applied, the second one finds nothing
  // to change, so "idle_on" appears once. After a refusal the flag stays false, so the second
  // request tries again and "idle_on" appears twice.
  const IdleCase cases[] = {
      {"allowed twice calls once", false, true, true, true, "idle_on", true},
      {"debug switch", true, true, true, true, "", false},
      {"no SMU", false, false, true, true, "", false},
      {"no clock manager", false, true, false, true, "", false},
      {"sequencer refuses", false, true, true, false, "idle_on idle_on", false},
  };
  machine.run_program([&] {
    for (const IdleCase& c : cases) {
      calls().clear();
      // Cleared for each row, because the first row leaves it true and the next request would then
      // look as if it were already done.
      dc.idle_optimizations_allowed = false;
      dc.debug.disable_idle_power_optimizations = c.disabled;
      knobs().smu_present = c.smu_present;
      knobs().apply_idle_result = c.applied;
      dc.clk_mgr = c.has_clk_mgr ? &clk : nullptr;
      dc_allow_idle_optimizations(&dc, true);
      dc_allow_idle_optimizations(&dc, true);
      EXPECT_EQ(joined_calls(), c.expected_calls) << c.name;
      EXPECT_EQ(dc.idle_optimizations_allowed, c.expected_allowed) << c.name;
    }
  });
}


namespace writeback {
// At namespace scope because the sequencer slots are plain function pointers and cannot capture
// anything. The test sets both before each call.
bool bandwidth_ok = true;
bool capture_running = false;
bool rec_bandwidth(orv::dc*, orv::dc_state*) {
  calls().push_back("bandwidth");
  return bandwidth_ok;
}
void rec_enable_wb(orv::dc*, orv::dc_writeback_info* wb, orv::dc_state*) {
  calls().push_back("enable_wb" + std::to_string(wb->dwb_pipe_inst));
}
void rec_update_wb(orv::dc*, orv::dc_writeback_info* wb, orv::dc_state*) {
  calls().push_back("update_wb" + std::to_string(wb->dwb_pipe_inst));
}
void rec_disable_wb(orv::dc*, unsigned int inst) { calls().push_back("disable_wb" + std::to_string(inst)); }
bool running(orv::dwbc*) { return capture_running; }
const orv::dwbc_funcs kDwbFuncs = {.is_enabled = running};
}  // namespace writeback

// Adding a stream's writeback: refused arguments each with their message;
// the stream's output curve goes to the capture, the unit stops counting as
// a refresh capture and takes the stream's timing generator; a second add
// on the same pipe replaces the first.  Only the emulated environments (1
// and 2) reach the hardware: bandwidth first (its refusal is the call's),
// then update of a running capture or enable of a stopped one.  Removing
// drops the entry and, there, disables the pipe.
TEST_F(DcCoreCursor, WritebackIsKeptOnTheStreamAndProgrammedInTheEmulatedEnvironments) {
  using namespace writeback;
  // Starts as a refresh capture so that the change to false can be seen after the first successful
  // add.
  orv::dwbc unit = {.funcs = &kDwbFuncs, .otg_inst = 7, .dwb_is_drc = true};
  pool.dwbc[0] = &unit;
  dc.hwss.update_bandwidth = rec_bandwidth;
  dc.hwss.enable_writeback = rec_enable_wb;
  dc.hwss.update_writeback = rec_update_wb;
  dc.hwss.disable_writeback = rec_disable_wb;
  orv::dc_transfer_func curve = {};
  std::string board = on_board([&] {
    // Pipe 1 is refused by the add and by the remove alike, which accounts for the two "pipe is
    // invalid" messages counted at the end.
    dc_writeback_info bad_pipe = {.wb_enabled = true, .dwb_pipe_inst = 1};
    EXPECT_FALSE(dc_stream_add_writeback(&dc, nullptr, &bad_pipe));
    EXPECT_FALSE(dc_stream_add_writeback(&dc, stream, nullptr));
    EXPECT_FALSE(dc_stream_add_writeback(&dc, stream, &bad_pipe));
    EXPECT_FALSE(dc_stream_remove_writeback(&dc, stream, 1));
    EXPECT_EQ(stream->num_wb_info, 0u);
    EXPECT_EQ(joined_calls(), "");

    stream->out_transfer_func = &curve;
    dc_writeback_info wb = {.wb_enabled = true, .dwb_pipe_inst = 0};
    wb.dwb_params.dest_width = 640;
    EXPECT_TRUE(dc_stream_add_writeback(&dc, stream, &wb));
    EXPECT_EQ(stream->num_wb_info, 1u);
    EXPECT_EQ(stream->writeback_info[0].dwb_params.out_transfer_func, &curve);
    EXPECT_FALSE(unit.dwb_is_drc);
    EXPECT_EQ(joined_calls(), "") << "environment 0 programs nothing";
    wb.dwb_params.dest_width = 800;
    EXPECT_TRUE(dc_stream_add_writeback(&dc, stream, &wb));
    EXPECT_EQ(stream->num_wb_info, 1u);
    EXPECT_EQ(stream->writeback_info[0].dwb_params.dest_width, 800u);

    // The inputs are the answer to the bandwidth request and whether the capture is already
    // running. In the refused row the log ends after "bandwidth", so the capture is neither
    // enabled nor updated.
    struct Case {
      bool bandwidth, running, result;
      const char* calls;
    } cases[] = {{true, false, true, "bandwidth enable_wb0"},
                 {true, true, true, "bandwidth update_wb0"},
                 {false, false, false, "bandwidth"}};
    for (const int env : {1, 2}) {
      ctx.dce_environment = env;
      for (const Case& c : cases) {
        calls().clear();
        bandwidth_ok = c.bandwidth;
        capture_running = c.running;
        EXPECT_EQ(dc_stream_add_writeback(&dc, stream, &wb), c.result) << c.calls << ", environment " << env;
        EXPECT_EQ(joined_calls(), c.calls) << "environment " << env;
      }
      // The last row left bandwidth refused, and removing asks for bandwidth too before it
      // disables the pipe.
      bandwidth_ok = true;
      calls().clear();
      EXPECT_TRUE(dc_stream_remove_writeback(&dc, stream, 0));
      EXPECT_EQ(stream->num_wb_info, 0u);
      EXPECT_EQ(joined_calls(), "bandwidth disable_wb0") << "environment " << env;
      // Kept on the stream again, outside the emulated environments
      // (3: virtual hardware) without a hardware call.
      ctx.dce_environment = 3;
      calls().clear();
      EXPECT_TRUE(dc_stream_add_writeback(&dc, stream, &wb));
      EXPECT_EQ(stream->num_wb_info, 1u);
      EXPECT_EQ(joined_calls(), "") << "environment 3 programs nothing";
    }
    ctx.dce_environment = 0;
  });
  // The unit lives on this test's stack, so the pool must not point at it any longer when the test
  // returns.
  pool.dwbc[0] = nullptr;
  EXPECT_NE(board.find("DC: dc_stream is NULL!"), std::string::npos) << board;
  EXPECT_NE(board.find("DC: dc_writeback_info is NULL!"), std::string::npos) << board;
  EXPECT_EQ(dctest::count_of(board, "DC: writeback pipe is invalid!"), 2) << board;
  EXPECT_EQ(dctest::count_of(board, "DC: update_bandwidth failed!"), 2) << board;   // once per environment
}

}  // namespace dccore_objects
