// Committing validated states: the unchanged-streams shortcut, the order of
// the sequencer steps for both front-end styles, the teardown of streams
// that go away, a failing back end, seamless boot, the stream mask, the
// bounded flip wait, the synchronisation groups, the minimal transition and
// the per-stream refresh-range and static-screen controls.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "tests/dc/dc_commit_rig.h"

namespace dc_commit_state_test {

using dccommit::ck;
using dccore::calls;
using dccore::knobs;
using namespace orv;

// Adds a counter over the call log to the commit rig. The tests create and release their objects
// inside run_program, and each one gives back the references it took.
class DcCommit : public dccommit::CommitRig {
 protected:
  // Compares whole entries, so "validate" doesn't count "validate_fast", and a per-pipe step needs
  // its suffix, as in "pending:0".
  static int count(const std::string& what) {
    int n = 0;
    for (const std::string& c : calls()) n += c == what;
    return n;
  }
};

// A commit whose streams match the current ones, in number and order, succeeds without a single
// sequencer call.
TEST_F(DcCommit, SameStreamsInSameOrderIsANoOp) {
  machine.run_program([&] {
    make_current(dc_create_state(&dc));
    dc_state* empty = dc_create_state(&dc);
    EXPECT_TRUE(dc_commit_state(&dc, empty));  // no streams over no streams
    EXPECT_EQ(names(), "");

    dc_stream_state* a = make_stream();
    dc_stream_state* b = make_stream();
    make_current(state_of({a, b}));
    dc_state* same = state_of({a, b});
    // Building the states may log entries of its own. Clearing here leaves only what the commit
    // adds.
    calls().clear();
    EXPECT_TRUE(dc_commit_state(&dc, same));
    EXPECT_EQ(names(), "");
    // Success doesn't mean that the state was installed. On the shortcut the current state stays,
    // and `same` remains just the caller's.
    EXPECT_NE(dc.current_state, same);

    // The same streams in another order are a change.
    dc_state* swapped = state_of({b, a});
    EXPECT_TRUE(dc_commit_state(&dc, swapped));
    EXPECT_EQ(dc.current_state, swapped);
    // Drops the test's own references. `swapped` lives on through the reference the dc took when
    // it was committed.
    for (dc_state* s : {empty, same, swapped}) dc_release_state(s);
    dc_stream_release(a);
    dc_stream_release(b);
  });
}

// Going from one stream to none is a real change, so it runs the full commit instead of the
// shortcut.
TEST_F(DcCommit, EmptyStateRaisesAndLowersClocksAndLeavesMaskZero) {
  machine.run_program([&] {
    dc_stream_state* a = make_stream();
    make_current(state_of({a}));
    // The old state gets a nonzero mask so that a mask carried over from it would show. The new
    // one has to be computed from the new state's streams, which gives zero.
    dc.current_state->stream_mask = 1;
    dc_state* empty = dc_create_state(&dc);
    ASSERT_TRUE(dc_commit_state(&dc, empty));
    EXPECT_EQ(count("prepare_bw"), 1);
    EXPECT_EQ(count("optimize_bw"), 1);
    EXPECT_EQ(empty->stream_mask, 0);
    EXPECT_EQ(dc.current_state, empty);
    EXPECT_EQ(refs(empty->refcount), 2);  // the caller's and the dc's
    dc_release_state(empty);
    dc_stream_release(a);
  });
}

// The whole order for one new stream with one plane, both front-end styles.
TEST_F(DcCommit, StepsRunInOrderForBothFrontEndStyles) {
  // `want` is the complete log, so an added, missing or moved step fails the test. The six
  // mpcc_wait entries are one for each pipe.
  struct Case {
    bool dce;
    bool mode_changed;
    const char* want;
  };
  const Case cases[] = {
      {false, true,
       "z10_restore accel prepare_bw mpcc_wait mpcc_wait mpcc_wait mpcc_wait mpcc_wait mpcc_wait apply_ctx_to_hw "
       "lock_all program_fe unlock_all post_unlock stereo:0 stereo:0 pending:0 optimize_bw"},
      // Per-stream programming: an unchanged mode is programmed before the
      // back ends, a changed one after them.
      {true, false,
       "z10_restore accel prepare_bw pipe_lock:0 apply_surface1 pipe_unlock:0 post_unlock mpcc_wait mpcc_wait "
       "mpcc_wait mpcc_wait mpcc_wait mpcc_wait apply_ctx_to_hw stereo:0 pending:0 optimize_bw"},
      {true, true,
       "z10_restore accel prepare_bw mpcc_wait mpcc_wait mpcc_wait mpcc_wait mpcc_wait mpcc_wait apply_ctx_to_hw "
       "pipe_lock:0 apply_surface1 pipe_unlock:0 post_unlock stereo:0 stereo:0 pending:0 optimize_bw"},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      if (c.dce) dce_style(); else dcn_style();
      // The rig leaves this slot empty, which is why the logs of other tests have no stereo
      // entries. A changed mode logs stereo twice here, an unchanged one once.
      dc.hwss.setup_stereo = dccommit::r_stereo;
      make_current(dc_create_state(&dc));
      dc_stream_state* s = make_stream();
      dc_plane_state* p = make_plane(1920, 1080);
      // Set before the commit because it decides the order in the per-stream style. The commit
      // clears it again, so the flag describes one commit only.
      s->mode_changed = c.mode_changed;
      dc_state* state = state_of({s}, {{s, p}});
      calls().clear();
      ASSERT_TRUE(dc_commit_state(&dc, state));
      EXPECT_EQ(names(), c.want) << c.dce << c.mode_changed;
      EXPECT_FALSE(s->mode_changed);
      // One bit per stream: a single stream gives 1, two streams give 3.
      EXPECT_EQ(state->stream_mask, 1);
      dc_release_state(state);
      dc_stream_release(s);
      dc_plane_state_release(p);
    });
  }
}

