// The display manager's interrupt tables, dispatch, set operations, vblank
// switching and display funcs, on a board whose Display Core maps display
// vectors through a real interrupt service.
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"
#include "include/drm/drm_crtc.h"
#include "include/kernel/workqueue.h"
#include "tests/dc/dm_start_rig.h"
#include "tests/support/call_ref.h"

using namespace orv;

namespace dmstart {
namespace {

int calls_a = 0, calls_b = 0;
void handler_a(void*) { ++calls_a; }
void handler_b(void*) { ++calls_b; }

class DmIrqBoard : public DmStartBoard {
 protected:
  // Boots the display manager, runs `body`, tears everything down.
  void with_dm(orvtest::CallRef<void(zeduve_device*)> body) {
    calls_a = calls_b = 0;
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_EQ(dm_init(adev), 0);
      body(adev);
      zeduve_dm_irq_fini(adev);
      zeduve_dm_fini(adev);
      destroy_objects(adev);
      adev->mode_info.num_crtc = 6;
    });
  }

  // The IH source id that the Display Core maps to `want`, or -1.
  static int src_id_of(zeduve_device* adev, dc_irq_source want) {
    for (u32 id = 0; id < ZEDUVE_MAX_IRQ_SRC_ID; ++id)
      if (dc_interrupt_to_irq_source(adev->dm.dc, id, 0) == want) return static_cast<int>(id);
    return -1;
  }

  static void fire(zeduve_device* adev, int src_id) {
    zeduve_iv_entry entry = {};
    entry.client_id = 4;
    entry.src_id = static_cast<u32>(src_id);
    EXPECT_EQ(zeduve_dm_irq_handler(adev, &adev->crtc_irq, &entry), 0);
  }

  static void* reg(zeduve_device* adev, int src, int context, interrupt_handler h) {
    dc_interrupt_params p = {};
    p.irq_source = static_cast<dc_irq_source>(src);
    p.int_context = context;
    return zeduve_dm_irq_register_interrupt(adev, &p, h, nullptr);
  }
};

TEST_F(DmIrqBoard, registration_refuses_bad_input_context_and_source) {
  struct Case {
    bool params;
    interrupt_handler handler;
    int context;
    int source;
    const char* message;   // null: accepted
  };
  const Case cases[] = {
      {false, handler_a, 1, 3, "DM_IRQ: invalid input!"},
      {true, nullptr, 1, 3, "DM_IRQ: invalid input!"},
      {true, handler_a, 2, 3, "DM_IRQ: invalid context: 2!"},
      {true, handler_a, -1, 3, "DM_IRQ: invalid context: -1!"},
      {true, handler_a, 1, 0, "DM_IRQ: invalid irq_source: 0!"},
      {true, handler_a, 0, 99, "DM_IRQ: invalid irq_source: 99!"},
      {true, handler_a, 0, 98, nullptr},
      {true, handler_a, 1, 1, nullptr},
  };
  with_dm([&](zeduve_device* adev) {
    for (const Case& c : cases) {
      const size_t from = mark();
      dc_interrupt_params p = {};
      p.irq_source = static_cast<dc_irq_source>(c.source);
      p.int_context = c.context;
      list_head* head = c.context == 0 ? &adev->dm.irq_handler_list_low_tab[c.source < 99 && c.source >= 0 ? c.source : 0]
                                       : &adev->dm.irq_handler_list_high_tab[c.source < 99 && c.source >= 0 ? c.source : 0];
      const int before = count_list(head);
      void* r = zeduve_dm_irq_register_interrupt(adev, c.params ? &p : nullptr, c.handler, nullptr);
      if (c.message) {
        EXPECT_EQ(r, nullptr) << c.message;
        EXPECT_TRUE(has_line(lines_since(from), c.message)) << c.message;
      } else {
        EXPECT_NE(r, nullptr) << c.source;
        EXPECT_EQ(count_list(head), before + 1) << c.source;
      }
    }
  });
}

