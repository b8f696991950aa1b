// The rig of the DCE pool operations: a validation state with streams and
// planes the test adds, one link, and (for the stream-encoder and PHY
// clock-source choices) fake link and stream encoders behind the layer
// functions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "tests/dc/dc_machine.h"

namespace dcepoolops {
namespace {

using namespace orv;

// Builds validation states for the pool tests and owns what those states point at. `plane` and
// `stream` hand out raw pointers to heap objects held by the two vectors, so the pointers stay
// good while the vectors grow, and `add` links them into `state` without taking ownership. A test
// can therefore replace `state` with a fresh one and go on using earlier planes and streams. The
// encoder fixture adds a pool of four fake encoders and a layer table, which it installs after the
// base set-up and removes before the base teardown.
struct DcePoolOps : dctest::DcMachineTest {
  std::unique_ptr<dc_state> state = std::make_unique<dc_state>();
  std::vector<std::unique_ptr<dc_plane_state>> planes;
  std::vector<std::unique_ptr<dc_stream_state>> streams;
  std::unique_ptr<dc_link> link = std::make_unique<dc_link>();

  dc_plane_state* plane(surface_pixel_format f, int w = 1920, int h = 1080) {
    planes.push_back(std::make_unique<dc_plane_state>());
    dc_plane_state* p = planes.back().get();
    p->format = f;
    p->src_rect = {0, 0, w, h};
    p->dst_rect = {0, 0, w, h};
    return p;
  }
  dc_stream_state* stream(dc_pixel_encoding enc = PIXEL_ENCODING_RGB) {
    streams.push_back(std::make_unique<dc_stream_state>());
    dc_stream_state* s = streams.back().get();
    s->timing.pixel_encoding = enc;
    s->link = link.get();
    return s;
  }
  // Adds a stream with its planes to the state.
  void add(dc_stream_state* s, std::vector<dc_plane_state*> ps) {
    // The old count is the new stream's index, so the count, the stream pointer and the status
    // entry stay in step: the second call fills slot 1. An empty plane list gives a stream with a
    // plane count of 0.
    const u8 i = state->stream_count++;
    state->streams[i] = s;
    state->stream_status[i].plane_count = static_cast<int>(ps.size());
    for (size_t j = 0; j < ps.size(); ++j) state->stream_status[i].plane_states[j] = ps[j];
  }
};

struct FakeLinkEnc {
  engine_id preferred;
  u32 transmitter;
};
// The cast holds only for pointers that began as a `FakeLinkEnc`, which is what `SetUp` stores in
// the link.
engine_id fake_preferred(const link_encoder* e) { return reinterpret_cast<const FakeLinkEnc*>(e)->preferred; }
u32 fake_transmitter(const link_encoder* e) { return reinterpret_cast<const FakeLinkEnc*>(e)->transmitter; }
struct FakeStreamEnc {
  engine_id id;
};
engine_id fake_stream_enc_id(const stream_encoder* e) { return reinterpret_cast<const FakeStreamEnc*>(e)->id; }

constexpr dc_layer_funcs kLayers = {
    .stream_enc_id = fake_stream_enc_id,
    .link_enc_preferred_engine = fake_preferred,
    .link_enc_transmitter = fake_transmitter,
};

struct DcePoolEnc : DcePoolOps {
  // DIGB is the id at index 1 of `senc`, so a pool with nothing taken yields entry 1.
  FakeLinkEnc lenc{ENGINE_ID_DIGB, 0};
  FakeStreamEnc senc[4] = {{ENGINE_ID_DIGA}, {ENGINE_ID_DIGB}, {ENGINE_ID_DIGC}, {ENGINE_ID_DIGD}};
  resource_pool pool{};
  void SetUp() override {
    DcePoolOps::SetUp();
    dc_set_layers(&kLayers);
    link->link_enc = reinterpret_cast<link_encoder*>(&lenc);
    for (u32 i = 0; i < 4; ++i) pool.stream_enc[i] = reinterpret_cast<stream_encoder*>(&senc[i]);
    pool.stream_enc_count = 4;
  }
  void TearDown() override {
    dc_set_layers(nullptr);
    DcePoolOps::TearDown();
  }
  stream_encoder* enc(int i) { return reinterpret_cast<stream_encoder*>(&senc[i]); }
};

}  // namespace
}  // namespace dcepoolops