// The new state shares no stream with the current one, so the old plane must be off the screen
// before apply_ctx_to_hw touches the back ends.
TEST_F(DcCommit, RemovedStreamLosesItsPlanesBeforeTheBackEnds) {
  struct Case {
    bool dce;
    const char* teardown;
  };
  const Case cases[] = {
      {false, "lock_all program_fe unlock_all post_unlock"},
      {true, "pipe_lock:0 apply_surface0 pipe_unlock:0 post_unlock"},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      if (c.dce) dce_style(); else dcn_style();
      dc_stream_state* old_stream = make_stream();
      dc_plane_state* old_plane = make_plane(1920, 1080);
      // An enabled writeback on the departing stream has to be switched off by the teardown too,
      // which is checked below.
      old_stream->num_wb_info = 1;
      old_stream->writeback_info[0].wb_enabled = true;
      make_current(state_of({old_stream}, {{old_stream, old_plane}}));
      dc_state* old_current = dc.current_state;
      // Without this extra reference the old state could be freed when the dc replaces it, and its
      // counts couldn't be read after the commit.
      dc_retain_state(old_current);

      dc_stream_state* new_stream = make_stream();
      // The new stream has no plane. An "apply_surface0" or a front end without a plane in the log
      // therefore belongs to the teardown or to an equally empty new state.
      dc_state* state = state_of({new_stream});
      calls().clear();
      ASSERT_TRUE(dc_commit_state(&dc, state));
      const std::string all = names();
      const size_t teardown = all.find(c.teardown);
      ASSERT_NE(teardown, std::string::npos) << all;
      // Positions in the joined log stand for time: the teardown sequence must begin before the
      // first back-end entry.
      EXPECT_LT(teardown, all.find("apply_ctx_to_hw")) << all;
      if (!c.dce) EXPECT_EQ(ck().fe_planes.substr(0, 1), ".");  // the first program_fe saw no plane
      EXPECT_FALSE(old_stream->writeback_info[0].wb_enabled);
      // The old state was replaced by its copy, then by the new state.
      EXPECT_EQ(refs(old_current->refcount), 1);
      EXPECT_EQ(refs(old_plane->refcount), 2);  // ours and the old state's
      dc_release_state(old_current);
      dc_release_state(state);
      dc_stream_release(old_stream);
      dc_stream_release(new_stream);
      dc_plane_state_release(old_plane);
    });
  }
}

// The DCN sequencers power a removed plane down in the current state's own
// pipe record (its stream, plane and links cleared), as this post-unlock
// step does for every pipe whose plane the new state no longer shows.
void r_post_unlock_powers_down(dc* dc, dc_state* context) {
  dccommit::r_post_unlock(dc, context);
  if (!dc->current_state) return;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* cur = &dc->current_state->res_ctx.pipe_ctx[i];
    // Compares the same pipe index in both states. A pipe that still shows some plane in the new
    // state is left as it is, even if the plane differs.
    if (cur->plane_state && !context->res_ctx.pipe_ctx[i].plane_state) {
      cur->stream = nullptr;
      cur->plane_state = nullptr;
      // The links go together with the stream and plane, since a pipe without a stream must not
      // stay part of a chain.
      cur->top_pipe = cur->bottom_pipe = nullptr;
    }
  }
}

// The state committed last is still its committer's (the display manager
// validates the next change on a copy of it): a later commit that takes its
// streams away, whose teardown changes the current state's pipes, leaves
// that state with each stream on its pipe and its plane, with either
// front-end style; the Display Core ends on the new state.
TEST_F(DcCommit, TeardownLeavesTheStateItsCommitterHoldsAsItWas) {
  for (const bool dce : {false, true}) {
    SCOPED_TRACE(dce ? "apply_ctx_for_surface" : "program_front_end_for_ctx");
    machine.run_program([&] {
      if (dce) dce_style(); else dcn_style();
      dc.hwss.post_unlock_program_front_end = r_post_unlock_powers_down;
      make_current(dc_create_state(&dc));
      dc_stream_state* old_stream = make_stream();
      dc_plane_state* old_plane = make_plane(1920, 1080);
      // Built with a plane so that the later teardown has something to power down. Without one the
      // post-unlock fake would change nothing and the test would prove little.
      dc_state* held = state_of({old_stream}, {{old_stream, old_plane}});
      // The commit adds the dc's reference to the committer's, so `held` has two owners until the
      // next commit.
      ASSERT_TRUE(dc_commit_state(&dc, held));   // the committer keeps its reference
      ASSERT_EQ(dc.current_state, held);

      dc_state* none = dc_create_state(&dc);
      // Removes every stream. The teardown changes the pipes of the current state, so it has to
      // work on a copy that has taken the place of `held`.
      ASSERT_TRUE(dc_commit_state(&dc, none));
      EXPECT_EQ(dc.current_state, none);
      // An assertion rather than an expectation, because the lines below look up the stream's pipe
      // and then dereference it.
      ASSERT_EQ(held->stream_count, 1);
      const pipe_ctx* head = resource_get_head_pipe_for_stream(&held->res_ctx, old_stream);
      ASSERT_NE(head, nullptr) << "the held state lists its stream on no pipe";
      EXPECT_EQ(head->plane_state, old_plane);
      // The dc has given up its reference, and the count of one shows that the teardown neither
      // leaked one nor took the committer's.
      EXPECT_EQ(refs(held->refcount), 1);   // the committer's alone
      // Its copy, as the next validation makes it, can take the stream out.
      dc_state* next = dc_copy_state(held);
      EXPECT_EQ(dc_remove_stream_from_ctx(&dc, next, old_stream), DC_OK);
      dc_release_state(next);
      dc_release_state(none);
      dc_release_state(held);
      dc_stream_release(old_stream);
      dc_plane_state_release(old_plane);
    });
  }
}