TEST_F(DmIrqBoard, unregister_takes_the_low_entry_first_then_the_high_one) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    ASSERT_NE(reg(adev, 4, 1, handler_a), nullptr);
    ASSERT_NE(reg(adev, 4, 0, handler_a), nullptr);
    zeduve_dm_irq_unregister_interrupt(adev, static_cast<dc_irq_source>(4), handler_a);
    EXPECT_EQ(count_list(&dm.irq_handler_list_low_tab[4]), 0);
    EXPECT_EQ(count_list(&dm.irq_handler_list_high_tab[4]), 1);
    zeduve_dm_irq_unregister_interrupt(adev, static_cast<dc_irq_source>(4), handler_a);
    EXPECT_EQ(count_list(&dm.irq_handler_list_high_tab[4]), 0);
    struct Miss {
      int source;
      interrupt_handler h;
      const char* message;
    };
    for (const Miss& m : {Miss{4, handler_a, "DM_IRQ: failed to find irq handler:"},
                          Miss{4, nullptr, "DM_IRQ: invalid handler_idx==NULL!"},
                          Miss{0, handler_a, "DM_IRQ: invalid irq_source:0!"},
                          Miss{99, handler_a, "DM_IRQ: invalid irq_source:99!"}}) {
      const size_t from = mark();
      zeduve_dm_irq_unregister_interrupt(adev, static_cast<dc_irq_source>(m.source), m.h);
      EXPECT_TRUE(has_line(lines_since(from), m.message)) << m.message;
    }
  });
}

TEST_F(DmIrqBoard, busy_low_registration_gets_one_copy_that_is_reused) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    const int id = src_id_of(adev, DC_IRQ_SOURCE_VBLANK6);
    ASSERT_GE(id, 0);
    ASSERT_NE(reg(adev, DC_IRQ_SOURCE_VBLANK6, 1, handler_a), nullptr);
    ASSERT_NE(reg(adev, DC_IRQ_SOURCE_VBLANK6, 0, handler_b), nullptr);
    list_head* low = &dm.irq_handler_list_low_tab[DC_IRQ_SOURCE_VBLANK6];

    fire(adev, id);   // the high handler at once, the low one queued
    EXPECT_EQ(calls_a, 1);
    EXPECT_EQ(calls_b, 0);
    fire(adev, id);   // first work still pending: a copy takes it
    EXPECT_EQ(calls_a, 2);
    EXPECT_EQ(count_list(low), 2);
    flush_scheduled_work();
    EXPECT_EQ(calls_b, 2);
    fire(adev, id);   // both idle again: no further copy
    flush_scheduled_work();
    EXPECT_EQ(count_list(low), 2);
    EXPECT_EQ(calls_b, 3);
    EXPECT_EQ(calls_a, 3);

    // A vector the Display Core does not map runs nothing.
    const int unmapped = src_id_of(adev, DC_IRQ_SOURCE_INVALID);
    ASSERT_GE(unmapped, 0);
    fire(adev, unmapped);
    flush_scheduled_work();
    EXPECT_EQ(calls_a, 3);
    EXPECT_EQ(calls_b, 3);
  });
}

TEST_F(DmIrqBoard, suspend_and_resume_touch_only_registered_hot_plug_sources) {
  with_dm([&](zeduve_device* adev) {
    ASSERT_NE(reg(adev, DC_IRQ_SOURCE_HPD2, 0, handler_a), nullptr);
    ASSERT_NE(reg(adev, DC_IRQ_SOURCE_HPD2RX, 1, handler_a), nullptr);
    const size_t from = mark();
    zeduve_dm_irq_suspend(adev);
    zeduve_dm_irq_resume_early(adev);
    zeduve_dm_irq_resume_late(adev);
    const std::vector<std::string> lines = lines_since(from);
    EXPECT_TRUE(has_line(lines, "DM_IRQ: suspend"));
    EXPECT_TRUE(has_line(lines, "DM_IRQ: early resume"));
    EXPECT_TRUE(has_line(lines, "DM_IRQ: resume"));
    EXPECT_FALSE(has_line(lines, "*ERROR*"));
  });
}

