// Validation states: creation, copies and their re-based pipe links, the
// references a state holds on streams and planes, adding and removing
// streams and planes, the stream comparisons, and the resource bookkeeping
// the removal undoes.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "tests/dc/dc_core_rig.h"

namespace dccore_state {

using dccore::calls;
using dccore::joined_calls;
using dccore::knobs;
using namespace orv;

// The fixture adds no streams, planes or states of its own. A test makes them, keeps one reference
// to each stream and plane, and releases those after the states, so a count of 1 means that only
// the test still holds the object. Tests that look for log messages run their body through
// on_board, which returns the board's text.
class DcCoreState : public dccore::CoreRig {
 protected:
  // A new state holding `stream` with the given planes.
  dc_state* state_with(dc_stream_state* stream, std::initializer_list<dc_plane_state*> planes) {
    // The caller gets the state with one reference and has to release it. The checks are EXPECT
    // and not ASSERT, because ASSERT returns without a value and would not compile in a function
    // that returns a pointer.
    dc_state* state = dc_create_state(&dc);
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, stream), DC_OK);
    for (dc_plane_state* plane : planes) EXPECT_TRUE(dc_add_plane_to_context(&dc, stream, plane, state));
    return state;
  }
  // Pipe indices of the blending chain below (and including) pipe `head`.
  static std::string chain(const dc_state* state, int head) {
    std::string s;
    // Prints the stored pipe_idx and not the array position, so a test that prepares a pipe by
    // hand has to set pipe_idx too. Three stacked pipes give, for example, "0>5>4".
    for (const pipe_ctx* p = &state->res_ctx.pipe_ctx[head]; p; p = p->bottom_pipe)
      s += (s.empty() ? "" : ">") + std::to_string(p->pipe_idx);
    return s;
  }
};

TEST_F(DcCoreState, StateHoldsOneReferencePerStreamAndPerPlaneOfEachStatus) {
  machine.run_program([&] {
    dc_stream_state* a = make_stream();
    dc_stream_state* b = make_stream();
    dc_plane_state* shared = make_plane(1920, 1080);
    dc_plane_state* overlay = make_plane(256, 256);

    dc_state* state = dc_create_state(&dc);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(refs(state->refcount), 1);
    EXPECT_EQ(state->stream_count, 0);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, a), DC_OK);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, b), DC_OK);
    ASSERT_TRUE(dc_add_plane_to_context(&dc, a, shared, state));
    ASSERT_TRUE(dc_add_plane_to_context(&dc, a, overlay, state));
    ASSERT_TRUE(dc_add_plane_to_context(&dc, b, shared, state));
    EXPECT_EQ(refs(a->refcount), 2);
    EXPECT_EQ(refs(shared->refcount), 3);  // the caller's and one per stream
    EXPECT_EQ(refs(overlay->refcount), 2);

    // The copy takes the same set of references again: a goes from 2 to 3, overlay from 2 to 3,
    // and shared, which is listed under both streams, from 3 to 5.
    dc_state* copy = dc_copy_state(state);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(refs(copy->refcount), 1);
    EXPECT_EQ(refs(a->refcount), 3);
    EXPECT_EQ(refs(b->refcount), 3);
    EXPECT_EQ(refs(shared->refcount), 5);
    EXPECT_EQ(refs(overlay->refcount), 3);

    // After this extra retain the first release only lowers the copy's count from 2 to 1. Its
    // streams and planes are let go when the second release brings it to 0.
    dc_retain_state(copy);
    dc_release_state(copy);
    EXPECT_EQ(refs(a->refcount), 3);
    dc_release_state(copy);
    EXPECT_EQ(refs(a->refcount), 2);
    EXPECT_EQ(refs(shared->refcount), 3);

    dc_release_state(state);
    EXPECT_EQ(refs(a->refcount), 1);
    EXPECT_EQ(refs(b->refcount), 1);
    EXPECT_EQ(refs(shared->refcount), 1);
    EXPECT_EQ(refs(overlay->refcount), 1);
    for (dc_stream_state* s : {a, b}) dc_stream_release(s);
    for (dc_plane_state* p : {shared, overlay}) dc_plane_state_release(p);
    dc_release_state(nullptr);
  });
}

