// The encoders of virtual links: what their constructs fill, the link
// capability they report, creation without a BIOS parser, and that every
// operation they fill returns without reading its arguments.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_stream_encoder.h"
#include "tests/dc/bios_fixture.h"
#include "include/kernel/slab.h"

namespace virtualenc {

using namespace orv;

// The connector id the core gives its virtual links.
constexpr u32 kVirtualConnector = 100;

TEST(VirtualEnc, link_encoder_construct_create_and_destroy) {
  dcbios::on_machine([] {
    dc_context ctx{};
    encoder_init_data init{};
    init.ctx = &ctx;
    init.encoder = dal_graphics_object_id_init(3, 1, OBJECT_TYPE_ENCODER);
    init.connector = dal_graphics_object_id_init(kVirtualConnector, 1, OBJECT_TYPE_CONNECTOR);
    init.hpd_source = HPD_SOURCEID4;
    init.transmitter = TRANSMITTER_UNIPHY_C;
    // Starts zeroed, so the values checked below must have been copied from init or set by the
    // construct itself.
    link_encoder enc{};
    EXPECT_TRUE(virtual_link_encoder_construct(&enc, &init));
    EXPECT_EQ(enc.ctx, &ctx);
    EXPECT_EQ(enc.id.id, 3u);
    EXPECT_EQ(enc.connector.id, u32(kVirtualConnector));
    EXPECT_EQ(enc.hpd_source, HPD_SOURCEID4);
    EXPECT_EQ(enc.transmitter, TRANSMITTER_UNIPHY_C);
    // The signal mask and the preferred engine don't come from init: the construct fixes both to
    // the virtual kind, whatever transmitter was passed.
    EXPECT_EQ(enc.output_signals, u32(SIGNAL_TYPE_VIRTUAL));
    EXPECT_EQ(enc.preferred_engine, ENGINE_ID_VIRTUAL);
    EXPECT_EQ(enc.features.flags, 0u);

    // Kept for the comparison further down, which shows that a created encoder uses the same
    // function table as a constructed one.
    const link_encoder_funcs* f = enc.funcs;
    // Four lanes at HBR with down-spread, whatever was there before.
    dc_link_settings cap{LANE_COUNT_ONE, LINK_RATE_HIGH3, LINK_SPREAD_DISABLED, true, 3};
    // cap begins with different values in all five members, so a member the call left alone would
    // show. The null encoder proves that the capability is a constant and not taken from encoder
    // state.
    f->get_max_link_cap(nullptr, &cap);
    EXPECT_EQ(cap.lane_count, LANE_COUNT_FOUR);
    EXPECT_EQ(cap.link_rate, LINK_RATE_HIGH);
    EXPECT_EQ(cap.link_spread, LINK_SPREAD_05_DOWNSPREAD_30KHZ);
    EXPECT_FALSE(cap.use_link_rate_set);
    EXPECT_EQ(cap.link_rate_set, 0u);
    // Accepts the output with neither an encoder nor a stream to look at, so virtual links put no
    // limit on a mode here.
    EXPECT_TRUE(f->validate_output_with_stream(nullptr, nullptr));
    // The operations that do nothing take no look at their arguments.
    f->hw_init(nullptr);
    f->setup(nullptr, SIGNAL_TYPE_DISPLAY_PORT);
    f->enable_tmds_output(nullptr, 0, COLOR_DEPTH_888, SIGNAL_TYPE_HDMI_TYPE_A, 0);
    f->enable_dp_output(nullptr, nullptr, 0);
    f->enable_dp_mst_output(nullptr, nullptr, 0);
    f->disable_output(nullptr, SIGNAL_TYPE_VIRTUAL);
    f->dp_set_lane_settings(nullptr, nullptr);
    f->dp_set_phy_pattern(nullptr, nullptr);
    f->update_mst_stream_allocation_table(nullptr, nullptr);
    f->connect_dig_be_to_fe(nullptr, ENGINE_ID_VIRTUAL, true);
    // Left empty for the callers to test.
    EXPECT_EQ(f->read_state, nullptr);
    EXPECT_EQ(f->enable_lvds_output, nullptr);
    EXPECT_EQ(f->is_dig_enabled, nullptr);
    EXPECT_EQ(f->get_dig_frontend, nullptr);
    EXPECT_EQ(f->get_dig_mode, nullptr);

    // Takes just the context and the connector; the other init values used above aren't the
    // caller's to choose here.
    link_encoder* made = virtual_link_encoder_create(&ctx, init.connector);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->funcs, f);
    EXPECT_EQ(made->connector.id, u32(kVirtualConnector));
    // The hook receives the address of the pointer, so it can release the encoder and also clear
    // the caller's variable, which leaves no dangling pointer behind.
    made->funcs->destroy(&made);
    EXPECT_EQ(made, nullptr);
  });
}