// The teardown has already happened when the back end fails, so the dc can't go back to the old
// state. It stays on the copy without planes, and the new state isn't installed.
TEST_F(DcCommit, FailingBackEndLeavesTheTeardownInstalledAndTheStateWithTheCaller) {
  machine.run_program([&] {
    dc_stream_state* old_stream = make_stream();
    dc_plane_state* old_plane = make_plane(1920, 1080);
    make_current(state_of({old_stream}, {{old_stream, old_plane}}));
    // Kept as an address for comparison. No reference is taken, so it must not be dereferenced
    // after the commit.
    dc_state* before = dc.current_state;
    dc_stream_state* s = make_stream();
    dc_state* state = state_of({s});
    // Stays in force for both commits below: the first returns the status itself, the second turns
    // it into false.
    ck().apply_result = DC_FAIL_ATTACH_SURFACES;
    calls().clear();
    EXPECT_EQ(dc_commit_state_no_check(&dc, state), DC_FAIL_ATTACH_SURFACES);
    EXPECT_FALSE(dc_commit_state(&dc, state));
    EXPECT_NE(dc.current_state, state);
    EXPECT_NE(dc.current_state, before);
    // The installed copy still lists the old stream, as the teardown takes away its plane and not
    // the stream.
    EXPECT_EQ(dc.current_state->stream_count, 1);
    EXPECT_EQ(dc.current_state->stream_status[0].plane_count, 0);
    // A refused commit keeps no reference, so the caller can change the state, try again or
    // release it.
    EXPECT_EQ(refs(state->refcount), 1);
    // The clocks aren't lowered after a failure, because the commit returns before it gets to that
    // step.
    EXPECT_EQ(count("optimize_bw"), 0);
    dc_release_state(state);
    dc_stream_release(old_stream);
    dc_stream_release(s);
    dc_plane_state_release(old_plane);
  });
}

// A sequencer without the back-end slot is reported and refused rather than called through a null
// pointer.
TEST_F(DcCommit, SequencerWithoutBackEndRefusesTheCommit) {
  machine.run_program([&] {
    make_current(dc_create_state(&dc));
    dc.hwss.apply_ctx_to_hw = nullptr;
    dc_stream_state* s = make_stream();
    dc_state* state = state_of({s});
    // The board keeps the output of earlier runs. Remembering its length limits the search to what
    // this commit prints.
    const size_t before = machine.board().size();
    EXPECT_FALSE(dc_commit_state(&dc, state));
    EXPECT_NE(machine.board().substr(before).find("DC: the hardware has no apply_ctx_to_hw"), std::string::npos);
    EXPECT_NE(dc.current_state, state);
    dc_release_state(state);
    dc_stream_release(s);
  });
}

// The clocks are left alone only if every stream is taken over seamlessly. One ordinary stream
// among two is enough to bring back both clock steps.
TEST_F(DcCommit, SeamlessBootKeepsTheFirmwareClocks) {
  struct Case {
    int seamless;  // of two streams
    int clock_calls;
  };
  for (const Case c : {Case{2, 0}, Case{1, 1}, Case{0, 1}}) {
    machine.run_program([&] {
      make_current(dc_create_state(&dc));
      dc_stream_state* a = make_stream();
      dc_stream_state* b = make_stream();
      // The number is turned into flags in order: 1 marks just the first stream, 2 marks both, 0
      // marks neither.
      a->apply_seamless_boot_optimization = c.seamless >= 1;
      b->apply_seamless_boot_optimization = c.seamless >= 2;
      dc_state* state = state_of({a, b});
      calls().clear();
      ASSERT_TRUE(dc_commit_state(&dc, state));
      EXPECT_EQ(count("prepare_bw"), c.clock_calls) << c.seamless;
      EXPECT_EQ(count("optimize_bw"), c.clock_calls) << c.seamless;
      // Skipping the clock steps doesn't skip the bookkeeping: both streams have their bit, 1 + 2
      // = 3.
      EXPECT_EQ(state->stream_mask, 3);
      dc_release_state(state);
      dc_stream_release(a);
      dc_stream_release(b);
    });
  }
}

