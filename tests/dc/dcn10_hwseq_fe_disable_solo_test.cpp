// The DCN 1.0 sequencer's front-end housekeeping: pipe locks and pending
// waits, taking a plane off the real pipe combiner's tree and powering its
// pipe down, the idle HUBP 0 work-around, the post-unlock clean-up, and the
// clock and watermark changes around an update.
#include <gtest/gtest.h>

#include "tests/dc/dcn10_hwseq_fe_rig.h"

namespace dcn10hws_fe_disable {

using namespace orv;
using dcn10hws::n;

// Fixture on top of the sequencer rig. The tests drive the dcn10 functions directly and compare
// the calls left in the shared log, usually as an exact ordered list, so whatever a setup step
// logs has to be cleared before the step under test.
class Dcn10HwseqFeDisable : public dcn10hws::Dcn10HwseqRig {
 protected:
  // A plane shown on pipe i of the current state, connected to its OPP's tree.
  pipe_ctx* shown(int i) {
    // Placing the pipe fills only the state; the insert_plane call also links an MPCC into the
    // OPP's tree, which gives a later disconnect something to remove. The same i serves as pipe,
    // stream, plane, OPP and MPCC number. The final clear drops everything logged so far, not just
    // the setup.
    pipe_ctx* p = place(cur.get(), i, i, i);
    hp[i].base.power_gated = false;
    hp[i].base.opp_id = i;
    mpcc_blnd_cfg cfg = {};
    run([&] { mpc_obj.base.funcs->insert_plane(&mpc_obj.base, &opp[i].mpc_tree_params, &cfg, nullptr, nullptr, i, i); });
    log.clear();
    return p;
  }
  // Values written to the IP request register, in write order, so {1, 0} means it was raised once
  // and then dropped once.
  std::vector<u32> ip_request_writes() const { return writes_to(dcn10hws::kIpRequestReg); }
};

TEST_F(Dcn10HwseqFeDisable, lock_goes_to_head_pipes_only_with_checks_around_it) {
  pipe_ctx* top = place(next.get(), 0, 0, 0);
  pipe_ctx* bottom = place(next.get(), 1, 0, 1);
  stack(top, bottom);
  d->debug.sanity_checks = true;
  run([&] {
    // Of the four calls only the two on the top pipe act, each giving verify, the lock call,
    // verify. The bottom pipe and the null pipe leave no entry, not even a check.
    dcn10_pipe_control_lock(d, top, true);
    dcn10_pipe_control_lock(d, bottom, true);
    dcn10_pipe_control_lock(d, nullptr, true);
    dcn10_pipe_control_lock(d, top, false);
  });
  EXPECT_EQ(log, (std::vector<std::string>{"verify", "tg0.lock", "verify", "verify", "tg0.unlock", "verify"}));
}

TEST_F(Dcn10HwseqFeDisable, lock_all_and_pending_wait_pick_running_head_pipes_with_planes) {
  pipe_ctx* top = place(next.get(), 0, 0, 0);
  stack(top, place(next.get(), 1, 0, 1));  // below pipe 0: skipped
  place(next.get(), 2, 2);                 // no plane: skipped
  place(next.get(), 3, 3, 3);
  tg[3].enabled = false;                   // OTG off: skipped
  run([&] { dcn10_lock_all_pipes(d, next.get(), true); });
  EXPECT_EQ(log, std::vector<std::string>{"tg0.lock"});
  log.clear();
  tg[3].enabled = true;
  run([&] { dcn10_wait_for_pending_cleared(d, next.get()); });
  // Each pipe goes through state 0 and then state 1 before the next pipe starts. Pipe 3 joins now
  // that its OTG runs, while pipes 1 and 2 are still passed over.
  EXPECT_EQ(log, (std::vector<std::string>{"tg0.wait(0)", "tg0.wait(1)", "tg3.wait(0)", "tg3.wait(1)"}));
}

TEST_F(Dcn10HwseqFeDisable, disconnect_takes_the_mpcc_off_and_marks_it_pending) {
  pipe_ctx* p = shown(1);
  run([&] { dcn10_plane_atomic_disconnect(d, p); });
  EXPECT_EQ(log, (std::vector<std::string>{"mpc.remove(1)", "hubp1.quiesce"}));
  EXPECT_EQ(tree_of(1), "");
  EXPECT_TRUE(opp[1].mpcc_disconnect_pending[1]);
  EXPECT_TRUE(d->optimized_required);
  // A second disconnect finds nothing left to do.
  log.clear();
  // Lowered by hand because the first disconnect raised it; otherwise the last check could not
  // tell whether the second call raised it again.
  d->optimized_required = false;
  run([&] { dcn10_plane_atomic_disconnect(d, p); });
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(d->optimized_required);
}

TEST_F(Dcn10HwseqFeDisable, mpcc_wait_asserts_idle_only_on_a_running_otg_and_blanks_the_hubp) {
  for (bool running : {true, false}) {
    log.clear();
    pipe_ctx* p = shown(2);
    // The pending flags are indexed by MPCC, not by OPP or pipe. Waiting on pipe 2 therefore walks
    // the flags of OPP 2 and touches HUBPs 1 and 3, never HUBP 2.
    opp[2].mpcc_disconnect_pending[1] = true;
    opp[2].mpcc_disconnect_pending[3] = true;
    tg[2].enabled = running;
    run([&] { dcn10_wait_for_mpcc_disconnect(d, pool.get(), p); });
    std::vector<std::string> want;
    // With the OTG stopped the idle check is left out, but the HUBP is still blanked and the flag
    // still cleared.
    if (running) want.push_back("mpc.assert_idle(1)");
    want.push_back("hubp1.set_blank(1)");
    if (running) want.push_back("mpc.assert_idle(3)");
    want.push_back("hubp3.set_blank(1)");
    EXPECT_EQ(log, want);
    EXPECT_FALSE(opp[2].mpcc_disconnect_pending[1]);
    EXPECT_FALSE(opp[2].mpcc_disconnect_pending[3]);
  }
}

TEST_F(Dcn10HwseqFeDisable, pending_mpcc_without_a_hubp_warns_and_stays_pending) {
  pipe_ctx* p = shown(0);
  opp[0].mpcc_disconnect_pending[5] = true;  // the pool has four pipes
  // Remembers where the board text ends, so the search below sees only what this call printed.
  const size_t before = machine.board().size();
  run([&] { dcn10_wait_for_mpcc_disconnect(d, pool.get(), p); });
  EXPECT_NE(machine.board().substr(before).find("WARNING"), std::string::npos);
  EXPECT_TRUE(opp[0].mpcc_disconnect_pending[5]);
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn10HwseqFeDisable, disable_plane_powers_the_pipe_down_and_forgets_it) {
  // dcn10_disable_plane reaches the atomic disable through this hook, so the real function is
  // installed to run the whole power-down path.
  hws.funcs.plane_atomic_disable = dcn10_plane_atomic_disable;
  pipe_ctx* p = shown(1);
  shown(0);  // another pipe stays on
  // The disconnect has to come first: it empties the tree of OPP 1, without which the OPP clock
  // would stay on, and it raises optimized_required, which the power-down is then seen to lower.
  run([&] { dcn10_plane_atomic_disconnect(d, p); });
  log.clear();
  const size_t before = machine.board().size();
  run([&] { dcn10_disable_plane(d, p); });
  const std::vector<std::string> want = {"hubp1.set_blank(1)", "hubp1.clk(0)", "dpp1.dppclk(0,0)",
                                         "opp1.pipe_clock(0)", "dpp_pg(1,0)",  "hubp_pg(1,0)",
                                         "dpp1.reset"};
  std::vector<std::string> got;
  // The idle assertion depends on whether the OTG runs, so it is filtered out and only the order
  // of the power-down steps is compared.
  for (const auto& s : log)
    if (s.find("assert_idle") == std::string::npos) got.push_back(s);
  EXPECT_EQ(got, want);
  EXPECT_EQ(ip_request_writes(), (std::vector<u32>{1, 0}));
  const std::string board = machine.board().substr(before);
  EXPECT_LT(board.find("Power gated front end 1\n"), board.find("Power down front end 1\n"));
  EXPECT_TRUE(hp[1].base.power_gated);
  EXPECT_FALSE(d->optimized_required);
  // The pipe context is wiped once the hardware is down, so a caller that still needs the stream,
  // plane or HUBP must take them before disabling.
  EXPECT_EQ(p->stream, nullptr);
  EXPECT_EQ(p->plane_state, nullptr);
  EXPECT_EQ(p->plane_res.hubp, nullptr);
  EXPECT_EQ(p->stream_res.tg, nullptr);
  EXPECT_FALSE(hws.wa_state.wa_idle_hubp0_power_on_applied);  // pipe 0 still powered
}

TEST_F(Dcn10HwseqFeDisable, a_gated_hubp_is_left_alone) {
  pipe_ctx* p = place(cur.get(), 2, 2, 2);
  // The gated flag alone ends the call early: no hardware call, no message, and the context keeps
  // its stream.
  hp[2].base.power_gated = true;
  const size_t before = machine.board().size();
  run([&] { dcn10_disable_plane(d, p); });
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(machine.board().substr(before).find("Power down"), std::string::npos);
  EXPECT_NE(p->stream, nullptr);
}

TEST_F(Dcn10HwseqFeDisable, opp_clock_stays_on_while_its_tree_has_mpccs_or_the_hubp_has_no_opp) {
  hws.funcs.plane_atomic_disable = dcn10_plane_atomic_disable;
  // The clock goes off only in the first case, where the tree is empty and the HUBP names OPP 1.
  // In the second, MPCC 1 is still in the tree; in the third, the tree is empty but the HUBP has
  // no valid OPP.
  struct Case {
    bool keep_tree;
    int opp_id;
    bool clock_off;
  } cases[] = {{false, 1, true}, {true, 1, false}, {false, int(OPP_ID_INVALID), false}};
  for (const Case& c : cases) {
    fresh_cur();
    // The tree belongs to the OPP and outlives a fresh state, so the MPCC left in by the second
    // case must be dropped by hand before the third.
    opp[1].mpc_tree_params.opp_list = nullptr;
    pipe_ctx* p = shown(1);
    if (!c.keep_tree) run([&] { dcn10_plane_atomic_disconnect(d, p); });
    // Overridden after the disconnect, so that only the disable sees the changed OPP number.
    hp[1].base.opp_id = c.opp_id;
    log.clear();
    run([&] { dcn10_plane_atomic_disable(d, p); });
    EXPECT_EQ(logged("opp1.pipe_clock(0)"), c.clock_off) << c.keep_tree << " " << c.opp_id;
  }
}

TEST_F(Dcn10HwseqFeDisable, power_down_needs_the_ip_request_register) {
  // A zero offset stands for a register the hardware lacks; the power-down then does nothing at
  // all, not even the gating.
  hregs.DC_IP_REQUEST_CNTL = 0;
  const size_t before = machine.board().size();
  run([&] { dcn10_plane_atomic_power_down(d, &dp[0].base, &hp[0].base); });
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(machine.board().substr(before).find("Power gated"), std::string::npos);
}

TEST_F(Dcn10HwseqFeDisable, idle_hubp0_work_around_after_the_last_pipe_and_undone_by_the_next_plane) {
  hws.funcs.plane_atomic_disable = dcn10_plane_atomic_disable;
  hws.wa.wa_idle_hubp0_power_on = true;
  // The work-around needs stutter allowed and every HUBP gated. The second case fails on stutter;
  // the third fails because HUBP 3 is still powered after pipe 0 goes down.
  struct Case {
    bool disable_stutter, other_powered;
    bool applied;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    fresh_cur();
    log.clear();
    d->debug.disable_stutter = c.disable_stutter;
    hws.wa_state.wa_idle_hubp0_power_on_applied = false;
    // Gates every HUBP first; the line below may open number 3 again, and shown(0) opens number 0,
    // so the disable has a powered pipe to take down.
    for (auto& h : hp) h.base.power_gated = true;
    hp[3].base.power_gated = !c.other_powered;
    pipe_ctx* p = shown(0);
    run([&] { dcn10_disable_plane(d, p); });
    EXPECT_EQ(hws.wa_state.wa_idle_hubp0_power_on_applied, c.applied);
    EXPECT_EQ(logged("hubp0.blank_bit(0)"), c.applied);
    EXPECT_EQ(count("hubp_pg(0,0)"), c.applied ? 2 : 1);  // power-down, then the work-around
  }
  // The next plane enable blanks and gates HUBP 0 again before its own pipe.
  log.clear();
  // Set by hand, since the last case above ends with the work-around not applied and there would
  // be nothing to undo.
  hws.wa_state.wa_idle_hubp0_power_on_applied = true;
  pipe_ctx* p = place(next.get(), 2, 2, 2);
  // A full update makes dcn10_program_pipe enable the plane, and the enable is what undoes the
  // work-around.
  planes[2].update_flags.bits.full_update = 1;
  run([&] { dcn10_program_pipe(d, p, next.get()); });
  EXPECT_LT(at("hubp0.set_blank(1)"), at("hubp_pg(0,0)"));
  EXPECT_LT(at("hubp_pg(0,0)"), at("hubp_pg(2,1)"));
  EXPECT_FALSE(hws.wa_state.wa_idle_hubp0_power_on_applied);
}

TEST_F(Dcn10HwseqFeDisable, post_unlock_disables_flagged_pipes_then_optimizes_once) {
  d->hwss.disable_plane = [](dc*, pipe_ctx* p) { dcn10hws::note("disable_plane(" + n(p->pipe_idx) + ")"); };
  place(cur.get(), 1, 1, 1);
  place(cur.get(), 3, 3, 3);
  // The disable flags are read from the new state, while the pipes to be disabled are those placed
  // in the current one.
  next->res_ctx.pipe_ctx[1].update_flags.bits.disable = 1;
  next->res_ctx.pipe_ctx[3].update_flags.bits.disable = 1;
  run([&] { dcn10_post_unlock_program_front_end(d, next.get()); });
  // Two pipes are disabled, yet bandwidth is optimized once, after both. With no flag set, the
  // second run does neither.
  EXPECT_EQ(log, (std::vector<std::string>{"disable_plane(1)", "disable_plane(3)", "optimize_bandwidth"}));
  EXPECT_EQ(cur->res_ctx.pipe_ctx[1].pipe_idx, 1);
  log.clear();
  next->res_ctx.pipe_ctx[1].update_flags.raw = 0;
  next->res_ctx.pipe_ctx[3].update_flags.raw = 0;
  run([&] { dcn10_post_unlock_program_front_end(d, next.get()); });
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn10HwseqFeDisable, post_unlock_clears_false_underflow_on_streams_without_planes) {
  hws.wa.wa_false_optc_underflow = true;
  d->hwss.wait_for_mpcc_disconnect = [](dc*, resource_pool*, pipe_ctx*) {};
  // Stream 0 (pipe 2) shows no plane; stream 1 (pipe 0) shows one.  The
  // status records are the streams', in stream order.
  place(next.get(), 2, 0);
  place(next.get(), 0, 1, 1);
  // Successive underflow readings: none before the clean-up, one after it. That change marks the
  // underflow as caused by the clean-up, so it is cleared. An OTG whose stream shows a plane is
  // not touched.
  tg[2].underflow = {false, true};
  tg[0].underflow = {false, true};
  run([&] { dcn10_post_unlock_program_front_end(d, next.get()); });
  EXPECT_TRUE(logged("tg2.clear_underflow"));
  EXPECT_FALSE(logged("tg0.blank_db(1)"));
  log.clear();
  hws.wa.wa_false_optc_underflow = false;
  // Rewinds the readings so the second run would meet the same false-then-true pair; it stays
  // silent only because the work-around is off.
  tg[2].underflow_at = 0;
  run([&] { dcn10_post_unlock_program_front_end(d, next.get()); });
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn10HwseqFeDisable, watermark_change_request_is_pulsed_when_asked) {
  for (bool wa : {false, true}) {
    fake.writes.clear();
    hws.wa.wa_hubbub_wm_change_req = wa;
    run([&] { dcn10_post_unlock_program_front_end(d, next.get()); });
    const std::vector<u32> w = writes_to(hub_regs.DCHUBBUB_ARB_WATERMARK_CHANGE_CNTL);
    if (!wa) {
      EXPECT_TRUE(w.empty());
      continue;
    }
    ASSERT_EQ(w.size(), 2u);
    // The request bit is written low and then high, so the hub sees a rising edge even if the bit
    // was already set.
    EXPECT_EQ(w[0] & hub_mask.DCHUBBUB_ARB_WATERMARK_CHANGE_REQUEST, 0u);
    EXPECT_EQ(w[1] & hub_mask.DCHUBBUB_ARB_WATERMARK_CHANGE_REQUEST, hub_mask.DCHUBBUB_ARB_WATERMARK_CHANGE_REQUEST);
  }
}

TEST_F(Dcn10HwseqFeDisable, bandwidth_raise_and_lower) {
  // Prepare passes 0 as the first clock argument and optimize passes 1. Without streams the PHY
  // clock is dropped, so the 540000 set below reaches the clock manager as 0.
  struct Case {
    bool optimize;
    bool streams;
    bool later;
    std::vector<std::string> want;
    bool wm_required;
  } cases[] = {
      {false, true, true, {"verify", "clk.update(0,540000)", "wm(100,1)", "verify"}, true},
      {false, false, false, {"verify", "clk.update(0,0)", "wm(100,1)", "verify"}, false},
      {true, true, false, {"verify", "clk.update(1,540000)", "wm(100,1)", "verify"}, true},
  };
  for (const Case& c : cases) {
    log.clear();
    fresh_next();
    d->debug.sanity_checks = true;
    // Starts true so that a write shows: prepare replaces it with wm_later, giving false in the
    // second case, while optimize leaves it true although wm_later is false.
    d->wm_optimized_required = true;
    if (c.streams) place(next.get(), 0, 0, 0);
    next->bw_ctx.bw.dcn.clk.phyclk_khz = 540000;
    wm_later = c.later;
    run([&] {
      if (c.optimize) dcn10_optimize_bandwidth(d, next.get());
      else dcn10_prepare_bandwidth(d, next.get());
    });
    EXPECT_EQ(log, c.want);
    EXPECT_EQ(d->wm_optimized_required, c.wm_required);  // only prepare records it
  }
}

TEST_F(Dcn10HwseqFeDisable, emulation_keeps_the_clocks_and_frame_packing_stops_self_refresh) {
  ctx.dce_environment = DCE_ENV_FPGA_MAXIMUS;
  place(next.get(), 0, 0, 0);
  streams[0].timing.timing_3d_format = TIMING_3D_FORMAT_HW_FRAME_PACKING;
  // Cleared first, so the force bit found afterwards can only come from this call. The watermarks
  // are still programmed under emulation; only the clock update is skipped.
  fake.regs[hub_regs.DCHUBBUB_ARB_DRAM_STATE_CNTL] = 0;
  run([&] { dcn10_prepare_bandwidth(d, next.get()); });
  EXPECT_TRUE(starting_with("clk.").empty());
  EXPECT_TRUE(logged("wm(100,1)"));
  const u32 v = fake.regs[hub_regs.DCHUBBUB_ARB_DRAM_STATE_CNTL];
  EXPECT_EQ(v & hub_mask.DCHUBBUB_ARB_ALLOW_SELF_REFRESH_FORCE_ENABLE, hub_mask.DCHUBBUB_ARB_ALLOW_SELF_REFRESH_FORCE_ENABLE);
  ctx.dce_environment = DCE_ENV_PRODUCTION_DRV;
  // Without frame packing the force stays as it was.
  streams[0].timing.timing_3d_format = TIMING_3D_FORMAT_NONE;
  fake.regs[hub_regs.DCHUBBUB_ARB_DRAM_STATE_CNTL] = 0;
  // This half goes through optimize rather than prepare, so between them the two halves cover both
  // entry points to the self-refresh handling.
  run([&] { dcn10_optimize_bandwidth(d, next.get()); });
  EXPECT_EQ(fake.regs[hub_regs.DCHUBBUB_ARB_DRAM_STATE_CNTL], 0u);
}

TEST_F(Dcn10HwseqFeDisable, dchub_update_goes_to_the_pool_hub) {
  dchub_init_data data = {};
  // The call gets only the sequencer, not the dc, and has to find the hub from there.
  run([&] { dcn10_update_dchub(&hws, &data); });
  EXPECT_EQ(log, std::vector<std::string>{"update_dchub"});
}

}  // namespace dcn10hws_fe_disable