// Pipe links are plain pointers into the state's own pipe array. Copied as they are, they would
// lead from the copy into the source state and dangle once that is freed, so a copy has to move
// each link to the same index in its own array.
TEST_F(DcCoreState, CopiesPointTheirPipeLinksIntoThemselves) {
  machine.run_program([&] {
    dc_stream_state* stream = make_stream();
    dc_state* state = dc_create_state(&dc);
    ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, stream), DC_OK);
    // An MPC split pair (0 over 1) and an ODM pair (0 beside 2).
    pipe_ctx* pipes = state->res_ctx.pipe_ctx;
    for (u8 i : {1, 2}) {
      pipes[i].pipe_idx = i;
      pipes[i].stream = stream;
    }
    pipes[0].bottom_pipe = &pipes[1];
    pipes[1].top_pipe = &pipes[0];
    pipes[0].next_odm_pipe = &pipes[2];
    pipes[2].prev_odm_pipe = &pipes[0];
    // A plane left in the stream's list beyond its (zero) plane count.
    dc_plane_state* stale = make_plane(64, 64);
    // The entry carries no reference, as plane_count is 0. A copy that retained every non-null
    // entry would raise the plane's count to 2.
    state->stream_status[0].plane_states[0] = stale;

    dc_state* copy = dc_copy_state(state);
    EXPECT_EQ(refs(stale->refcount), 1);
    const pipe_ctx* cp = copy->res_ctx.pipe_ctx;
    EXPECT_EQ(cp[0].bottom_pipe, &cp[1]);
    EXPECT_EQ(cp[1].top_pipe, &cp[0]);
    EXPECT_EQ(cp[0].next_odm_pipe, &cp[2]);
    EXPECT_EQ(cp[2].prev_odm_pipe, &cp[0]);
    // A null link must stay null instead of being moved like the rest.
    EXPECT_EQ(cp[0].top_pipe, nullptr);

    // Copying over a state keeps the destination's count.
    dc_state* target = dc_create_state(&dc);
    // Raised to 2 so that it would show if the copy overwrote the count with the source's 1.
    dc_retain_state(target);
    dc_resource_state_copy_construct(state, target);
    EXPECT_EQ(refs(target->refcount), 2);
    EXPECT_EQ(target->res_ctx.pipe_ctx[0].bottom_pipe, &target->res_ctx.pipe_ctx[1]);
    EXPECT_EQ(target->res_ctx.pipe_ctx[2].prev_odm_pipe, &target->res_ctx.pipe_ctx[0]);
    EXPECT_EQ(refs(stream->refcount), 4);

    // Copying a state onto itself or into nothing, or constructing one
    // without a Display Core or a target, changes nothing.
    dc_resource_state_copy_construct(state, state);
    dc_resource_state_copy_construct(state, nullptr);
    dc_resource_state_construct(nullptr, target);
    dc_resource_state_construct(&dc, nullptr);
    // Still the test, state, copy and target. A self-copy that went through the normal path would
    // have retained the stream once more.
    EXPECT_EQ(refs(stream->refcount), 4);
    EXPECT_EQ(refs(stale->refcount), 1);
    EXPECT_EQ(refs(state->refcount), 1);
    // Without a committed state there is nothing to count or index.
    EXPECT_EQ(dc_get_current_stream_count(&dc), 0);
    EXPECT_EQ(dc_get_stream_at_index(&dc, 0), nullptr);

    // And from the committed state.
    dc.current_state = state;
    dc_state* from_current = dc_create_state(&dc);
    dc_resource_state_copy_construct_current(&dc, from_current);
    EXPECT_EQ(from_current->res_ctx.pipe_ctx[1].top_pipe, &from_current->res_ctx.pipe_ctx[0]);
    EXPECT_EQ(dc_get_current_stream_count(&dc), 1);
    EXPECT_EQ(dc_get_stream_at_index(&dc, 0), stream);
    // Index 1 equals the stream count and so is already out of range.
    EXPECT_EQ(dc_get_stream_at_index(&dc, 1), nullptr);

    // These releases cover from_current, target (twice, for its extra retain) and copy. The state
    // itself was handed to dc.current_state above.
    dc_release_state(from_current);
    dc_release_state(target);
    dc_release_state(target);
    dc_release_state(copy);
    dc_stream_release(stream);
    dc_plane_state_release(stale);
  });
}