TEST_F(DmIrqBoard, registers_the_generations_vblank_vupdate_and_pflip_handlers) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    // Four CRTCs and four OTGs on this board.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(count_list(&dm.irq_handler_list_high_tab[DC_IRQ_SOURCE_VBLANK1 + i]), i < 4 ? 1 : 0) << i;
      EXPECT_EQ(count_list(&dm.irq_handler_list_high_tab[DC_IRQ_SOURCE_VUPDATE1 + i]), i < 4 ? 1 : 0) << i;
      EXPECT_EQ(count_list(&dm.irq_handler_list_high_tab[DC_IRQ_SOURCE_PFLIP1 + i]), i < 4 ? 1 : 0) << i;
    }
    EXPECT_EQ(dm.vblank_params[2].adev, adev);
    EXPECT_EQ(dm.vblank_params[2].irq_src, static_cast<u32>(DC_IRQ_SOURCE_VBLANK3));
    EXPECT_EQ(dm.pflip_params[3].irq_src, static_cast<u32>(DC_IRQ_SOURCE_PFLIP4));
  });
}

TEST_F(DmIrqBoard, set_operations_skip_missing_crtcs_and_crtcs_without_otg) {
  with_dm([&](zeduve_device* adev) {
    using SetFn = int (*)(zeduve_device*, zeduve_irq_src*, u32, u32);
    struct Op {
      SetFn fn;
      const char* name;
    };
    const Op ops[] = {{zeduve_dm_set_crtc_irq_state, "zeduve_dm_set_crtc_irq_state"},
                      {zeduve_dm_set_vline0_irq_state, "zeduve_dm_set_vline0_irq_state"},
                      {zeduve_dm_set_vupdate_irq_state, "zeduve_dm_set_vupdate_irq_state"},
                      {zeduve_dm_set_pflip_irq_state, "zeduve_dm_set_pflip_irq_state"}};
    for (const Op& op : ops) {
      size_t from = mark();
      EXPECT_EQ(op.fn(adev, nullptr, 5, 1), 0);   // CRTC 5 does not exist here
      EXPECT_TRUE(has_line(lines_since(from), std::string(op.name) + ": crtc is NULL at id :5")) << op.name;
      from = mark();
      EXPECT_EQ(op.fn(adev, nullptr, 100, 1), 0);
      EXPECT_TRUE(has_line(lines_since(from), std::string(op.name) + ": crtc is NULL at id :100")) << op.name;
      adev->mode_info.crtcs[0]->otg_inst = -1;
      from = mark();
      EXPECT_EQ(op.fn(adev, nullptr, 0, 1), 0);
      EXPECT_FALSE(has_line(lines_since(from), "*ERROR*")) << op.name;
    }
  });
}

TEST_F(DmIrqBoard, get_crtc_by_otg_inst_matches_or_warns_on_minus_one) {
  with_dm([&](zeduve_device* adev) {
    for (int i = 0; i < 4; ++i) adev->mode_info.crtcs[i]->otg_inst = 3 - i;
    EXPECT_EQ(get_crtc_by_otg_inst(adev, 0), adev->mode_info.crtcs[3]);
    EXPECT_EQ(get_crtc_by_otg_inst(adev, 2), adev->mode_info.crtcs[1]);
    EXPECT_EQ(get_crtc_by_otg_inst(adev, 5), nullptr);
    const size_t from = mark();
    EXPECT_EQ(get_crtc_by_otg_inst(adev, -1), adev->mode_info.crtcs[0]);
    EXPECT_TRUE(has_line(lines_since(from), "cut here"));
  });
}