// When the BIOS table reports accelerated mode, the commit must leave out the
// enable_accelerated_mode step that the full-order test expects.
TEST_F(DcCommit, VideoBiosModeIsTakenOverOnlyWhenNotAccelerated) {
  machine.run_program([&] {
    static constexpr dc_vbios_funcs kBiosFuncs = {
        .is_accelerated_mode = [](dc_bios*) { return ck().accelerated; }};
    dc_bios bios{};
    bios.funcs = &kBiosFuncs;
    // Points the fixture's context at a local object, so it's set back to null below before that
    // object goes out of scope.
    ctx.dc_bios = &bios;
    make_current(dc_create_state(&dc));
    dc_stream_state* s = make_stream();
    ck().accelerated = true;
    dc_state* state = state_of({s});
    calls().clear();
    ASSERT_TRUE(dc_commit_state(&dc, state));
    EXPECT_EQ(count("accel"), 0);
    ctx.dc_bios = nullptr;
    dc_release_state(state);
    dc_stream_release(s);
  });
}

// An eDP panel the firmware lit is switched off when its pixel clock is not
// the one the new state asks for.
TEST_F(DcCommit, EdpLitAtAnotherClockIsDisabledBeforeTakeOver) {
  // Each case changes one condition against the first, which is the one that leads to switching
  // off. Clocks are in units of 100 Hz: 1485000 is 148.5 MHz and 1000 is 100 kHz.
  struct Case {
    bool link_active;
    bool dig_enabled;
    u32 clock;
    bool seamless;
    bool disabled;
    // Cases that leave this out get the front end that stream encoder 3 reports, and with it
    // timing generator 2.
    engine_id front_end = ENGINE_ID_DIGC;
    u32 tg = 2;  // the timing generator asked for its clock
  };
  const Case cases[] = {
      {true, true, 1000, false, true},
      {true, true, 1485000, false, false},  // already at the requested clock
      {false, true, 1000, false, false},
      {true, false, 1000, false, false},
      {true, true, 1000, true, false},      // taken over seamlessly
      // No stream encoder feeds that front end: timing generator 0.
      {true, true, 1000, false, true, ENGINE_ID_DIGD, 0},
  };
  // The layer slots take plain function pointers, so the lambdas can't capture. Statics are how
  // they reach the current case and report back.
  static const Case* cur = nullptr;
  static u32 asked_tg = 99;
  layers.link_enc_is_dig_enabled = [](link_encoder* enc) {
    EXPECT_NE(enc, nullptr);
    return cur->dig_enabled;
  };
  layers.link_enc_get_dig_frontend = [](link_encoder*) { return cur->front_end; };
  // Stream encoder 3 drives the panel's front end from timing generator 2;
  // the others would name generator 4.
  static const stream_encoder* digc_enc = nullptr;
  // Assigned apart from the declaration because a static's initializer runs only once, while the
  // pool belongs to the fixture of this particular run.
  digc_enc = pool.stream_enc[3];
  // Only encoder 3 matches the default front end. If the core picked another one, it would ask for
  // generator 4 and the check on asked_tg would fail.
  layers.stream_enc_id = [](const stream_encoder* se) { return se == digc_enc ? ENGINE_ID_DIGC : ENGINE_ID_DIGA; };
  layers.stream_enc_dig_source_otg = [](stream_encoder* se) { return se == digc_enc ? 2u : 4u; };
  // Returns the case's clock for whichever generator is asked and notes which one that was. The
  // value 99 set before each case means that nobody asked.
  layers.clock_source_get_pixel_clk_100hz = [](clock_source*, u32 tg, u32* clk) {
    asked_tg = tg;
    *clk = cur->clock;
    return true;
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      cur = &c;
      asked_tg = 99;
      make_current(dc_create_state(&dc));
      dc_sink* sink = make_sink(SIGNAL_TYPE_EDP);
      link.local_sink = sink;
      // The encoder only has to be non-null here. The fakes never look inside it, so any pool
      // object can serve as the pointer.
      link.link_enc = reinterpret_cast<link_encoder*>(stream_encs[5]);
      link.link_status.link_active = c.link_active;
      dc_stream_state* s = dc_create_stream_for_sink(sink);
      set_timing(s, 1920, 1080);
      s->apply_seamless_boot_optimization = c.seamless;
      // Starts as true so that the switch-off leaves a trace: the flag must end up false where the
      // panel was disabled and stay true elsewhere.
      s->dpms_off = true;
      dc_state* state = state_of({s});
      // Written after the state is built, because building it fills the pipe record. This is the
      // value compared with the clock the fake reports, so the case with 1485000 counts as a
      // match.
      state->res_ctx.pipe_ctx[0].stream_res.pix_clk_params.requested_pix_clk_100hz = 1485000;
      calls().clear();
      ASSERT_TRUE(dc_commit_state(&dc, state));
      EXPECT_EQ(count("link_disable:0"), c.disabled ? 1 : 0) << c.clock << c.link_active << c.dig_enabled;
      EXPECT_EQ(s->dpms_off, !c.disabled);
      // The clock is looked up whenever the encoder is enabled and the stream isn't seamless. That
      // includes the case with an inactive link, where the link still isn't disabled.
      if (c.dig_enabled && !c.seamless) EXPECT_EQ(asked_tg, c.tg);
      // The panel has to go dark before the sequencer takes over from the firmware, so the link
      // entry must come before "accel".
      if (c.disabled) EXPECT_LT(names().find("link_disable"), names().find("accel"));
      // The link belongs to the fixture and outlives this case, so its borrowed pointers are
      // cleared before the sink is released.
      link.local_sink = nullptr;
      link.link_enc = nullptr;
      dc_release_state(state);
      dc_stream_release(s);
      dc_sink_release(sink);
    });
  }  // A panel link without an encoder is left alone.
  machine.run_program([&] {
    // Takes the case that does lead to a switch-off when there is an encoder. link.link_enc is
    // still null from the cleanup of the loop above.
    cur = &cases[0];
    make_current(dc_create_state(&dc));
    dc_sink* sink = make_sink(SIGNAL_TYPE_EDP);
    link.local_sink = sink;
    link.link_status.link_active = true;
    dc_stream_state* s = dc_create_stream_for_sink(sink);
    set_timing(s, 1920, 1080);
    dc_state* state = state_of({s});
    calls().clear();
    ASSERT_TRUE(dc_commit_state(&dc, state));
    EXPECT_EQ(count("link_disable:0"), 0);
    link.local_sink = nullptr;
    dc_release_state(state);
    dc_stream_release(s);
    dc_sink_release(sink);
  });
}