TEST_F(DcCoreState, ResetAndDestructEmptyTheStateButKeepItsCount) {
  machine.run_program([&] {
    dc_stream_state* stream = make_stream();
    dc_plane_state* plane = make_plane(64, 64);
    dc_state* state = state_with(stream, {plane});
    // A count of 2 tells a reset that leaves the count alone from one that sets it back to 1.
    dc_retain_state(state);
    dc.clk_mgr = &clk;
    dc_resource_state_construct(&dc, state);
    EXPECT_EQ(state->clk_mgr, &clk);

    // The references have to be dropped before the lists are cleared; cleared first, the stream
    // and plane could no longer be found and their counts would stay at 2.
    dc_reset_state(&dc, state);
    EXPECT_EQ(state->stream_count, 0);
    EXPECT_EQ(state->streams[0], nullptr);
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].stream, nullptr);
    EXPECT_EQ(state->clk_mgr, nullptr);
    EXPECT_EQ(refs(state->refcount), 2);
    EXPECT_EQ(refs(stream->refcount), 1);
    EXPECT_EQ(refs(plane->refcount), 1);
    // Both releases find an empty state, so the stream and plane are not released a second time.
    dc_release_state(state);
    dc_release_state(state);
    dc_stream_release(stream);
    dc_plane_state_release(plane);
  });
}

TEST_F(DcCoreState, AddingAStreamBeyondTheTimingGeneratorsChangesNothing) {
  std::string board = on_board([&] {
    // One timing generator means one stream: the limit is the pool's count and not the size of the
    // streams array.
    pool.timing_generator_count = 1;
    dc_stream_state* a = make_stream();
    dc_stream_state* b = make_stream();
    dc_state* state = state_with(a, {});
    // Drops whatever adding the first stream logged, so that the empty log below shows the refusal
    // coming before the pool is asked.
    calls().clear();
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, b), DC_ERROR_UNEXPECTED);
    EXPECT_EQ(state->stream_count, 1);
    EXPECT_EQ(state->streams[1], nullptr);
    EXPECT_EQ(refs(b->refcount), 1);
    EXPECT_EQ(joined_calls(), "");
    dc_release_state(state);
    dc_stream_release(a);
    dc_stream_release(b);
  });
  EXPECT_NE(board.find("[drm] Max streams reached, can't add stream"), std::string::npos) << board;
}

TEST_F(DcCoreState, AStreamThePoolCannotMapStaysInTheListWithTheError) {
  std::string board = on_board([&] {
    // The pool's refusal is scripted. It comes after the stream has been listed and retained, and
    // a failed add is not rolled back: the state keeps its reference until the stream is removed
    // or the state is released.
    knobs().add_stream_result = DC_NO_STREAM_ENC_RESOURCE;
    dc_stream_state* stream = make_stream();
    dc_state* state = dc_create_state(&dc);
    EXPECT_EQ(dc_add_stream_to_ctx(&dc, state, stream), DC_NO_STREAM_ENC_RESOURCE);
    EXPECT_EQ(state->stream_count, 1);
    EXPECT_EQ(state->streams[0], stream);
    EXPECT_EQ(refs(stream->refcount), 2);
    dc_release_state(state);
    dc_stream_release(stream);
  });
  EXPECT_NE(board.find("to context failed with err 3!"), std::string::npos) << board;
}