TEST_F(DmIrqBoard, pflip_ignores_unknown_otg_and_unsubmitted_flip) {
  with_dm([&](zeduve_device* adev) {
    for (int i = 0; i < 4; ++i) adev->mode_info.crtcs[i]->otg_inst = i;
    zeduve_crtc* acrtc = adev->mode_info.crtcs[1];
    // The interrupt side is the CRTC's own record.
    ASSERT_EQ(dm_crtc_irq_params_of(adev, 1), &acrtc->dm_irq_params);
    auto* marker = reinterpret_cast<drm_pending_vblank_event*>(&calls_a);
    acrtc->event = marker;
    common_irq_params none = {adev, DC_IRQ_SOURCE_PFLIP6, 0};
    acrtc->pflip_status = ZEDUVE_FLIP_SUBMITTED;
    dm_pflip_high_irq(&none);   // no CRTC drives OTG 5
    EXPECT_EQ(acrtc->pflip_status, ZEDUVE_FLIP_SUBMITTED);
    EXPECT_EQ(acrtc->event, marker);

    acrtc->pflip_status = ZEDUVE_FLIP_NONE;
    common_irq_params mine = {adev, DC_IRQ_SOURCE_PFLIP2, 0};
    dm_pflip_high_irq(&mine);   // nothing submitted
    EXPECT_EQ(acrtc->event, marker);
    EXPECT_TRUE(list_empty(&adev_to_drm(adev)->vblank_event_list));

    // Submitted without an event: the flip completes and the status clears.
    acrtc->event = nullptr;
    acrtc->pflip_status = ZEDUVE_FLIP_SUBMITTED;
    dm_pflip_high_irq(&mine);
    EXPECT_EQ(acrtc->pflip_status, ZEDUVE_FLIP_NONE);
    EXPECT_EQ(dm_crtc_irq_params_of(adev, 6), nullptr);
    EXPECT_EQ(dm_crtc_irq_params_of(adev, -1), nullptr);
  });
}

TEST_F(DmIrqBoard, vblank_completes_a_flip_without_active_planes_from_family_142_on) {
  // A flip on a CRTC with no active plane never completes by itself: the
  // vblank handler ends it, on family 142 and later only.
  with_dm([&](zeduve_device* adev) {
    for (int i = 0; i < 4; ++i) adev->mode_info.crtcs[i]->otg_inst = i;
    zeduve_crtc* acrtc = adev->mode_info.crtcs[1];
    dm_crtc_irq_params* p = dm_crtc_irq_params_of(adev, 1);
    ASSERT_EQ(p, &acrtc->dm_irq_params);
    acrtc->event = nullptr;
    const u32 family = adev->family;
    struct Case {
      u32 family;
      int active_planes;
      bool completes;
    };
    for (const Case c : {Case{141, 0, false}, Case{142, 0, true}, Case{143, 0, true}, Case{143, 1, false}}) {
      SCOPED_TRACE(c.family);
      adev->family = c.family;
      p->active_planes = c.active_planes;
      acrtc->pflip_status = ZEDUVE_FLIP_SUBMITTED;
      common_irq_params vblank = {adev, DC_IRQ_SOURCE_VBLANK2, 0};
      dm_crtc_high_irq(&vblank);
      EXPECT_EQ(acrtc->pflip_status == ZEDUVE_FLIP_NONE, c.completes);
    }
    adev->family = family;
    acrtc->pflip_status = ZEDUVE_FLIP_NONE;
  });
}

TEST_F(DmIrqBoard, vblank_switching_counts_active_vblanks_through_the_control_work) {
  with_dm([&](zeduve_device* adev) {
    for (int i = 0; i < 4; ++i) adev->mode_info.crtcs[i]->otg_inst = i;
    zeduve_display_manager& dm = adev->dm;
    drm_crtc* crtc = &adev->mode_info.crtcs[0]->base;
    ASSERT_NE(dm.vblank_control_workqueue, nullptr);
    EXPECT_EQ(dm_enable_vblank(crtc), 0);
    flush_workqueue(dm.vblank_control_workqueue);
    EXPECT_EQ(dm.active_vblank_irq_count, 1);
    dm_disable_vblank(crtc);
    dm_disable_vblank(crtc);
    flush_workqueue(dm.vblank_control_workqueue);
    EXPECT_EQ(dm.active_vblank_irq_count, 0);   // never below 0

    // During a reset the interrupt is switched but no work is queued.
    adev->in_gpu_reset = 1;
    EXPECT_EQ(dm_enable_vblank(crtc), 0);
    flush_workqueue(dm.vblank_control_workqueue);
    EXPECT_EQ(dm.active_vblank_irq_count, 0);
    adev->in_gpu_reset = 0;

    // A VUPDATE source the Display Core cannot switch stops the disable
    // before vblank and before any work.
    dm.active_vblank_irq_count = 1;
    adev->mode_info.crtcs[0]->otg_inst = 20;
    const size_t from = mark();
    dm_disable_vblank(crtc);
    flush_workqueue(dm.vblank_control_workqueue);
    EXPECT_EQ(dm.active_vblank_irq_count, 1);
    EXPECT_EQ(dm_enable_vblank(crtc), -EBUSY);
    (void)from;
    dm.active_vblank_irq_count = 0;
  });
}