// Without a lock of the whole state, the head pipes of the stream are
// locked when they show a plane in the state or in the current one.
TEST_F(DcCommit, HeadPipesAreLockedWhenTheyShowOrShowedAPlane) {
  struct Case {
    bool plane_now;
    bool plane_before;
    const char* want;
  };
  const Case cases[] = {
      {false, false, ""},
      {true, false, "pipe_lock:0"},
      {false, true, "pipe_lock:0"},
      {true, true, "pipe_lock:0"},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      dce_style();
      dc_stream_state* s = make_stream();
      dc_stream_state* other = make_stream();
      dc_plane_state* p = make_plane(1920, 1080);
      // The current state is built with or without the plane independently of the new one, which
      // gives the four combinations.
      make_current(c.plane_before ? state_of({s}, {{s, p}}) : state_of({s}));
      dc_state* state = c.plane_now ? state_of({s, other}, {{s, p}}) : state_of({s, other});
      // A bottom pipe of the stream is never locked on its own.
      pipe_ctx* bottom = &state->res_ctx.pipe_ctx[3];
      bottom->stream = s;
      bottom->pipe_idx = 3;
      bottom->top_pipe = &state->res_ctx.pipe_ctx[0];
      bottom->plane_state = p;
      calls().clear();
      apply_ctx_interdependent_lock(&dc, state, s, true);
      EXPECT_EQ(names(), c.want) << c.plane_now << c.plane_before;
      // The hand-made record took no references to the stream or plane. It's emptied so that
      // releasing the state doesn't treat them as its own.
      bottom->stream = nullptr;
      bottom->top_pipe = nullptr;
      bottom->plane_state = nullptr;
      dc_release_state(state);
      dc_stream_release(s);
      dc_stream_release(other);
      dc_plane_state_release(p);
    });
  }
}

// The wait for a flip is bounded. If the flip never completes, the commit prints one warning,
// carries on and still succeeds.
TEST_F(DcCommit, FlipThatNeverLandsWarnsOnceAndTheCommitGoesOn) {
  machine.run_program([&] {
    make_current(dc_create_state(&dc));
    dc_stream_state* s = make_stream();
    dc_plane_state* p = make_plane(1920, 1080);
    dc_state* state = state_of({s}, {{s, p}});
    // Makes pipe 0 report a pending flip on every poll, so the loop can only end at its limit.
    knobs().flip_pending_pipe = 0;
    calls().clear();
    const size_t before = machine.board().size();
    ASSERT_TRUE(dc_commit_state(&dc, state));
    // The exact number of polls before the wait gives up. Changing the bound in the commit path
    // means changing it here.
    EXPECT_EQ(count("pending:0"), 100000);
    // The clocks are still lowered after the timeout, so the steps after the wait aren't lost.
    EXPECT_EQ(count("optimize_bw"), 1);
    EXPECT_EQ(dctest::count_of(machine.board().substr(before), "is still pending"), 1);
    dc_release_state(state);
    dc_stream_release(s);
    dc_plane_state_release(p);
  });
}

// --- Synchronisation groups ---

class DcCommitSync : public DcCommit {
 protected:
  dc_stream_state* streams[3] = {};
  dc_state* state = nullptr;

  // Three streams on pipes 0-2; `timings` gives each one's width.
  void build(int w0, int w1, int w2) {
    // The height is the same for all three, so in these tests only the width makes two timings
    // differ.
    const int widths[3] = {w0, w1, w2};
    for (int i = 0; i < 3; ++i) {
      streams[i] = make_stream();
      set_timing(streams[i], widths[i], 1080);
    }
    state = state_of({streams[0], streams[1], streams[2]});
  }
  void release() {
    dc_release_state(state);
    for (dc_stream_state* s : streams) dc_stream_release(s);
  }
  // Writes one "id/size" per stream, with an "m" for the master. "0/2m 1/1m 0/2" means that
  // streams 0 and 2 share group 0 under stream 0, and stream 1 is alone in group 1.
  std::string groups() {
    std::string s;
    for (int i = 0; i < 3; ++i) {
      const timing_sync_info& t = state->stream_status[i].timing_sync_info;
      s += (i ? " " : "") + std::to_string(t.group_id) + "/" + std::to_string(t.group_size) + (t.master ? "m" : "");
    }
    return s;
  }
};