// Removing a stream touches its pipes with their encoder, audio and clock source, the pool's own
// hook, and the list of streams with its statuses. The set-up gives each of these something to
// lose.
TEST_F(DcCoreState, RemovingAStreamFreesItsResourcesAndShiftsTheRest) {
  machine.run_program([&] {
    dc_stream_state* a = make_stream();
    dc_stream_state* b = make_stream();
    dc_stream_state* c = make_stream();
    dc_state* state = dc_create_state(&dc);
    for (dc_stream_state* s : {a, b, c}) ASSERT_EQ(dc_add_stream_to_ctx(&dc, state, s), DC_OK);
    // A marker on the last stream's status, to see whether the statuses move together with the
    // streams.
    state->stream_status[2].primary_otg_inst = 42;
    resource_context& res = state->res_ctx;

    // Stream b heads pipe 1 with an audio endpoint and a clock source, and
    // drives pipe 4 beside it (ODM).
    pipe_ctx* head = &res.pipe_ctx[1];
    head->stream_res.audio = pool.audios[1];
    res.is_audio_acquired[1] = true;
    head->clock_source = pool.clock_sources[1];
    // Two references, so that the 1 expected afterwards shows exactly one dropped, neither none
    // nor both.
    resource_reference_clock_source(&res, &pool, pool.clock_sources[1]);
    resource_reference_clock_source(&res, &pool, pool.clock_sources[1]);
    res.pipe_ctx[4].stream = b;
    res.pipe_ctx[4].pipe_idx = 4;
    head->next_odm_pipe = &res.pipe_ctx[4];
    res.pipe_ctx[4].prev_odm_pipe = head;

    calls().clear();
    EXPECT_EQ(dc_remove_stream_from_ctx(&dc, state, b), DC_OK);
    // The pool hears of the removal once, although the stream ran on two pipes.
    EXPECT_EQ(joined_calls(), "remove_stream");
    EXPECT_FALSE(res.is_stream_enc_acquired[1]);
    EXPECT_TRUE(res.is_stream_enc_acquired[0]);
    EXPECT_FALSE(res.is_audio_acquired[1]);
    EXPECT_EQ(resource_get_clock_source_reference(&res, &pool, pool.clock_sources[1]), 1);
    EXPECT_EQ(res.pipe_ctx[1].stream, nullptr);
    EXPECT_EQ(res.pipe_ctx[1].stream_res.tg, nullptr);
    EXPECT_EQ(res.pipe_ctx[4].stream, nullptr);
    // A link left here would lead from a free pipe into one that may serve another stream next.
    EXPECT_EQ(res.pipe_ctx[4].prev_odm_pipe, nullptr);
    // Pipes keep their places while the list closes up: c stays on pipe 2 though it moves to index
    // 1 of the list.
    EXPECT_EQ(res.pipe_ctx[2].stream, c);

    EXPECT_EQ(state->stream_count, 2);
    EXPECT_EQ(state->streams[0], a);
    EXPECT_EQ(state->streams[1], c);
    EXPECT_EQ(state->streams[2], nullptr);
    // Status n belongs to stream n, so both arrays shift by one and the freed last entry is
    // cleared.
    EXPECT_EQ(state->stream_status[1].primary_otg_inst, 42);
    EXPECT_EQ(state->stream_status[2].primary_otg_inst, 0);
    EXPECT_EQ(refs(b->refcount), 1);

    dc_release_state(state);
    for (dc_stream_state* s : {a, b, c}) dc_stream_release(s);
  });
}

// The removal looks for the stream's pipe first and for its list entry second. With no pipe
// showing the stream the first search fails; once pipe 3 shows it, the second one does. Either way
// the listed stream stays.
TEST_F(DcCoreState, RemovingAnUnknownStreamReportsWhatIsMissing) {
  std::string board = on_board([&] {
    dc_stream_state* listed = make_stream();
    dc_stream_state* unlisted = make_stream();
    dc_state* state = state_with(listed, {});
    EXPECT_EQ(dc_remove_stream_from_ctx(&dc, state, unlisted), DC_ERROR_UNEXPECTED);
    // A pipe that shows a stream the list does not hold.
    state->res_ctx.pipe_ctx[3].stream = unlisted;
    EXPECT_EQ(dc_remove_stream_from_ctx(&dc, state, unlisted), DC_ERROR_UNEXPECTED);
    EXPECT_EQ(state->stream_count, 1);
    dc_release_state(state);
    dc_stream_release(listed);
    dc_stream_release(unlisted);
  });
  EXPECT_NE(board.find("Pipe not found for stream"), std::string::npos) << board;
  EXPECT_NE(board.find("Context doesn't have stream"), std::string::npos) << board;
}

TEST_F(DcCoreState, PlanesStackOnTheHeadPipeAndTakeItsStreamResources) {
  machine.run_program([&] {
    dc_stream_state* stream = make_stream();
    dc_plane_state* bottom = make_plane(1920, 1080);
    dc_plane_state* top = make_plane(256, 256);
    dc_state* state = state_with(stream, {bottom});
    resource_context& res = state->res_ctx;
    EXPECT_EQ(res.pipe_ctx[0].plane_state, bottom);
    res.pipe_ctx[0].clock_source = pool.clock_sources[0];

    // A second plane without a prepared pipe, a pool slot or a split pipe
    // fails and keeps no reference.
    pool_funcs.acquire_idle_pipe_for_layer = nullptr;
    EXPECT_FALSE(dc_add_plane_to_context(&dc, stream, top, state));
    EXPECT_EQ(refs(top->refcount), 1);

    // A prepared pipe (showing the stream, no plane) is taken, highest first.
    for (u8 i : {3, 5}) {
      res.pipe_ctx[i].stream = stream;
      res.pipe_ctx[i].pipe_idx = i;
    }
    ASSERT_TRUE(dc_add_plane_to_context(&dc, stream, top, state));
    EXPECT_EQ(chain(state, 0), "0>5");
    const pipe_ctx& added = res.pipe_ctx[5];
    EXPECT_EQ(added.plane_state, top);
    EXPECT_EQ(added.top_pipe, &res.pipe_ctx[0]);
    // Both pipes blend into one output, so the layer's pipe shares the timing generator, output
    // processor and encoder with the head and differs in its plane.
    EXPECT_EQ(added.stream_res.tg, res.pipe_ctx[0].stream_res.tg);
    EXPECT_EQ(added.stream_res.opp, res.pipe_ctx[0].stream_res.opp);
    EXPECT_EQ(added.stream_res.stream_enc, res.pipe_ctx[0].stream_res.stream_enc);
    EXPECT_EQ(added.clock_source, pool.clock_sources[0]);
    const dc_stream_status* status = dc_stream_get_status_from_state(state, stream);
    EXPECT_EQ(status->plane_count, 2);
    EXPECT_EQ(status->plane_states[1], top);
    EXPECT_EQ(refs(top->refcount), 2);

    dc_release_state(state);
    dc_stream_release(stream);
    dc_plane_state_release(bottom);
    dc_plane_state_release(top);
  });
}