TEST_F(DmIrqBoard, counter_and_scanout_position_bound_the_crtc_index) {
  with_dm([&](zeduve_device* adev) {
    const int n = adev->mode_info.num_crtc;
    EXPECT_EQ(dm_display_funcs.page_flip_get_scanoutpos, dm_crtc_get_scanoutpos);
    u32 vbl = 7, pos = 9;
    struct Case {
      int index;
      int scanout;
    };
    for (const Case& c : {Case{n, -EINVAL}, Case{-1, -EINVAL}, Case{100, -EINVAL}, Case{0, 0}}) {
      EXPECT_EQ(dm_vblank_get_counter(adev, c.index), 0u) << c.index;
      EXPECT_EQ(dm_crtc_get_scanoutpos(adev, c.index, &vbl, &pos), c.scanout) << c.index;
    }
    // No stream on CRTC 0: the words are left alone.
    EXPECT_EQ(vbl, 7u);
    EXPECT_EQ(pos, 9u);
    const size_t from = mark();
    (void)dm_vblank_get_counter(adev, 1);
    EXPECT_TRUE(has_line(lines_since(from), "dc_stream_state is NULL for crtc '1'!"));
  });
}

// Around a GPU reset the flip and vblank interrupts of a state's streams are
// switched off and on again: every stream whose OTG has a CRTC and whose
// status holds a plane, the first OTG included; a stream without planes and
// one on an OTG no CRTC drives are left alone.  The vblank switching shows
// in the count the control work keeps.
TEST_F(DmIrqBoard, managing_a_states_interrupts_switches_every_stream_with_planes) {
  with_dm([&](zeduve_device* adev) {
    for (int i = 0; i < 4; ++i) adev->mode_info.crtcs[i]->otg_inst = i;
    zeduve_display_manager& dm = adev->dm;
    dc_state* state = dc_create_state(dm.dc);
    ASSERT_NE(state, nullptr);
    struct Stream {
      int otg, planes;
    };
    const Stream streams[] = {{0, 1}, {1, 0}, {2, 2}, {5, 1}};   // OTG 5: no CRTC
    for (const Stream& s : streams) {
      dc_stream_status& st = state->stream_status[state->stream_count++];
      st.primary_otg_inst = s.otg;
      st.plane_count = s.planes;
    }
    manage_dm_interrupts(adev, state, true);
    flush_workqueue(dm.vblank_control_workqueue);
    EXPECT_EQ(dm.active_vblank_irq_count, 2);   // OTG 0 and OTG 2
    manage_dm_interrupts(adev, state, false);
    flush_workqueue(dm.vblank_control_workqueue);
    EXPECT_EQ(dm.active_vblank_irq_count, 0);
    state->stream_count = 0;
    for (dc_stream_status& st : state->stream_status) st = dc_stream_status{};
    dc_release_state(state);
  });
}

// With a variable refresh (the CRTC state's ZuveDaza state active-variable
// or active-fixed) the vblank is handled at VUPDATE, after the front porch:
// enabling the vblank switches VUPDATE on too, and only then.
TEST_F(DmIrqBoard, enabling_vblank_switches_vupdate_on_exactly_with_vrr_active) {
  with_dm([&](zeduve_device* adev) {
    for (int i = 0; i < 4; ++i) adev->mode_info.crtcs[i]->otg_inst = i;
    zeduve_display_manager& dm = adev->dm;
    drm_crtc* crtc = &adev->mode_info.crtcs[0]->base;
    ASSERT_NE(crtc->state, nullptr);
    mod_vrr_state& vrr = to_dm_crtc_state(crtc->state)->zuvedaza_config.state;
    const mod_vrr_state saved = vrr;
    const u32 debug = drm_debug_mask;
    drm_debug_mask |= DRM_UT_VBL;
    struct Case {
      mod_vrr_state state;
      bool vupdate;
    };
    for (const Case c : {Case{VRR_STATE_INACTIVE, false}, Case{VRR_STATE_ACTIVE_VARIABLE, true},
                         Case{VRR_STATE_ACTIVE_FIXED, true}, Case{VRR_STATE_DISABLED, false}}) {
      vrr = c.state;
      const size_t from = mark();
      EXPECT_EQ(dm_enable_vblank(crtc), 0) << c.state;
      EXPECT_EQ(has_line(lines_since(from), "crtc 0 - vupdate irq enabling: r=0"), c.vupdate) << c.state;
      dm_disable_vblank(crtc);
      flush_workqueue(dm.vblank_control_workqueue);
    }
    vrr = saved;
    drm_debug_mask = debug;
    EXPECT_EQ(dm.active_vblank_irq_count, 0);
  });
}