TEST_F(DcCommitSync, GroupsMastersAndSequencerCalls) {
  // `blanked` false means the pipe is already running. `groups` is what the state records and
  // `calls` is what the sequencer gets, and the two can differ in size.
  struct Case {
    int widths[3];
    bool blanked[3];
    const char* groups;
    const char* calls;
  };
  // With pipes 0 and 1 running, pipe 0 is master and pipe 1 drops out of the call, leaving [0,2],
  // while the recorded size stays 3. With all three running only the master remains, and a list of
  // one makes no call.
  const Case cases[] = {
      {{1920, 1920, 1920}, {true, true, true}, "0/3m 0/3 0/3", "timing_sync0[0,1,2]"},
      // The first running pipe becomes the master.
      {{1920, 1920, 1920}, {true, false, true}, "0/3 0/3m 0/3", "timing_sync0[1,0,2]"},
      // Pipes that already run beside the master are in sync with it.
      {{1920, 1920, 1920}, {false, false, true}, "0/3m 0/3 0/3", "timing_sync0[0,2]"},
      {{1920, 1920, 1920}, {false, false, false}, "0/3m 0/3 0/3", ""},
      // Different timings: one group each, numbered in pipe order.
      {{1920, 1280, 1920}, {true, true, true}, "0/2m 1/1m 0/2", "timing_sync0[0,2]"},
      {{1920, 1280, 800}, {true, true, true}, "0/1m 1/1m 2/1m", ""},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      build(c.widths[0], c.widths[1], c.widths[2]);
      // Pipes 0 to 2 use the timing generators of the same number, so the case's index is also the
      // knob's index.
      for (int i = 0; i < 3; ++i) ck().blanked[i] = c.blanked[i];
      calls().clear();
      dc_trigger_sync(&dc, state);
      EXPECT_EQ(groups(), c.groups) << c.groups;
      EXPECT_EQ(names(), c.calls) << c.groups;
      release();
    });
  }
}

TEST_F(DcCommitSync, OneStreamOrDisabledSyncTouchesNothing) {
  machine.run_program([&] {
    build(1920, 1920, 1920);
    calls().clear();
    // A value the grouping wouldn't assign, as group ids count up from zero. If it survives, the
    // function returned before writing anything.
    for (int i = 0; i < 3; ++i) state->stream_status[i].timing_sync_info.group_id = -1;
    dc.debug.disable_timing_sync = true;
    dc_trigger_sync(&dc, state);
    dc.debug.disable_timing_sync = false;
    EXPECT_EQ(groups(), "-1/0 -1/0 -1/0");
    EXPECT_EQ(names(), "");
    dc_stream_state* one = make_stream();
    // A single stream has nothing to be in step with, so even its group record stays unwritten.
    dc_state* single = state_of({one});
    single->stream_status[0].timing_sync_info.group_id = -1;
    dc_trigger_sync(&dc, single);
    EXPECT_EQ(single->stream_status[0].timing_sync_info.group_id, -1);
    dc_release_state(single);
    dc_stream_release(one);
    release();
  });
}

// Alignment needs both the sequencer slot and the generators' align_vblanks. If either is missing,
// the streams are grouped by identical timing instead.
TEST_F(DcCommitSync, CloseFrameTimesAlignVblanksWhenTheGenerationCan) {
  struct Case {
    bool sequencer_can;
    bool generators_can;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    const bool can_align = c.sequencer_can && c.generators_can;
    machine.run_program([&] {
      // The configuration opens the alignment path and bounds how far frame times may differ. It
      // applies to all three cases, so only the two function slots decide the outcome.
      dc.config.vblank_alignment_dto_params = 1;
      dc.config.vblank_alignment_max_frame_time_diff = 50;
      dc.hwss.enable_vblanks_synchronization = c.sequencer_can ? dccommit::r_vblank_sync : nullptr;
      for (u32 i = 0; i < kPipes; ++i) tgs[i].funcs = c.generators_can ? &dccommit::kTgAlignFuncs : &dccommit::kTgFuncs;
      for (int i = 0; i < 3; ++i) {
        streams[i] = make_stream(SIGNAL_TYPE_DISPLAY_PORT);
        set_timing(streams[i], 1920, 1080);
        streams[i]->timing.vblank_synchronizable = 1;
      }
      // One unit is 100 Hz, enough to keep stream 1 out of the group of identical timings but
      // within the allowed frame-time difference. Hence [0,1,2] when aligning and [0,2] otherwise.
      streams[1]->timing.pix_clk_100hz += 1;  // a hair off: not the same timing
      state = state_of({streams[0], streams[1], streams[2]});
      calls().clear();
      dc_trigger_sync(&dc, state);
      EXPECT_EQ(names(), can_align ? "vblank_sync0[0,1,2]" : "timing_sync0[0,2]");
      release();
    });
  }
}

// The smallest group that can be synchronised. Once both pipes run, only the master is left in the
// list and no call is made.
TEST_F(DcCommitSync, TwoStreamsWithIdenticalTimingsFormOneGroup) {
  struct Case {
    bool blanked[2];
    const char* groups;
    const char* calls;
  };
  const Case cases[] = {
      {{true, true}, "0/2m 0/2", "timing_sync0[0,1]"},
      {{true, false}, "0/2 0/2m", "timing_sync0[1,0]"},
      // Both already running: nothing to synchronise.
      {{false, false}, "0/2m 0/2", ""},
  };
  for (const Case& c : cases) {
    machine.run_program([&] {
      dc_stream_state* a = make_stream();
      dc_stream_state* b = make_stream();
      dc_state* two = state_of({a, b});
      for (int i = 0; i < 2; ++i) ck().blanked[i] = c.blanked[i];
      calls().clear();
      dc_trigger_sync(&dc, two);
      // Put together here because groups() reads three streams from the fixture's state, and this
      // state has two.
      std::string g;
      for (int i = 0; i < 2; ++i) {
        const timing_sync_info& t = two->stream_status[i].timing_sync_info;
        g += (i ? " " : "") + std::to_string(t.group_id) + "/" + std::to_string(t.group_size) + (t.master ? "m" : "");
      }
      EXPECT_EQ(g, c.groups);
      EXPECT_EQ(names(), c.calls);
      dc_release_state(two);
      dc_stream_release(a);
      dc_stream_release(b);
    });
  }
}