TEST_F(DcCoreState, PoolSlotOrSplitPipeServesAFurtherLayer) {
  // Without a pool slot a split of the bottom plane is undone and the split
  // pipe shows the new layer, whatever its index.
  struct Case {
    u8 head, split;
    const char* chain;
  };
  // In the second case the split pipe has index 0, which a search must not confuse with finding
  // nothing.
  for (const Case c : {Case{0, 2, "0>2"}, Case{1, 0, "1>0"}}) {
    SCOPED_TRACE(c.chain);
    machine.run_program([&] {
      dc_stream_state* stream = make_stream();
      dc_plane_state* bottom = make_plane(1920, 1080);
      dc_plane_state* top = make_plane(256, 256);
      dc_state* state = state_with(stream, {bottom});  // on pipe 0
      resource_context& res = state->res_ctx;
      if (c.head != 0) {
        // A plain struct copy is enough, because a single pipe has no neighbours whose links would
        // need moving. The index has to be corrected, and pipe 0 blanked, or the stream would seem
        // to have two heads.
        res.pipe_ctx[c.head] = res.pipe_ctx[0];
        res.pipe_ctx[c.head].pipe_idx = c.head;
        res.pipe_ctx[0] = {};
      }
      pipe_ctx* head = &res.pipe_ctx[c.head];
      pipe_ctx* split = &res.pipe_ctx[c.split];

      pool_funcs.acquire_idle_pipe_for_layer = nullptr;
      split->pipe_idx = c.split;
      split->stream = stream;
      split->plane_state = bottom;
      split->top_pipe = head;
      head->bottom_pipe = split;
      ASSERT_TRUE(dc_add_plane_to_context(&dc, stream, top, state));
      EXPECT_EQ(chain(state, c.head), c.chain);
      EXPECT_EQ(split->plane_state, top);
      // The dpp and mpcc_inst follow the pipe's own index, whereas the timing generator comes from
      // the head.
      EXPECT_EQ(split->plane_res.dpp, pool.dpps[c.split]);
      EXPECT_EQ(split->plane_res.mpcc_inst, c.split);
      EXPECT_EQ(split->stream_res.tg, head->stream_res.tg);

      dc_release_state(state);
      dc_stream_release(stream);
      dc_plane_state_release(bottom);
      dc_plane_state_release(top);
    });
    pool_funcs.acquire_idle_pipe_for_layer = dccore::rec_acquire_idle_pipe;
  }
}