// The display manager switches a CRTC's vblank and VUPDATE sources in the
// Display Core itself; each source's enable count follows that switching
// (1 while on, 0 while off, never more, never a put below 0), so the
// registry's replay after a GPU reset leaves them as they were switched.
TEST_F(DmIrqBoard, the_enable_counts_follow_the_vblank_and_vupdate_switching) {
  with_dm([&](zeduve_device* adev) {
    for (int i = 0; i < 4; ++i) adev->mode_info.crtcs[i]->otg_inst = i;
    zeduve_display_manager& dm = adev->dm;
    drm_crtc* crtc = &adev->mode_info.crtcs[1]->base;
    ASSERT_NE(crtc->state, nullptr);
    // This board's bring-up leaves the interrupt registry out: the two
    // sources go in at free ids of the legacy client, as the IH sources of
    // a running device are.
    const bool installed = adev->irq.installed;
    adev->irq.installed = true;
    std::vector<std::pair<zeduve_irq_src*, u32>> added;   // with the type count it had
    for (zeduve_irq_src* src : {&adev->crtc_irq, &adev->vupdate_irq}) {
      if (src->enabled_types) continue;
      added.push_back({src, src->num_types});
      src->num_types = static_cast<u32>(adev->mode_info.num_crtc);
      for (u32 id = ZEDUVE_MAX_IRQ_SRC_ID; !src->enabled_types && id-- > 0;)
        (void)zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, id, src);
    }
    ASSERT_TRUE(adev->crtc_irq.enabled_types && adev->vupdate_irq.enabled_types);
    mod_vrr_state& vrr = to_dm_crtc_state(crtc->state)->zuvedaza_config.state;
    const mod_vrr_state saved = vrr;
    vrr = VRR_STATE_ACTIVE_VARIABLE;
    const auto counts = [&] {
      return std::pair<int, int>(adev->crtc_irq.enabled_types[1], adev->vupdate_irq.enabled_types[1]);
    };
    const size_t from = mark();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(dm_enable_vblank(crtc), 0);
      EXPECT_EQ(counts(), std::pair(1, 1)) << i;
    }
    EXPECT_EQ(adev->crtc_irq.enabled_types[0], 0);   // only the CRTC switched
    for (int i = 0; i < 2; ++i) {
      dm_disable_vblank(crtc);
      EXPECT_EQ(counts(), std::pair(0, 0)) << i;
    }
    EXPECT_FALSE(has_line(lines_since(from), "put without a get"));
    flush_workqueue(dm.vblank_control_workqueue);
    vrr = saved;
    dm.active_vblank_irq_count = 0;
    for (auto [src, types] : added) {
      zeduve_irq_remove(adev, src);
      src->num_types = types;
    }
    adev->irq.installed = installed;
  });
}

// The DMUB outbox interrupt, with DMUB notifications on: the notifications
// read from the Display Core go to the callback of their type; a source
// other than the outbox's is refused with an error and reads none.  (This
// board has no DMUB service, so each read gives one notification of type 0.)
int outbox_notices = 0;
void count_notice(zeduve_device*, dmub_notification*) { ++outbox_notices; }