// The widths differ so that no timing group gets in the way. Stream 1 is its own event source and
// stream 2 has the reset disabled, so pipe 0 is the only one collected.
TEST_F(DcCommitSync, TriggeredResetsCollectStreamsThatAreNotTheirOwnSource) {
  machine.run_program([&] {
    build(1920, 1280, 800);
    for (dc_stream_state* s : streams) {
      s->triggered_crtc_reset.enabled = true;
      s->triggered_crtc_reset.event_source = streams[1];
    }
    streams[2]->triggered_crtc_reset.enabled = false;
    calls().clear();
    dc_trigger_sync(&dc, state);
    EXPECT_EQ(names(), "crtc_reset[0]");
    release();
  });
}

// A commit synchronises twice: before the front ends are programmed and again at the end. The
// third stream has another timing, so the group is [0,1] both times.
TEST_F(DcCommitSync, CommitSynchronisesBeforeTheFrontEndsAndAfterTheFlips) {
  machine.run_program([&] {
    make_current(dc_create_state(&dc));
    build(1920, 1920, 1280);
    calls().clear();
    ASSERT_TRUE(dc_commit_state(&dc, state));
    const std::string all = names();
    EXPECT_EQ(count("timing_sync0[0,1]"), 2) << all;
    EXPECT_LT(all.find("timing_sync0"), all.find("program_fe"));
    // Looks for the last occurrence, because the first one lies before the front ends. The second
    // pass comes after the flips have been waited for and the clocks lowered.
    EXPECT_GT(all.rfind("timing_sync0"), all.find("optimize_bw"));
    release();
  });
}

// --- Minimal transition ---

TEST_F(DcCommit, MinimalTransitionCommitsWithoutSplitAndMarksPlanesForFullUpdate) {
  machine.run_program([&] {
    make_current(dc_create_state(&dc));
    dc_stream_state* s = make_stream();
    dc_plane_state* p = make_plane(1920, 1080);
    p->flip_immediate = true;
    dc_state* base = state_of({s}, {{s, p}});
    // Differs both from the default and from the policy used during the transition, so a restore
    // to a fixed value would be noticed.
    dc.debug.pipe_split_policy = MPC_SPLIT_AVOID_MULT_DISP;
    calls().clear();
    ASSERT_TRUE(commit_minimal_transition_state(&dc, base));
    EXPECT_EQ(ck().policy_at_validate, MPC_SPLIT_AVOID);
    EXPECT_EQ(dc.debug.pipe_split_policy, MPC_SPLIT_AVOID_MULT_DISP);
    EXPECT_EQ(count("validate"), 1);
    EXPECT_EQ(count("apply_ctx_to_hw"), 1);
    EXPECT_FALSE(p->flip_immediate);
    // Every update flag is set, so the next update of this plane reprograms all of it rather than
    // just what changed.
    EXPECT_EQ(p->update_flags.raw, 0xFFFFFFFFu);
    EXPECT_NE(dc.current_state, base);
    EXPECT_EQ(refs(dc.current_state->refcount), 1);  // only the dc holds the transition
    // The transition gives back whatever it took from `base`, leaving the caller's reference
    // alone.
    EXPECT_EQ(refs(base->refcount), 1);
    dc_release_state(base);
    dc_stream_release(s);
    dc_plane_state_release(p);
  });
}

// A pool without the validation slot counts as accepting the state, so the transition goes
// straight on to the commit.
TEST_F(DcCommit, MinimalTransitionOnAPoolWithoutBandwidthCheckCommits) {
  machine.run_program([&] {
    make_current(dc_create_state(&dc));
    pool_funcs.validate_bandwidth = nullptr;
    dc_stream_state* s = make_stream();
    dc_state* base = state_of({s});
    calls().clear();
    EXPECT_TRUE(commit_minimal_transition_state(&dc, base));
    EXPECT_EQ(count("apply_ctx_to_hw"), 1);
    dc_release_state(base);
    dc_stream_release(s);
  });
}

