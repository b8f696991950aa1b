// The built layer table's generic reads of block objects: each goes
// through the block's own operation and answers "nothing" for a block (or
// an operation) that is not there.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"

namespace {

using namespace orv;

// Every operation below returns a constant of its own, so a table entry wired to the wrong
// operation shows up as a wrong value and not just as a missing call.
TEST(DcLayersBuilt, generic_reads_dispatch_to_the_blocks_and_answer_nothing_without_them) {
  const dc_layer_funcs* l = dc_layers();
  link_encoder_funcs lf{};
  lf.is_dig_enabled = [](link_encoder*) { return true; };
  lf.get_dig_frontend = [](link_encoder*) { return ENGINE_ID_DIGC; };
  lf.validate_output_with_stream = [](link_encoder*, const dc_stream_state*) { return true; };
  link_encoder enc{};
  link_encoder bare{};
  link_encoder_funcs none{};
  // This encoder has a function table whose slots are all empty. It and a null encoder are the two
  // kinds of absence that the loop below runs through the same checks.
  bare.funcs = &none;
  enc.funcs = &lf;
  // Differs from the DIGC that get_dig_frontend returns, so the preferred engine, a plain field,
  // can't be confused with the front end, which is asked of the block.
  enc.preferred_engine = ENGINE_ID_DIGB;
  enc.transmitter = TRANSMITTER_UNIPHY_C;
  EXPECT_TRUE(l->link_enc_is_dig_enabled(&enc));
  EXPECT_EQ(l->link_enc_get_dig_frontend(&enc), ENGINE_ID_DIGC);
  EXPECT_TRUE(l->link_enc_validate_output_with_stream(&enc, nullptr));
  EXPECT_EQ(l->link_enc_preferred_engine(&enc), ENGINE_ID_DIGB);
  EXPECT_EQ(l->link_enc_transmitter(&enc), static_cast<u32>(TRANSMITTER_UNIPHY_C));
  // The cast gives both list elements the same type; a plain nullptr beside &bare would not let
  // the loop's list type be deduced.
  for (link_encoder* e : {&bare, static_cast<link_encoder*>(nullptr)}) {
    EXPECT_FALSE(l->link_enc_is_dig_enabled(e));
    EXPECT_EQ(l->link_enc_get_dig_frontend(e), ENGINE_ID_UNKNOWN);
    EXPECT_FALSE(l->link_enc_validate_output_with_stream(e, nullptr));
  }

  stream_encoder_funcs sf{};
  sf.dig_source_otg = [](stream_encoder*) { return 3u; };
  sf.dp_get_pixel_format = [](stream_encoder*, dc_pixel_encoding* e, dc_color_depth* d) {
    *e = PIXEL_ENCODING_YCBCR444;
    *d = COLOR_DEPTH_101010;
    return true;
  };
  stream_encoder se{};
  se.funcs = &sf;
  se.id = ENGINE_ID_DIGE;
  EXPECT_EQ(l->stream_enc_id(&se), ENGINE_ID_DIGE);
  EXPECT_EQ(l->stream_enc_id(nullptr), ENGINE_ID_UNKNOWN);
  EXPECT_EQ(l->stream_enc_dig_source_otg(&se), 3u);
  dc_pixel_encoding pe{};
  dc_color_depth cd{};
  EXPECT_TRUE(l->stream_enc_dp_get_pixel_format(&se, &pe, &cd));
  EXPECT_EQ(pe, PIXEL_ENCODING_YCBCR444);
  EXPECT_EQ(cd, COLOR_DEPTH_101010);
  stream_encoder_funcs sf_none{};
  // The encoder is still there but its operations are gone. The source then reads as 0 and the
  // pixel format query reports failure.
  se.funcs = &sf_none;
  EXPECT_EQ(l->stream_enc_dig_source_otg(&se), 0u);
  EXPECT_FALSE(l->stream_enc_dp_get_pixel_format(&se, &pe, &cd));

  clock_source_funcs cf{};
  // Adding the instance to the frequency shows that the argument is passed on: instance 2 must
  // come back as 1485002.
  cf.get_pixel_clk_frequency_100hz = [](const clock_source*, unsigned inst, unsigned* v) {
    *v = 1485000 + inst;
    return true;
  };
  clock_source cs{};
  cs.funcs = &cf;
  u32 clk = 0;
  EXPECT_TRUE(l->clock_source_get_pixel_clk_100hz(&cs, 2, &clk));
  EXPECT_EQ(clk, 1485002u);
  EXPECT_FALSE(l->clock_source_get_pixel_clk_100hz(nullptr, 2, &clk));

  // Static, because a lambda that captures nothing can still use it, and only such a lambda
  // converts to the plain function pointer the slot takes.
  static int destroyed = 0;
  audio_funcs af{};
  af.endpoint_valid = [](audio*) { return true; };
  // The audio object lives on the stack, so this only counts the call and clears the caller's
  // pointer. The second destroy then sees null and must not call the block, which keeps the count
  // at 1.
  af.destroy = [](audio** a) {
    ++destroyed;
    *a = nullptr;
  };
  audio aud{};
  aud.funcs = &af;
  aud.inst = 4;
  audio* ap = &aud;
  EXPECT_TRUE(l->audio_endpoint_valid(&aud));
  EXPECT_EQ(l->audio_inst(&aud), 4u);
  l->audio_destroy(&ap);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(ap, nullptr);
  l->audio_destroy(&ap);  // nothing left to destroy
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(l->audio_endpoint_valid(nullptr));

  // A DDC service without its pin has nothing to send on.
  EXPECT_FALSE(l->submit_i2c_on_ddc_service(nullptr, nullptr, nullptr));
}

}  // namespace