TEST_F(DcCoreState, AFifthPlaneIsRefusedWithoutTouchingPipes) {
  std::string board = on_board([&] {
    dc_stream_state* stream = make_stream();
    dc_state* state = state_with(stream, {});
    dc_plane_state* planes[5];
    for (dc_plane_state*& p : planes) p = make_plane(64, 64);
    state->res_ctx.pipe_ctx[0].plane_state = nullptr;
    dc_stream_status* status = dc_stream_get_status_from_state(state, stream);
    // The list is filled directly, without pipes. The retain stands in for the reference that
    // adding a plane would take, and the removal below gives it back.
    for (int i = 0; i < 4; ++i) {
      status->plane_states[i] = planes[i];
      dc_plane_state_retain(planes[i]);
    }
    status->plane_count = 4;
    EXPECT_FALSE(dc_add_plane_to_context(&dc, stream, planes[4], state));
    EXPECT_EQ(status->plane_count, 4);
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].plane_state, nullptr);
    EXPECT_EQ(refs(planes[4]->refcount), 1);
    // A full list is removed whole.
    EXPECT_TRUE(dc_rem_all_planes_for_stream(&dc, stream, state));
    // Removing a plane closes the gap in the list, so a walk by rising index over the shrinking
    // list would skip every second plane and leave two of the four. A count of 0 rules that out.
    EXPECT_EQ(status->plane_count, 0);
    for (dc_plane_state* p : planes) EXPECT_EQ(refs(p->refcount), 1);
    dc_release_state(state);
    dc_stream_release(stream);
    for (dc_plane_state* p : planes) dc_plane_state_release(p);
  });
  EXPECT_NE(board.find("can not attach plane_state"), std::string::npos) << board;
  EXPECT_NE(board.find("! Maximum is: 4\n"), std::string::npos) << board;
}

TEST_F(DcCoreState, PlaneEditsOfUnknownStreamsOrPlanesFail) {
  std::string board = on_board([&] {
    dc_stream_state* listed = make_stream();
    dc_stream_state* unlisted = make_stream();
    dc_plane_state* plane = make_plane(64, 64);
    dc_state* state = state_with(listed, {});
    EXPECT_FALSE(dc_add_plane_to_context(&dc, unlisted, plane, state));
    EXPECT_FALSE(dc_remove_plane_from_context(&dc, unlisted, plane, state));
    EXPECT_FALSE(dc_remove_plane_from_context(&dc, listed, plane, state));
    // No plane means nothing to remove, which counts as success, as do an empty list to clear and
    // zero planes to add from a null array.
    EXPECT_TRUE(dc_remove_plane_from_context(&dc, listed, nullptr, state));
    EXPECT_FALSE(dc_rem_all_planes_for_stream(&dc, unlisted, state));
    EXPECT_TRUE(dc_rem_all_planes_for_stream(&dc, listed, state));
    EXPECT_TRUE(dc_add_all_planes_for_stream(&dc, listed, nullptr, 0, state));
    // A listed stream whose head pipe is gone.
    state->res_ctx.pipe_ctx[0].stream = nullptr;
    // The list and the pipes are searched separately: a listed stream still needs a pipe that
    // heads it. The pointer is put back afterwards so that the state is whole again when it is
    // released.
    EXPECT_FALSE(dc_add_plane_to_context(&dc, listed, plane, state));
    state->res_ctx.pipe_ctx[0].stream = listed;
    EXPECT_EQ(refs(plane->refcount), 1);
    dc_release_state(state);
    dc_stream_release(listed);
    dc_stream_release(unlisted);
    dc_plane_state_release(plane);
  });
  EXPECT_NE(board.find("Existing stream not found; failed to attach surface!"), std::string::npos) << board;
  EXPECT_NE(board.find("Existing stream not found; failed to remove plane."), std::string::npos) << board;
  EXPECT_NE(board.find("Existing plane_state not found; failed to detach it!"), std::string::npos) << board;
  EXPECT_NE(board.find(" not found!\n"), std::string::npos) << board;
  EXPECT_NE(board.find("Head pipe not found for stream_state"), std::string::npos) << board;
}