// The first round fails in the validation, the second in the back end. Either way the function
// returns false, prints a message and puts the split policy back.
TEST_F(DcCommit, MinimalTransitionFailsOnValidationOrBackEnd) {
  for (const bool validate_ok : {false, true}) {
    machine.run_program([&] {
      make_current(dc_create_state(&dc));
      dc_state* before = dc.current_state;
      dc_stream_state* s = make_stream();
      dc_plane_state* p = make_plane(1920, 1080);
      p->flip_immediate = true;
      dc_state* base = state_of({s}, {{s, p}});
      ck().validate_ok = validate_ok;
      ck().apply_result = validate_ok ? DC_ERROR_UNEXPECTED : DC_OK;
      calls().clear();
      const size_t at = machine.board().size();
      EXPECT_FALSE(commit_minimal_transition_state(&dc, base));
      EXPECT_NE(machine.board().substr(at).find("commit_minimal_transition_state():"), std::string::npos);
      EXPECT_EQ(dc.debug.pipe_split_policy, MPC_SPLIT_DYNAMIC);
      // Immediate flip is switched off only once the validation has passed. So it's still true
      // after a refused validation and already false after a back-end failure.
      EXPECT_EQ(p->flip_immediate, !validate_ok);
      // The full-update marks are the last step and need a successful commit, so neither failure
      // sets them.
      EXPECT_EQ(p->update_flags.raw, 0u);
      EXPECT_EQ(count("apply_ctx_to_hw"), validate_ok ? 1 : 0);
      // Checked for the refused validation alone. After a back-end failure the commit has already
      // begun its teardown, and the current state may be a copy.
      if (!validate_ok) EXPECT_EQ(dc.current_state, before);
      dc_release_state(base);
      dc_stream_release(s);
      dc_plane_state_release(p);
    });
  }
}

// --- Refresh range and static screen ---

TEST_F(DcCommit, RefreshRangeIsStoredAndProgrammedPerPipeWithATimingGenerator) {
  machine.run_program([&] {
    dc_stream_state* a = make_stream();
    dc_stream_state* b = make_stream();
    dc_stream_state* other = make_stream();
    make_current(state_of({a, b}));
    // A second pipe of stream a, and one without a timing generator.
    dc.current_state->res_ctx.pipe_ctx[3].stream = a;
    dc.current_state->res_ctx.pipe_ctx[3].pipe_idx = 3;
    dc.current_state->res_ctx.pipe_ctx[3].stream_res.tg = &tgs[3];
    dc.current_state->res_ctx.pipe_ctx[4].stream = a;
    const dc_crtc_timing_adjust adjust = {.v_total_min = 1125, .v_total_max = 2250, .v_total_mid = 0,
                                          .v_total_mid_frame_num = 0};
    calls().clear();
    EXPECT_TRUE(dc_stream_adjust_vmin_vmax(&dc, a, &adjust));
    // One sequencer call per pipe, each with a list of one, rather than a single call with both
    // pipes.
    EXPECT_EQ(names(), "drr2250[0] drr2250[3]");
    EXPECT_EQ(a->adjust.v_total_max, 2250u);
    calls().clear();
    // This stream isn't in the current state, so no pipe is programmed and the answer is false.
    EXPECT_FALSE(dc_stream_adjust_vmin_vmax(&dc, other, &adjust));
    EXPECT_EQ(names(), "");
    EXPECT_EQ(other->adjust.v_total_min, 1125u);  // stored all the same
    // No range, or no way to program one.
    EXPECT_FALSE(dc_stream_adjust_vmin_vmax(&dc, a, nullptr));
    dc.hwss.set_drr = nullptr;
    const dc_crtc_timing_adjust wider = {.v_total_min = 1125, .v_total_max = 4500, .v_total_mid = 0,
                                         .v_total_mid_frame_num = 0};
    // The range is stored before the slot is checked, so false here means "not programmed" and not
    // "not remembered".
    EXPECT_FALSE(dc_stream_adjust_vmin_vmax(&dc, a, &wider));
    EXPECT_EQ(a->adjust.v_total_max, 4500u);
    EXPECT_EQ(names(), "");
    for (dc_stream_state* s : {a, b, other}) dc_stream_release(s);
  });
}

TEST_F(DcCommit, StaticScreenListsPipesPerStreamInOrderAndAtMostSix) {
  machine.run_program([&] {
    dc_stream_state* a = make_stream();
    dc_stream_state* b = make_stream();
    make_current(state_of({a, b}));
    pipe_ctx* pipes = dc.current_state->res_ctx.pipe_ctx;
    // Adds pipes 2 to 5 to the one that stream a already has, pipe 0. Stream b keeps pipe 1, so
    // together they fill all six.
    for (int i : {2, 3, 4, 5}) {
      pipes[i].stream = a;
      pipes[i].pipe_idx = static_cast<u8>(i);
    }
    const dc_static_screen_params params = {.triggers = {}, .num_frames = 2};
    dc_stream_state* order[] = {b, a};
    calls().clear();
    dc_stream_set_static_screen_params(&dc, order, 2, &params);
    // The order of the streams passed in comes first, then the pipe index within each: b gives 1,
    // a gives 0,2,3,4,5. All of them go out in one call.
    EXPECT_EQ(names(), "static2[1,0,2,3,4,5]");
    // The same stream twice would list its five pipes twice: the list ends
    // at the table's size.
    dc_stream_state* twice[] = {a, a};
    calls().clear();
    dc_stream_set_static_screen_params(&dc, twice, 2, &params);
    // Five pipes twice would be ten entries. The list stops at six, so it holds the first five and
    // then pipe 0 again, and nothing is written beyond the table.
    EXPECT_EQ(names(), "static2[0,2,3,4,5,0]");
    // A sequencer without the control is left alone.
    dc.hwss.set_static_screen_control = nullptr;
    calls().clear();
    dc_stream_set_static_screen_params(&dc, order, 2, &params);
    EXPECT_EQ(names(), "");
    for (dc_stream_state* s : {a, b}) dc_stream_release(s);
  });
}

}  // namespace dc_commit_state_test