TEST_F(DmIrqBoard, the_outbox_interrupt_hands_notifications_to_their_callbacks_and_refuses_other_sources) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    ASSERT_EQ(dm.dmub_notify, nullptr);
    dmub_notification slot = {};
    dm.dmub_notify = &slot;
    dm.dc->debug.enable_dmub_aux_for_legacy_ddc = true;
    ASSERT_TRUE(register_dmub_notify_callback(adev, 0, count_notice, false));
    outbox_notices = 0;
    common_irq_params outbox = {adev, DC_IRQ_SOURCE_DMCUB_OUTBOX, 0};
    size_t from = mark();
    dm_dmub_outbox1_low_irq(&outbox);
    EXPECT_EQ(outbox_notices, 1);
    EXPECT_FALSE(has_line(lines_since(from), "DM: Failed to receive correct outbox IRQ !"));
    common_irq_params trace = {adev, DC_IRQ_SOURCE_DMCUB_OUTBOX0, 0};
    from = mark();
    dm_dmub_outbox1_low_irq(&trace);
    EXPECT_EQ(outbox_notices, 1);
    EXPECT_TRUE(has_line(lines_since(from), "DM: Failed to receive correct outbox IRQ !"));
    dm.dmub_callback[0] = nullptr;
    dm.dc->debug.enable_dmub_aux_for_legacy_ddc = false;
    dm.dmub_notify = nullptr;
  });
}

// A notification type handled off the interrupt (as HPD is): the outbox
// interrupt queues a copy on the HPD work queue, whose worker hands it to
// the type's callback and frees it; a queued work without a notification
// logs so and calls nothing.
int offloaded_notices = 0;
dmub_notification* offloaded_seen = nullptr;
dmub_notification_type offloaded_type = static_cast<dmub_notification_type>(99);
void record_offloaded(zeduve_device*, dmub_notification* n) {
  ++offloaded_notices;
  offloaded_seen = n;
  offloaded_type = n->type;
}

TEST_F(DmIrqBoard, an_offloaded_notification_reaches_its_callback_from_the_hpd_work_queue) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    ASSERT_EQ(dm.delayed_hpd_wq, nullptr);
    dmub_notification slot = {};
    dm.dmub_notify = &slot;
    dm.delayed_hpd_wq = alloc_ordered_workqueue("zeduve_dm_hpd_wq", 0);
    ASSERT_NE(dm.delayed_hpd_wq, nullptr);
    dm.dc->debug.enable_dmub_aux_for_legacy_ddc = true;
    ASSERT_TRUE(register_dmub_notify_callback(adev, 0, record_offloaded, true));
    offloaded_notices = 0;
    offloaded_seen = nullptr;
    common_irq_params outbox = {adev, DC_IRQ_SOURCE_DMCUB_OUTBOX, 0};
    size_t from = mark();
    dm_dmub_outbox1_low_irq(&outbox);
    flush_workqueue(dm.delayed_hpd_wq);
    EXPECT_EQ(offloaded_notices, 1);
    EXPECT_EQ(offloaded_type, static_cast<dmub_notification_type>(0));
    // The worker's own copy, not the interrupt's slot.
    EXPECT_NE(offloaded_seen, nullptr);
    EXPECT_NE(offloaded_seen, &slot);
    EXPECT_FALSE(has_line(lines_since(from), "dmub_hpd_wrk dmub_notify is NULL"));

    // A work without its notification.
    auto* wrk = static_cast<dmub_hpd_wrk*>(kzalloc(sizeof(dmub_hpd_wrk), GFP_KERNEL));
    ASSERT_NE(wrk, nullptr);
    wrk->adev = adev;
    INIT_WORK(&wrk->handle_hpd_work, dm_handle_hpd_work);
    from = mark();
    EXPECT_TRUE(queue_work(dm.delayed_hpd_wq, &wrk->handle_hpd_work));
    flush_workqueue(dm.delayed_hpd_wq);
    EXPECT_EQ(offloaded_notices, 1);
    EXPECT_TRUE(has_line(lines_since(from), "dmub_hpd_wrk dmub_notify is NULL"));

    dm.dmub_callback[0] = nullptr;
    dm.dmub_thread_offload[0] = false;
    dm.dc->debug.enable_dmub_aux_for_legacy_ddc = false;
    destroy_workqueue(dm.delayed_hpd_wq);
    dm.delayed_hpd_wq = nullptr;
    dm.dmub_notify = nullptr;
  });
}