TEST_F(DcCoreState, RemovingPlanesReleasesLowerPipesAndKeepsTheHead) {
  machine.run_program([&] {
    dc_stream_state* stream = make_stream();
    dc_plane_state* planes[3] = {make_plane(1920, 1080), make_plane(640, 480), make_plane(64, 64)};
    dc_state* state = state_with(stream, {planes[0]});
    resource_context& res = state->res_ctx;
    ASSERT_TRUE(dc_add_plane_to_context(&dc, stream, planes[1], state));  // pipe 5
    ASSERT_TRUE(dc_add_plane_to_context(&dc, stream, planes[2], state));  // pipe 4
    // Each new layer joins at the bottom of the chain, and the rig's pool slot hands out pipes
    // from the highest index down.
    ASSERT_EQ(chain(state, 0), "0>5>4");

    // The middle layer: its pipe is released, the chain closes over it.
    ASSERT_TRUE(dc_remove_plane_from_context(&dc, stream, planes[1], state));
    EXPECT_EQ(chain(state, 0), "0>4");
    EXPECT_EQ(res.pipe_ctx[4].top_pipe, &res.pipe_ctx[0]);
    EXPECT_EQ(res.pipe_ctx[5].stream, nullptr);
    EXPECT_EQ(res.pipe_ctx[5].stream_res.tg, nullptr);
    const dc_stream_status* status = dc_stream_get_status_from_state(state, stream);
    EXPECT_EQ(status->plane_count, 2);
    EXPECT_EQ(status->plane_states[0], planes[0]);
    EXPECT_EQ(status->plane_states[1], planes[2]);
    EXPECT_EQ(status->plane_states[2], nullptr);
    EXPECT_EQ(refs(planes[1]->refcount), 1);

    // Everything: the head pipe keeps its stream and loses only its plane.
    ASSERT_TRUE(dc_rem_all_planes_for_stream(&dc, stream, state));
    EXPECT_EQ(status->plane_count, 0);
    // The head carries the stream's timing generator and must survive. Were it released like the
    // lower pipes, the stream would stay listed without a pipe and the next plane could not be
    // added.
    EXPECT_EQ(res.pipe_ctx[0].stream, stream);
    EXPECT_EQ(res.pipe_ctx[0].plane_state, nullptr);
    EXPECT_NE(res.pipe_ctx[0].stream_res.tg, nullptr);
    EXPECT_EQ(res.pipe_ctx[0].bottom_pipe, nullptr);
    EXPECT_EQ(res.pipe_ctx[4].stream, nullptr);
    for (dc_plane_state* p : planes) EXPECT_EQ(refs(p->refcount), 1);

    // All at once again, in order.
    ASSERT_TRUE(dc_add_all_planes_for_stream(&dc, stream, planes, 1, state));
    EXPECT_EQ(res.pipe_ctx[0].plane_state, planes[0]);

    dc_release_state(state);
    dc_stream_release(stream);
    for (dc_plane_state* p : planes) dc_plane_state_release(p);
  });
}

TEST_F(DcCoreState, SecondPlaneOnAnOdmStreamLinksTheOdmNeighbours) {
  machine.run_program([&] {
    dc_stream_state* stream = make_stream();
    dc_plane_state* bottom = make_plane(1920, 1080);
    dc_plane_state* top = make_plane(256, 256);
    dc_state* state = state_with(stream, {});
    resource_context& res = state->res_ctx;
    // Head pipe 0 and its ODM pipe 1; spare pipes 2 and 3 for the layer
    // come from the pool slot, one per ODM pipe.
    res.pipe_ctx[1].pipe_idx = 1;
    res.pipe_ctx[1].stream = stream;
    res.pipe_ctx[0].next_odm_pipe = &res.pipe_ctx[1];
    res.pipe_ctx[1].prev_odm_pipe = &res.pipe_ctx[0];
    ASSERT_TRUE(dc_add_plane_to_context(&dc, stream, bottom, state));
    EXPECT_EQ(res.pipe_ctx[0].plane_state, bottom);
    EXPECT_EQ(res.pipe_ctx[1].plane_state, bottom);

    // Static, since the slot is a plain function pointer and its lambda cannot capture. It is set
    // on each run so that the spares start at pipe 2 again.
    static int next_spare;
    next_spare = 2;
    pool_funcs.acquire_idle_pipe_for_layer = [](dc_state* s, const resource_pool*, dc_stream_state* st) {
      pipe_ctx* p = &s->res_ctx.pipe_ctx[next_spare];
      p->pipe_idx = static_cast<u8>(next_spare++);
      p->stream = st;
      return p;
    };
    // The layer takes one pipe below each ODM pipe and joins the two sideways: 2 under 0, 3 under
    // 1, and 2 linked to 3.
    ASSERT_TRUE(dc_add_plane_to_context(&dc, stream, top, state));
    EXPECT_EQ(chain(state, 0), "0>2");
    EXPECT_EQ(chain(state, 1), "1>3");
    EXPECT_EQ(res.pipe_ctx[2].next_odm_pipe, &res.pipe_ctx[3]);
    EXPECT_EQ(res.pipe_ctx[3].prev_odm_pipe, &res.pipe_ctx[2]);
    // Two pipes show the plane, but the status lists it once, so it gains one reference and not
    // two.
    EXPECT_EQ(refs(top->refcount), 2);

    dc_release_state(state);
    dc_stream_release(stream);
    dc_plane_state_release(bottom);
    dc_plane_state_release(top);
  });
}

// Which differences between two streams call for a mode set.
struct UnchangedCase {
  const char* name;
  void (*change)(dc_stream_state* s);
  bool unchanged;
};