TEST(VirtualEnc, stream_encoder_needs_a_bios_parser) {
  // The log lines are kept because the last check needs them after the run has ended.
  std::vector<std::string> lines = dcbios::on_machine([] {
    dc_context ctx{};
    dc_bios bios{};
    stream_encoder untouched{};
    // A refused construct leaves the encoder as it was: the function table stays null, so a caller
    // must look at the result before using it.
    EXPECT_FALSE(virtual_stream_encoder_construct(&untouched, &ctx, nullptr));
    EXPECT_EQ(untouched.funcs, nullptr);
    EXPECT_FALSE(virtual_stream_encoder_construct(nullptr, &ctx, &bios));
    // Creation passes the refusal on as a null pointer, so callers need no separate check of the
    // parser.
    EXPECT_EQ(virtual_stream_encoder_create(&ctx, nullptr), nullptr);

    // An empty dc_bios is enough, as the parser just has to be present. The encoder keeps pointers
    // to ctx and bios, which must therefore outlive it; here both are locals that last beyond the
    // kfree.
    stream_encoder* enc = virtual_stream_encoder_create(&ctx, &bios);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(enc->ctx, &ctx);
    EXPECT_EQ(enc->bp, &bios);
    EXPECT_EQ(enc->id, ENGINE_ID_VIRTUAL);
    EXPECT_EQ(enc->stream_enc_inst, 0u);
    const stream_encoder_funcs* f = enc->funcs;
    // Null is passed for the encoder and for the other pointer arguments from here on, so an
    // operation that began to read one of them would crash the test.
    f->dp_set_stream_attribute(nullptr, nullptr, COLOR_SPACE_SRGB, false, 0);
    f->hdmi_set_stream_attribute(nullptr, nullptr, 0, false);
    f->dvi_set_stream_attribute(nullptr, nullptr, false);
    f->set_throttled_vcp_size(nullptr, fixed31_32{0});
    f->update_hdmi_info_packets(nullptr, nullptr);
    f->stop_hdmi_info_packets(nullptr);
    f->update_dp_info_packets(nullptr, nullptr);
    f->stop_dp_info_packets(nullptr);
    f->dp_blank(nullptr);
    f->dp_unblank(nullptr, nullptr);
    f->audio_mute_control(nullptr, true);
    f->setup_stereo_sync(nullptr, 0, true);
    f->set_avmute(nullptr, true);
    f->dig_connect_to_otg(nullptr, 0);
    f->hdmi_reset_stream_attribute(nullptr);
    f->dp_set_dsc_pps_info_packet(nullptr, true, nullptr);
    f->dp_set_odm_combine(nullptr, true);
    // These operations have no empty version, so a caller must check the slot before calling
    // through it.
    EXPECT_EQ(f->lvds_set_stream_attribute, nullptr);
    EXPECT_EQ(f->send_immediate_sdp_message, nullptr);
    EXPECT_EQ(f->dp_audio_setup, nullptr);
    EXPECT_EQ(f->hdmi_audio_setup, nullptr);
    EXPECT_EQ(f->dig_source_otg, nullptr);
    EXPECT_EQ(f->dp_get_pixel_format, nullptr);
    EXPECT_EQ(f->set_dynamic_metadata, nullptr);
    // The caller owns what the create function returns; here it is freed directly, not through a
    // hook as with the link encoder.
    kfree(enc);
  });
  EXPECT_TRUE(dcbios::has_line(lines, "virtual_stream_encoder_create():"));
}

}  // namespace virtualenc