TEST_F(DmIrqBoard, a_second_bring_up_adds_its_sources_again) {
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_EQ(dm_init(adev), 0);
    ASSERT_NE(reg(adev, 5, 0, handler_a), nullptr);
    zeduve_dm_fini(adev);   // without the interrupt teardown
    destroy_objects(adev);
    ASSERT_EQ(dm_init(adev), 0);
    EXPECT_EQ(count_list(&adev->dm.irq_handler_list_low_tab[5]), 0);
    EXPECT_EQ(count_list(&adev->dm.irq_handler_list_high_tab[DC_IRQ_SOURCE_VBLANK1]), 1);
    zeduve_dm_irq_fini(adev);
    zeduve_dm_irq_fini(adev);   // nothing left
    zeduve_dm_fini(adev);
    destroy_objects(adev);
    adev->mode_info.num_crtc = 6;
  });
}

}  // namespace
}  // namespace dmstart

namespace dmstart {
namespace {

class DmIrqGen : public DmIrqBoard {};

// Which IH (client, source id) pairs each chip generation adds.
TEST_F(DmIrqGen, each_generation_adds_its_own_source_ids) {
  struct Case {
    u32 chip;
    int r;
    u32 client, vblank, vupdate, pflip, hpd;   // first ids; vupdate 0: none
  };
  const Case cases[] = {
      {CHIP_VEZIZU, 0, 0, 1, 0, 8, 42},      {CHIP_RIZOV, 0, 0, 1, 0, 8, 42},
      {CHIP_ZUVADIV, 0, 0, 19, 7, 8, 42},    {CHIP_ZEDA10, 0, 4, 19, 7, 8, 42},
      {CHIP_ZEDA20, 0, 4, 19, 7, 8, 42},     {CHIP_DADED, 0, 4, 60, 87, 79, 9},
      {CHIP_ZIZA14, 0, 4, 60, 87, 79, 9},    {CHIP_VEZUDO_DURO, 0, 4, 60, 87, 79, 9},
      {CHIP_RUZOR, -EINVAL, 0, 0, 0, 0, 0},  {CHIP_DAZEVO, 0, 0, 1, 0, 8, 42},
      {CHIP_VOVUDARU, -EINVAL, 0, 0, 0, 0, 0}, {CHIP_VUDAZI_ROZEV, -EINVAL, 0, 0, 0, 0, 0},
  };
  with_dm([&](zeduve_device* adev) {
    const u32 chip = adev->asic_type;
    zeduve_irq_src* const srcs[] = {&adev->crtc_irq, &adev->vupdate_irq, &adev->pageflip_irq, &adev->hpd_irq};
    for (const Case& c : cases) {
      if (c.chip == CHIP_DAZEVO) continue;   // no display: not asked
      for (zeduve_irq_src* s : srcs) zeduve_irq_remove(adev, s);
      adev->asic_type = c.chip;
      EXPECT_EQ(dm_register_irq_handlers(adev), c.r) << c.chip;
      if (c.r) continue;
      zeduve_irq_src** t = adev->irq.client[c.client];
      ASSERT_NE(t, nullptr) << c.chip;
      EXPECT_EQ(t[c.vblank], &adev->crtc_irq) << c.chip;
      EXPECT_EQ(t[c.pflip], &adev->pageflip_irq) << c.chip;
      EXPECT_EQ(t[c.hpd], &adev->hpd_irq) << c.chip;
      if (c.vupdate) EXPECT_EQ(t[c.vupdate], &adev->vupdate_irq) << c.chip;
      // The other client holds none of them.
      zeduve_irq_src** other = adev->irq.client[c.client == 4 ? 0 : 4];
      if (other) EXPECT_NE(other[c.vblank], &adev->crtc_irq) << c.chip;
    }
    for (zeduve_irq_src* s : srcs) zeduve_irq_remove(adev, s);
    adev->asic_type = chip;
  });
}

}  // namespace
}  // namespace dmstart