TEST_F(DcCoreState, StreamComparisonsNameTheChangesThatNeedAModeSet) {
  // The last two differences, cursor position and destination width, count as unchanged because
  // neither needs a mode set. Scaling has its own comparison, tested further down.
  const UnchangedCase cases[] = {
      {"identical copy", [](dc_stream_state*) {}, true},
      {"signal", [](dc_stream_state* s) { s->signal = SIGNAL_TYPE_DISPLAY_PORT; }, false},
      {"colour space", [](dc_stream_state* s) { s->output_color_space = COLOR_SPACE_YCBCR709; }, false},
      {"timing", [](dc_stream_state* s) { s->timing.v_front_porch = 3; }, false},
      {"dpms off", [](dc_stream_state* s) { s->dpms_off = true; }, false},
      {"ignore msa", [](dc_stream_state* s) { s->ignore_msa_timing_param = true; }, false},
      {"audio", [](dc_stream_state* s) { s->audio_info.audio_latency = 5; }, false},
      {"cursor only", [](dc_stream_state* s) { s->cursor_position.x = 9; }, true},
      {"scaling only", [](dc_stream_state* s) { s->dst.width = 1280; }, true},
  };
  machine.run_program([&] {
    dc_stream_state* stream = make_stream();
    for (const UnchangedCase& c : cases) {
      // A fresh copy for each case keeps the changes from adding up.
      dc_stream_state* copy = dc_copy_stream(stream);
      c.change(copy);
      EXPECT_EQ(dc_is_stream_unchanged(stream, copy), c.unchanged) << c.name;
      dc_stream_release(copy);
    }
    // A stream compared with itself is unchanged; a null on either side counts as changed.
    EXPECT_TRUE(dc_is_stream_unchanged(stream, stream));
    EXPECT_FALSE(dc_is_stream_unchanged(stream, nullptr));
    EXPECT_FALSE(dc_is_stream_unchanged(nullptr, stream));

    dc_stream_state* copy = dc_copy_stream(stream);
    EXPECT_TRUE(dc_is_stream_scaling_unchanged(stream, copy));
    copy->src.x = 1;
    EXPECT_FALSE(dc_is_stream_scaling_unchanged(stream, copy));
    // Put back so that the destination's height is the only difference left.
    copy->src.x = 0;
    copy->dst.height = 720;
    EXPECT_FALSE(dc_is_stream_scaling_unchanged(stream, copy));
    EXPECT_TRUE(dc_is_stream_scaling_unchanged(stream, stream));
    EXPECT_FALSE(dc_is_stream_scaling_unchanged(stream, nullptr));
    dc_stream_release(copy);
    dc_stream_release(stream);
  });
}

TEST_F(DcCoreState, ClockSourceCountsNeverWrapBelowZero) {
  machine.run_program([&] {
    resource_context res{};
    clock_source* pll = pool.clock_sources[0];
    clock_source* dp = pool.dp_clock_source;
    resource_reference_clock_source(&res, &pool, pll);
    resource_reference_clock_source(&res, &pool, dp);
    EXPECT_EQ(resource_get_clock_source_reference(&res, &pool, pll), 1);
    EXPECT_EQ(resource_get_clock_source_reference(&res, &pool, dp), 1);
    // The second round starts from counts of 0 and has to leave them there. The pool holds
    // dp_clock_source apart from its clock_sources array, so both kinds are tried.
    for (int i = 0; i < 2; ++i) {
      resource_unreference_clock_source(&res, &pool, pll);
      resource_unreference_clock_source(&res, &pool, dp);
    }
    EXPECT_EQ(resource_get_clock_source_reference(&res, &pool, pll), 0);
    EXPECT_EQ(resource_get_clock_source_reference(&res, &pool, dp), 0);
    char foreign[8];
    // The -1 tells a clock source the pool does not hold from a known one without users, which
    // gives 0.
    EXPECT_EQ(resource_get_clock_source_reference(&res, &pool, reinterpret_cast<clock_source*>(foreign)), -1);
  });
}

TEST_F(DcCoreState, DscEncodingNeedsADscBlockInThePool) {
  EXPECT_FALSE(dc_resource_is_dsc_encoding_supported(&dc));
  // The count is read on each call, so raising it after the rig is set up changes the answer at
  // once.
  caps.num_dsc = 6;
  EXPECT_TRUE(dc_resource_is_dsc_encoding_supported(&dc));
}

}  // namespace dccore_state
