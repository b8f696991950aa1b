// Vertical blanking on a modelled scan-out: the cooked count across counter
// wraps and missed interrupts, timestamps from the scan-out position, the
// turn-off delay, the vblank requests and their events, page flips, vblank
// work and the cursor requests.
#include <cstdlib>

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_print.h"
#include "include/kernel/sched.h"
#include "include/uapi/drm_mode.h"
#include "tests/vblank/vblank_fixture.h"

namespace vbltest {
namespace {

constexpr s64 kFrameNs = static_cast<s64>(kFramePs / 1000);

// The record's count and time as one read.
u64 count_of(drm_device* dev, int i, s64* t = nullptr) {
  s64 tt;
  const u64 c = drm_vblank_count_and_time(dev, static_cast<unsigned int>(i), &tt);
  if (t) *t = tt;
  return c;
}

TEST_F(VblankTest, count_follows_a_24_bit_counter_across_its_wrap_with_scanout_timestamps) {
  const std::string board = on_board([&] {
    up_vblank(1, true, 0xfffff8);  // the hardware counter wraps after 8 frames
    ASSERT_EQ(light(0), 0);
    ASSERT_EQ(drm_crtc_vblank_get(&hd->crtc[0]), 0);
    const u64 c0 = count_of(dev, 0);
    const u64 k0 = m.vblanks_at(m.crtc[0], machine.now_ns());
    const int handled0 = m.handled;
    sleep_ms(505);  // 30 frames
    s64 t;
    const u64 c1 = count_of(dev, 0, &t);
    const u64 k1 = m.vblanks_at(m.crtc[0], machine.now_ns());
    EXPECT_EQ(c1 - c0, k1 - k0) << "one count per vblank, no jump at the counter's wrap";
    EXPECT_EQ(static_cast<int>(c1 - c0), m.handled - handled0) << "each handled interrupt counted once";
    // The time is the end of the last counted vblank: line 0 of the next frame.
    EXPECT_LT(std::llabs(t - vblank_end_ktime(0, k1 - 1)), 20000);
    drm_crtc_vblank_put(&hd->crtc[0]);
    down_vblank();
  });
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

// A CRTC's own counter mask, set while the CRTC is off on a device without
// a device-wide one: no warning, the record keeps it, and the count follows
// that CRTC's 24-bit counter across its wrap.  Set on a device that has a
// device-wide mask, or on a running CRTC, it warns (and is still kept).
TEST_F(VblankTest, a_crtc_counter_mask_set_while_off_counts_across_the_wrap_and_misuse_warns) {
  std::string board = on_board([&] {
    up_vblank(1, true, 0xfffff8);
    dev->max_vblank_count = 0;  // the CRTC's own mask instead
    drm_crtc* crtc = &hd->crtc[0];
    drm_crtc_vblank_reset(crtc);
    drm_crtc_set_max_vblank_count(crtc, 0xffffff);
    EXPECT_EQ(dev->vblank[0].max_vblank_count, 0xffffffu);
    ASSERT_EQ(light(0), 0);
    ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
    const u64 c0 = count_of(dev, 0);
    const u64 k0 = m.vblanks_at(m.crtc[0], machine.now_ns());
    sleep_ms(505);  // 30 frames, past the counter's wrap
    const u64 c1 = count_of(dev, 0);
    const u64 k1 = m.vblanks_at(m.crtc[0], machine.now_ns());
    EXPECT_EQ(c1 - c0, k1 - k0);
    drm_crtc_vblank_put(crtc);
    down_vblank();
  });
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;

  struct Misuse {
    const char* what;
    bool device_mask, running;
    const char* warning;
  } misuses[] = {
      {"device-wide mask", true, false, ": drm_WARN_ON(dev->max_vblank_count)\n"},
      {"running CRTC", false, true, ": drm_WARN_ON(!READ_ONCE(vblank->inmodeset))\n"},
  };
  for (const Misuse& c : misuses) {
    SCOPED_TRACE(c.what);
    board = on_board([&] {
      up_vblank(1, true);
      if (!c.device_mask) dev->max_vblank_count = 0;
      if (c.running) {
        ASSERT_EQ(light(0), 0);
      } else {
        drm_crtc_vblank_reset(&hd->crtc[0]);
      }
      drm_crtc_set_max_vblank_count(&hd->crtc[0], 0xffff);
      EXPECT_EQ(dev->vblank[0].max_vblank_count, 0xffffu);
      dev->vblank[0].max_vblank_count = 0;
      dev->max_vblank_count = 0xffffff;
      down_vblank();
    });
    EXPECT_NE(board.find(c.warning), std::string::npos) << board;
    EXPECT_EQ(board.find("WARNING", board.find("WARNING") + 1), std::string::npos) << "one warning only\n" << board;
  }
}

// One interrupt of three is lost; the count still moves by three, and
// neither way of counting warns.
void missed_interrupt_case(VblankTest* t, bool counter) {
  const std::string board = t->on_board([&] {
    t->up_vblank(1, counter);
    ASSERT_EQ(t->light(0), 0);
    ASSERT_EQ(drm_crtc_vblank_get(&t->hd->crtc[0]), 0);
    VblankTest::sleep_ms(5);  // part-way through a frame
    const u64 c0 = count_of(t->dev, 0);
    const int irqs0 = t->m.crtc[0].irqs;
    const u64 k0 = t->m.vblanks_at(t->m.crtc[0], t->machine.now_ns());
    t->m.crtc[0].drop_next = 1;
    VblankTest::sleep_ms(50);  // three vblanks or so, the first without interrupt
    const u64 k1 = t->m.vblanks_at(t->m.crtc[0], t->machine.now_ns());
    ASSERT_GE(k1 - k0, 2u);
    EXPECT_EQ(static_cast<u64>(t->m.crtc[0].irqs - irqs0), k1 - k0 - 1);
    EXPECT_EQ(count_of(t->dev, 0) - c0, k1 - k0);
    drm_crtc_vblank_put(&t->hd->crtc[0]);
    t->down_vblank();
  });
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(VblankTest, missed_interrupt_is_counted_from_the_hardware_counter) { missed_interrupt_case(this, true); }
TEST_F(VblankTest, missed_interrupt_is_counted_from_the_timestamps) { missed_interrupt_case(this, false); }

// Without a scan-out position, or with precise timestamps switched off (a
// precision of 0), a vblank is stamped with the time its interrupt ran.
struct interrupt_time_row {
  const char* name;
  bool scanout;
  unsigned int precision_us;
};
const interrupt_time_row kInterruptTimes[] = {
    {"no_position_query", false, 20},
    {"precise_timestamps_switched_off", true, 0},
};

TEST_F(VblankTest, without_a_position_query_the_time_is_the_interrupt_time) {
  for (const interrupt_time_row& row : kInterruptTimes) {
    SCOPED_TRACE(row.name);
    const unsigned int saved_precision = drm_timestamp_precision;
    drm_timestamp_precision = row.precision_us;
    on_board([&] {
      up_vblank(1);
      m.use_scanout = row.scanout;
      ASSERT_EQ(light(0), 0);
      ASSERT_EQ(drm_crtc_vblank_get(&hd->crtc[0]), 0);
      sleep_ms(40);
      s64 t;
      (void)count_of(dev, 0, &t);
      const u64 k = m.vblanks_at(m.crtc[0], machine.now_ns());
      const s64 start = static_cast<s64>(m.vblank_start(m.crtc[0], k - 1)) - m.ktime_offset;
      EXPECT_GE(t, start);
      EXPECT_LT(t - start, 100000) << "stamped when the interrupt ran, near the vblank's start";
      drm_crtc_vblank_put(&hd->crtc[0]);
      // A CRTC whose index is past the vblank records gets no timestamp.
      drm_crtc* c = &hd->crtc[0];
      const unsigned int index = c->index;
      c->index = dev->num_crtcs;
      int max_error = 1;
      s64 when = 0;
      EXPECT_FALSE(drm_crtc_vblank_helper_get_vblank_timestamp(c, &max_error, &when, false));
      c->index = index;
      // A mode without a pixel clock gives no frame or line duration (and no
      // division by zero); the real mode gives them back.
      drm_display_mode clockless = mode;
      clockless.crtc_clock = 0;
      drm_calc_timestamping_constants(c, &clockless);
      EXPECT_EQ(rec(0)->framedur_ns, 0);
      EXPECT_EQ(rec(0)->linedur_ns, 0);
      drm_calc_timestamping_constants(c, &mode);
      EXPECT_GT(rec(0)->framedur_ns, 0);
      down_vblank();
    });
    drm_timestamp_precision = saved_precision;
  }
}

// A CRTC without a disable slot: the interrupt still goes off in the books
// when the last reference has been gone for 500 ticks.
TEST_F(VblankTest, a_crtc_without_a_disable_slot_turns_off_in_the_books_only) {
  static constexpr drm_crtc_funcs kNoDisable = {.reset = drm_atomic_helper_crtc_reset,
                                                .destroy = drm_crtc_cleanup,
                                                .page_flip = drm_atomic_helper_page_flip,
                                                .atomic_duplicate_state = drm_atomic_helper_crtc_duplicate_state,
                                                .atomic_destroy_state = drm_atomic_helper_crtc_destroy_state,
                                                .get_vblank_counter = crtc_get_vblank_counter,
                                                .enable_vblank = crtc_enable_vblank,
                                                .get_vblank_timestamp = crtc_get_vblank_timestamp};
  crtc_funcs = &kNoDisable;
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    ASSERT_EQ(drm_crtc_vblank_get(&hd->crtc[0]), 0);
    drm_crtc_vblank_put(&hd->crtc[0]);
    sleep_ms(5200);
    EXPECT_FALSE(rec(0)->enabled);
    EXPECT_EQ(m.crtc[0].disables, 0);
    down_vblank();
  });
}

TEST_F(VblankTest, interrupt_goes_off_500_ticks_after_the_last_reference) {
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    drm_crtc* crtc = &hd->crtc[0];
    ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
    const int enables = m.crtc[0].enables;
    drm_crtc_vblank_put(crtc);
    ASSERT_TRUE(timer_pending(&rec(0)->disable_timer));
    EXPECT_EQ(static_cast<s32>(rec(0)->disable_timer.expires - jiffies), 500);
    sleep_ms(4000);
    EXPECT_TRUE(m.crtc[0].irq_on);
    // A reference taken before the timer fires keeps the interrupt on.
    ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
    EXPECT_EQ(m.crtc[0].enables, enables) << "still on: the driver is not asked again";
    drm_crtc_vblank_put(crtc);
    sleep_ms(4900);
    EXPECT_TRUE(m.crtc[0].irq_on);
    sleep_ms(200);
    EXPECT_FALSE(m.crtc[0].irq_on);
    EXPECT_EQ(m.crtc[0].disables, 1);
    EXPECT_FALSE(rec(0)->enabled);
    // While it is off the count stands; the next reference catches up from
    // the hardware counter.
    const u64 c_off = count_of(dev, 0);
    const u32 last_off = rec(0)->last;
    sleep_ms(1000);
    EXPECT_EQ(count_of(dev, 0), c_off);
    ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
    EXPECT_EQ(m.crtc[0].enables, enables + 1);
    EXPECT_EQ(count_of(dev, 0) - c_off, (m.counter(m.crtc[0]) - last_off) & 0xffffffu);
    EXPECT_GE(count_of(dev, 0) - c_off, 60u);
    drm_crtc_vblank_put(crtc);
    // A put without a reference only warns.
    const size_t before = machine.board().size();
    drm_crtc_vblank_put(crtc);
    EXPECT_NE(machine.board().find("drm_WARN_ON(atomic_read(&vblank->refcount) == 0)", before), std::string::npos)
        << machine.board().substr(before);
    EXPECT_EQ(rec(0)->refcount, 0u);
    down_vblank();
  });
}

// The kernel's own wait for one vblank: back at the next vblank with the
// count one up and its reference given back; with the interrupts lost it
// gives up after 10 ticks with a warning.
TEST_F(VblankTest, wait_one_vblank_ends_at_the_next_vblank_or_warns_after_100_ms) {
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    drm_crtc* crtc = &hd->crtc[0];
    ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
    const u64 c0 = count_of(dev, 0);
    const u64 t0 = machine.now_ns();
    drm_crtc_wait_one_vblank(crtc);
    EXPECT_EQ(count_of(dev, 0), c0 + 1);
    EXPECT_LE(machine.now_ns() - t0, kFramePs / 1000 + 1000);
    EXPECT_EQ(rec(0)->refcount, 1u) << "the wait's own reference is given back";
    m.crtc[0].drop_next = 1000;
    const size_t before = machine.board().size();
    const u64 t1 = machine.now_ns();
    drm_crtc_wait_one_vblank(crtc);
    const u64 waited_ms = (machine.now_ns() - t1) / 1000000;
    EXPECT_GE(waited_ms, 90u) << "10 ticks, the first one partly gone";
    EXPECT_LE(waited_ms, 110u);
    EXPECT_EQ(count_of(dev, 0), c0 + 1);
    EXPECT_NE(machine.board().find("vblank wait timed out on crtc 0\n", before), std::string::npos)
        << machine.board().substr(before);
    m.crtc[0].drop_next = 0;
    drm_crtc_vblank_put(crtc);
    EXPECT_EQ(rec(0)->refcount, 0u);
    down_vblank();
  });
}

TEST_F(VblankTest, wait_vblank_waits_and_queues_events_with_count_and_time) {
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    sleep_ms(5);
    // Blocking relative wait for the next vblank.
    drm_wait_vblank w{};
    w.request.type = DRM_VBLANK_RELATIVE;
    w.request.sequence = 1;
    const u64 before = count_of(dev, 0);
    ASSERT_EQ(req(NR_WAIT_VBLANK, &w), 0);
    EXPECT_EQ(w.reply.sequence, static_cast<u32>(before + 1));
    s64 t;
    (void)count_of(dev, 0, &t);
    EXPECT_EQ(w.reply.tval_sec, static_cast<s32>(t / 1000000000));
    EXPECT_EQ(w.reply.tval_usec, static_cast<s32>(t % 1000000000 / 1000));
    // An event two vblanks ahead.
    drm_wait_vblank e{};
    e.request.type = DRM_VBLANK_RELATIVE | DRM_VBLANK_EVENT;
    e.request.sequence = 2;
    e.request.signal = 0x5151;
    const u64 now = count_of(dev, 0);
    const u64 k = m.vblanks_at(m.crtc[0], machine.now_ns());
    ASSERT_EQ(req(NR_WAIT_VBLANK, &e), 0);
    EXPECT_EQ(e.reply.sequence, static_cast<u32>(now + 2));
    EXPECT_TRUE(read_events().empty());
    sleep_ms(20);
    EXPECT_TRUE(read_events().empty()) << "one vblank is not enough";
    sleep_ms(17);
    const std::vector<drm_event_vblank> got = read_events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].base.type, DRM_EVENT_VBLANK);
    EXPECT_EQ(got[0].base.length, 32u);
    EXPECT_EQ(got[0].user_data, 0x5151u);
    EXPECT_EQ(got[0].sequence, static_cast<u32>(now + 2));
    EXPECT_EQ(got[0].crtc_id, hd->crtc[0].base.id);
    const s64 expect = vblank_end_ktime(0, k + 1);  // the second vblank from here is frame k + 1's
    const s64 got_ns = static_cast<s64>(got[0].tv_sec) * 1000000000 + static_cast<s64>(got[0].tv_usec) * 1000;
    EXPECT_LT(std::llabs(got_ns - expect), 20000);
    EXPECT_EQ(rec(0)->refcount, 0u) << "the event gave its reference back";
    drm_crtc_get_sequence g{};
    g.crtc_id = hd->crtc[0].base.id;
    ASSERT_EQ(req(NR_GET_SEQUENCE, &g), 0);
    EXPECT_EQ(g.active, 1u);
    EXPECT_EQ(g.sequence, count_of(dev, 0, &t));
    EXPECT_EQ(g.sequence_ns, t);
    down_vblank();
  });
}

struct refusal {
  const char* name;
  u32 nr;
  u32 type_or_flags;
  int expected;
  bool no_event_space = false;  // the file's event space is used up
  bool crtc_off = false;        // the CRTC is switched off first
  bool no_vblank = false;       // the device counts no vblanks
};
const refusal kRefusals[] = {
    {"wait_with_flip", NR_WAIT_VBLANK, DRM_VBLANK_RELATIVE | DRM_VBLANK_FLIP, -EINVAL},
    {"wait_with_signal", NR_WAIT_VBLANK, DRM_VBLANK_RELATIVE | DRM_VBLANK_SIGNAL, -EINVAL},
    {"wait_on_crtc_past_the_last", NR_WAIT_VBLANK, DRM_VBLANK_RELATIVE | (3u << 1), -EINVAL},
    {"queue_with_unknown_flag", NR_QUEUE_SEQUENCE, 0x4, -EINVAL},
    {"event_without_event_space", NR_WAIT_VBLANK, DRM_VBLANK_RELATIVE | DRM_VBLANK_EVENT, -ENOMEM, true},
    {"queue_without_event_space", NR_QUEUE_SEQUENCE, DRM_CRTC_SEQUENCE_RELATIVE, -ENOMEM, true},
    {"event_on_a_crtc_that_is_off", NR_WAIT_VBLANK, DRM_VBLANK_RELATIVE | DRM_VBLANK_EVENT, -EINVAL, false, true},
    {"wait_without_vblank", NR_WAIT_VBLANK, DRM_VBLANK_RELATIVE, -EOPNOTSUPP, false, false, true},
    {"get_sequence_without_vblank", NR_GET_SEQUENCE, 0, -EOPNOTSUPP, false, false, true},
    {"queue_without_vblank", NR_QUEUE_SEQUENCE, DRM_CRTC_SEQUENCE_RELATIVE, -EOPNOTSUPP, false, false, true},
};

TEST_F(VblankTest, requests_refuse_bad_types_and_flags_before_taking_anything) {
  const std::string board = on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    for (const refusal& r : kRefusals) {
      SCOPED_TRACE(r.name);
      const int saved_space = file->event_space;
      if (r.no_event_space) file->event_space = 16;  // less than one event
      if (r.crtc_off) ASSERT_EQ(switch_off(0), 0);  // holds a reference while off
      const int space = file->event_space;
      const u32 refs = rec(0)->refcount;
      const unsigned int num_crtcs = dev->num_crtcs;
      if (r.no_vblank) dev->num_crtcs = 0;
      if (r.nr == NR_WAIT_VBLANK) {
        drm_wait_vblank w{};
        w.request.type = r.type_or_flags;
        w.request.sequence = 1;
        EXPECT_EQ(req(r.nr, &w), r.expected);
      } else if (r.nr == NR_GET_SEQUENCE) {
        drm_crtc_get_sequence g{};
        g.crtc_id = hd->crtc[0].base.id;
        g.sequence = 77;
        EXPECT_EQ(req(r.nr, &g), r.expected);
        EXPECT_EQ(g.sequence, 77u);
      } else {
        drm_crtc_queue_sequence q{};
        q.crtc_id = hd->crtc[0].base.id;
        q.flags = r.type_or_flags;
        EXPECT_EQ(req(r.nr, &q), r.expected);
      }
      dev->num_crtcs = num_crtcs;
      EXPECT_EQ(rec(0)->refcount, refs);
      EXPECT_EQ(file->event_space, space);
      EXPECT_TRUE(read_events().empty());
      file->event_space = saved_space;
      if (r.crtc_off) ASSERT_EQ(light(0), 0);
    }
    drm_crtc_get_sequence g{};
    g.crtc_id = 9999;
    EXPECT_EQ(req(NR_GET_SEQUENCE, &g), -ENOENT);
    // The timestamp helper on a CRTC without helpers refuses with an error line.
    const void* helpers = hd->crtc[0].helper_private;
    hd->crtc[0].helper_private = nullptr;
    int max_error = 0;
    s64 when = 0;
    EXPECT_FALSE(drm_crtc_vblank_helper_get_vblank_timestamp(&hd->crtc[0], &max_error, &when, false));
    hd->crtc[0].helper_private = helpers;
    down_vblank();
  });
  EXPECT_NE(board.find("Called from CRTC w/o get_scanout_position()!?"), std::string::npos) << board;
  // A CRTC number past the last is refused before any vblank record is used.
  EXPECT_EQ(board.find("drm_WARN_ON(pipe >= dev->num_crtcs)"), std::string::npos) << board;
}

TEST_F(VblankTest, absolute_targets_take_the_nearest_count_and_the_2_23_rule_decides_passed) {
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    drm_crtc* crtc = &hd->crtc[0];
    ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
    auto set_count = [&](u64 c) {
      irq_masked masked;
      rec(0)->count = c;
    };
    // Target 5 at count 0x1_FFFF_FFF0 is 0x2_0000_0005, 21 vblanks ahead.
    set_count(0x1fffffff0ull);
    drm_wait_vblank w{};
    w.request.type = DRM_VBLANK_EVENT;
    w.request.sequence = 5;
    ASSERT_EQ(req(NR_WAIT_VBLANK, &w), 0);
    EXPECT_EQ(w.reply.sequence, 5u);
    sleep_ms(300);
    EXPECT_TRUE(read_events().empty());
    sleep_ms(100);
    std::vector<drm_event_vblank> got = read_events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].sequence, 5u);
    // Target 0xFFFF_FFF0 at count 0x2_0000_0005 has passed: sent at once.
    set_count(0x200000005ull);
    w = {};
    w.request.type = DRM_VBLANK_EVENT;
    w.request.sequence = 0xfffffff0u;
    ASSERT_EQ(req(NR_WAIT_VBLANK, &w), 0);
    EXPECT_EQ(w.reply.sequence, 5u);
    EXPECT_EQ(read_events().size(), 1u);
    // 2^23 behind has passed; 2^23 + 1 behind lies ahead.
    const u64 c = 0x300000000ull;
    set_count(c);
    drm_crtc_queue_sequence q{};
    q.crtc_id = crtc->base.id;
    q.sequence = c - (1ull << 23);
    q.user_data = 1;
    ASSERT_EQ(req(NR_QUEUE_SEQUENCE, &q), 0);
    EXPECT_EQ(q.sequence, c) << "sent at once with the current count";
    ASSERT_EQ(read_events().size(), 1u);
    q.sequence = c - (1ull << 23) - 1;
    q.user_data = 2;
    ASSERT_EQ(req(NR_QUEUE_SEQUENCE, &q), 0);
    EXPECT_EQ(q.sequence, c - (1ull << 23) - 1);
    sleep_ms(40);
    EXPECT_TRUE(read_events().empty()) << "waits for a future count";
    // Turning the CRTC off sends it at once, with the count of that moment.
    ASSERT_EQ(switch_off(0), 0);
    u8* buf = user<u8>(64);
    file->nonblock = true;
    ASSERT_EQ(drm_read(file, user_ptr<void>(buf), 64), 32);
    drm_event_crtc_sequence ev;
    memcpy(&ev, buf, sizeof ev);
    EXPECT_EQ(ev.base.type, DRM_EVENT_CRTC_SEQUENCE);
    EXPECT_EQ(ev.user_data, 2u);
    EXPECT_EQ(ev.sequence, count_of(dev, 0));
    // Off for the mode set: references are refused and the count stays.
    const u32 refs = rec(0)->refcount;
    EXPECT_EQ(drm_crtc_vblank_get(crtc), -EINVAL);
    EXPECT_EQ(rec(0)->refcount, refs);
    drm_wait_vblank x{};
    x.request.type = DRM_VBLANK_RELATIVE | DRM_VBLANK_EVENT;
    x.request.sequence = 1;
    EXPECT_EQ(req(NR_WAIT_VBLANK, &x), -EINVAL);
    drm_crtc_vblank_put(crtc);
    down_vblank();
  });
}

TEST_F(VblankTest, page_flip_completes_with_one_event_at_the_next_vblank) {
  on_board([&] {
    up_vblank(1);
    drm_mode_crtc_page_flip_target pf{};
    pf.crtc_id = hd->crtc[0].base.id;
    pf.fb_id = fb[1]->base.id;
    pf.flags = DRM_MODE_PAGE_FLIP_EVENT;
    pf.user_data = 0xabcdef;
    EXPECT_EQ(req(NR_PAGE_FLIP, &pf), -EBUSY) << "nothing is scanned out to flip from";
    ASSERT_EQ(light(0), 0);
    drm_wait_vblank w{};  // start right after a vblank
    w.request.type = DRM_VBLANK_RELATIVE;
    w.request.sequence = 1;
    ASSERT_EQ(req(NR_WAIT_VBLANK, &w), 0);
    const u64 c = count_of(dev, 0);
    ASSERT_EQ(req(NR_PAGE_FLIP, &pf), 0);
    EXPECT_TRUE(read_events().empty()) << "not before the vblank";
    // A second flip while the first waits for its vblank is refused.
    pf.fb_id = fb[0]->base.id;
    EXPECT_EQ(req(NR_PAGE_FLIP, &pf), -EBUSY);
    sleep_ms(25);
    std::vector<drm_event_vblank> got = read_events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].base.type, DRM_EVENT_FLIP_COMPLETE);
    EXPECT_EQ(got[0].user_data, 0xabcdefu);
    EXPECT_EQ(got[0].crtc_id, hd->crtc[0].base.id);
    EXPECT_EQ(got[0].sequence, static_cast<u32>(c + 1));
    EXPECT_EQ(hd->primary[0].state->fb, fb[1]);
    sleep_ms(40);
    EXPECT_TRUE(read_events().empty()) << "exactly one event";
    // Once the frame is out the next flip goes through.
    ASSERT_EQ(req(NR_PAGE_FLIP, &pf), 0);
    sleep_ms(20);
    flush_workqueue(system_unbound_wq);
    EXPECT_EQ(read_events().size(), 1u);
    EXPECT_EQ(hd->primary[0].state->fb, fb[0]);
    down_vblank();
  });
}

// A CRTC whose flip takes a target: the request hands the helper the
// target count (relative or absolute), the committed CRTC state carries it,
// and the flip completes with one event at the next vblank.  The helper
// refuses a flip of a CRTC that is off.
constexpr drm_crtc_funcs kTargetCrtcFuncs = {.reset = drm_atomic_helper_crtc_reset,
                                             .destroy = drm_crtc_cleanup,
                                             .page_flip = drm_atomic_helper_page_flip,
                                             .page_flip_target = drm_atomic_helper_page_flip_target,
                                             .atomic_duplicate_state = drm_atomic_helper_crtc_duplicate_state,
                                             .atomic_destroy_state = drm_atomic_helper_crtc_destroy_state,
                                             .get_vblank_counter = crtc_get_vblank_counter,
                                             .enable_vblank = crtc_enable_vblank,
                                             .disable_vblank = crtc_disable_vblank,
                                             .get_vblank_timestamp = crtc_get_vblank_timestamp};

TEST_F(VblankTest, a_targeted_flip_carries_its_target_into_the_committed_state) {
  crtc_funcs = &kTargetCrtcFuncs;
  on_board([&] {
    up_vblank(2);
    ASSERT_EQ(light(0), 0);
    drm_crtc* crtc = &hd->crtc[0];
    struct Case {
      const char* what;
      u32 flags;
      s32 sequence;  // relative: as given; absolute: added to the current count
    } cases[] = {
        {"relative 1", DRM_MODE_PAGE_FLIP_TARGET_RELATIVE, 1},
        {"relative 0", DRM_MODE_PAGE_FLIP_TARGET_RELATIVE, 0},
        {"absolute next", DRM_MODE_PAGE_FLIP_TARGET_ABSOLUTE, 1},
        {"no target: the next vblank", 0, 1},
    };
    int to = 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      drm_wait_vblank w{};  // start right after a vblank
      w.request.type = DRM_VBLANK_RELATIVE;
      w.request.sequence = 1;
      ASSERT_EQ(req(NR_WAIT_VBLANK, &w), 0);
      const u32 now = static_cast<u32>(count_of(dev, 0));
      drm_mode_crtc_page_flip_target pf{};
      pf.crtc_id = crtc->base.id;
      pf.fb_id = fb[to]->base.id;
      pf.flags = DRM_MODE_PAGE_FLIP_EVENT | c.flags;
      const bool absolute = c.flags == DRM_MODE_PAGE_FLIP_TARGET_ABSOLUTE;
      pf.sequence = c.flags ? (absolute ? now + c.sequence : static_cast<u32>(c.sequence)) : 0;
      const u32 refs = dev->vblank[0].refcount;
      ASSERT_EQ(req(NR_PAGE_FLIP, &pf), 0);
      EXPECT_EQ(crtc->state->target_vblank, now + static_cast<u32>(c.sequence));
      EXPECT_EQ(dev->vblank[0].refcount, refs + 1) << "the request's reference, the driver's to give back";
      drm_crtc_vblank_put(crtc);
      sleep_ms(25);
      flush_workqueue(system_unbound_wq);
      std::vector<drm_event_vblank> got = read_events();
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].base.type, DRM_EVENT_FLIP_COMPLETE);
      EXPECT_EQ(hd->primary[0].state->fb, fb[to]);
      to ^= 1;
    }
    // The second CRTC is off: the helper refuses without committing.
    drm_modeset_acquire_ctx direct;
    drm_modeset_acquire_init(&direct, 0);
    EXPECT_EQ(drm_atomic_helper_page_flip_target(&hd->crtc[1], fb[0], nullptr, 0, 5, &direct), -EINVAL);
    drm_modeset_drop_locks(&direct);
    drm_modeset_acquire_fini(&direct);
    EXPECT_EQ(hd->crtc[1].state->target_vblank, 0u);
    EXPECT_EQ(hd->primary[1].state->fb, nullptr);
    down_vblank();
  });
}

TEST_F(VblankTest, page_flip_refusals) {
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    drm_mode_fb_cmd2 cmd{};
    cmd.width = 1920, cmd.height = 1080, cmd.pixel_format = DRM_FORMAT_ARGB8888, cmd.pitches[0] = 1920 * 4;
    drm_framebuffer* argb = kmstest::test_fb_create(dev, nullptr, &cmd);
    ASSERT_FALSE(IS_ERR(argb));
    struct flip_case {
      const char* name;
      u32 flags, sequence, fb_id;
      int expected;
    };
    const flip_case cases[] = {
        {"sequence_without_target", 0, 5, fb[1]->base.id, -EINVAL},
        {"both_targets", DRM_MODE_PAGE_FLIP_TARGET, 0, fb[1]->base.id, -EINVAL},
        {"target_without_page_flip_target", DRM_MODE_PAGE_FLIP_TARGET_RELATIVE, 1, fb[1]->base.id, -EINVAL},
        {"unknown_flag", 0x10, 0, fb[1]->base.id, -EINVAL},
        {"async_not_allowed", DRM_MODE_PAGE_FLIP_ASYNC, 0, fb[1]->base.id, -EINVAL},
        {"other_fourcc", DRM_MODE_PAGE_FLIP_EVENT, 0, argb->base.id, -EINVAL},
        {"unknown_framebuffer", DRM_MODE_PAGE_FLIP_EVENT, 0, 9999, -ENOENT},
    };
    for (const flip_case& c : cases) {
      SCOPED_TRACE(c.name);
      drm_mode_crtc_page_flip_target pf{};
      pf.crtc_id = hd->crtc[0].base.id;
      pf.fb_id = c.fb_id;
      pf.flags = c.flags;
      pf.sequence = c.sequence;
      const int space = file->event_space;
      EXPECT_EQ(req(NR_PAGE_FLIP, &pf), c.expected);
      EXPECT_EQ(file->event_space, space) << "the event space is given back";
      EXPECT_EQ(hd->primary[0].state->fb, fb[0]);
    }
    drm_framebuffer_put(argb);
    down_vblank();
  });
}

int work_runs;
u64 work_ran_at;
void count_work(kthread_work* w) {
  work_runs++;
  work_ran_at = drm_vblank_count(to_drm_vblank_work(w)->vblank->dev, to_drm_vblank_work(w)->vblank->pipe);
}

TEST_F(VblankTest, vblank_work_runs_on_the_crtc_worker_at_its_count) {
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    ASSERT_NE(rec(0)->worker, nullptr);
    EXPECT_STREQ(rec(0)->worker->task->comm, "card0-crtc0");
    work_runs = 0;
    drm_vblank_work a{}, b{};
    drm_vblank_work_init(&a, &hd->crtc[0], count_work);
    drm_vblank_work_init(&b, &hd->crtc[0], count_work);
    const u64 c = drm_crtc_vblank_count(&hd->crtc[0]);
    ASSERT_EQ(drm_vblank_work_schedule(&a, c + 3, false), 1);
    EXPECT_EQ(rec(0)->refcount, 1u);
    EXPECT_EQ(drm_vblank_work_schedule(&a, c + 3, false), 0) << "same count: nothing to do";
    ASSERT_EQ(drm_vblank_work_schedule(&a, c + 2, false), 1);
    EXPECT_EQ(rec(0)->refcount, 1u) << "rescheduling keeps its one reference";
    sleep_ms(20);
    EXPECT_EQ(work_runs, 0);
    drm_vblank_work_flush(&a);
    EXPECT_EQ(work_runs, 1);
    EXPECT_EQ(work_ran_at, c + 2);
    EXPECT_EQ(rec(0)->refcount, 0u);
    // A count already passed runs at once; with nextonmiss at the next vblank.
    const u64 now = drm_crtc_vblank_count(&hd->crtc[0]);
    ASSERT_EQ(drm_vblank_work_schedule(&a, now - 5, false), 1);
    drm_vblank_work_flush(&a);
    EXPECT_EQ(work_runs, 2);
    EXPECT_EQ(work_ran_at, now);
    ASSERT_EQ(drm_vblank_work_schedule(&a, now - 5, true), 1);
    drm_vblank_work_flush(&a);
    EXPECT_EQ(work_runs, 3);
    EXPECT_GT(work_ran_at, now);
    // Cancel of a scheduled item gives its reference back; of an idle one, false.
    ASSERT_EQ(drm_vblank_work_schedule(&b, drm_crtc_vblank_count(&hd->crtc[0]) + 10, false), 1);
    EXPECT_TRUE(drm_vblank_work_cancel_sync(&b));
    EXPECT_FALSE(drm_vblank_work_cancel_sync(&b));
    EXPECT_EQ(rec(0)->refcount, 0u);
    // Turning the CRTC off drops scheduled items without running them.
    const u64 later = drm_crtc_vblank_count(&hd->crtc[0]) + 50;
    ASSERT_EQ(drm_vblank_work_schedule(&a, later, false), 1);
    ASSERT_EQ(drm_vblank_work_schedule(&b, later, false), 1);
    ASSERT_EQ(switch_off(0), 0);
    EXPECT_TRUE(list_empty(&a.node));
    EXPECT_TRUE(list_empty(&b.node));
    EXPECT_EQ(rec(0)->refcount, 1u) << "only the mode set's private reference";
    EXPECT_EQ(drm_vblank_work_schedule(&a, later, false), 0) << "nothing is scheduled while off";
    EXPECT_EQ(work_runs, 3);
    down_vblank();
  });
}

std::vector<std::pair<drm_flip_work*, void*>> flipped;
void record_flip(drm_flip_work* w, void* val) { flipped.emplace_back(w, val); }

TEST_F(VblankTest, flip_work_runs_every_committed_value_in_order) {
  on_board([&] {
    ASSERT_EQ(runtime_ready, true);
    flipped.clear();
    drm_flip_work w;
    drm_flip_work_init(&w, "test flip", record_flip);
    int values[4];
    drm_flip_work_queue(&w, &values[0]);
    drm_flip_work_queue(&w, &values[1]);
    drm_flip_work_commit(&w, system_wq);
    drm_flip_work_queue(&w, &values[2]);
    drm_flip_work_commit(&w, system_wq);
    drm_flip_work_queue(&w, &values[3]);  // queued, not committed
    flush_workqueue(system_wq);
    ASSERT_EQ(flipped.size(), 3u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(flipped[i].second, &values[i]);
    drm_flip_work_commit(&w, system_wq);
    flush_workqueue(system_wq);
    ASSERT_EQ(flipped.size(), 4u);
    EXPECT_EQ(flipped[3].second, &values[3]);
    drm_flip_work_cleanup(&w);
  });
}

TEST_F(VblankTest, cursor_requests_go_through_the_cursor_plane) {
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    drm_plane* cursor = &hd->cursor[0];
    drm_mode_cursor2 c2{};
    c2.flags = DRM_MODE_CURSOR_BO | DRM_MODE_CURSOR_MOVE;
    c2.crtc_id = hd->crtc[0].base.id;
    c2.x = 100, c2.y = 50, c2.width = 64, c2.height = 64, c2.handle = 7, c2.hot_x = 3, c2.hot_y = 5;
    ASSERT_EQ(req(NR_CURSOR2, &c2), 0);
    drm_framebuffer* image = cursor->state->fb;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format->format, DRM_FORMAT_ARGB8888);
    EXPECT_EQ(image->pitches[0], 256u);
    EXPECT_EQ(image->hot_x, 3);
    EXPECT_EQ(image->hot_y, 5);
    EXPECT_EQ(cursor->state->crtc, &hd->crtc[0]);
    EXPECT_EQ(cursor->state->crtc_x, 100);
    EXPECT_EQ(cursor->state->crtc_w, 64u);
    EXPECT_EQ(cursor->state->src_w, 64u << 16);
    // A move alone keeps the image.
    drm_mode_cursor c{};
    c.flags = DRM_MODE_CURSOR_MOVE;
    c.crtc_id = hd->crtc[0].base.id;
    c.x = -10, c.y = 20;
    ASSERT_EQ(req(NR_CURSOR, &c), 0);
    EXPECT_EQ(cursor->state->fb, image);
    EXPECT_EQ(cursor->state->crtc_x, -10);
    EXPECT_EQ(cursor->state->crtc_y, 20);
    EXPECT_EQ(hd->crtc[0].cursor_x, -10);
    // CURSOR carries no hot spot; a new image from it has 0, 0.
    c.flags = DRM_MODE_CURSOR_BO;
    c.width = c.height = 32;
    c.handle = 8;
    ASSERT_EQ(req(NR_CURSOR, &c), 0);
    EXPECT_EQ(cursor->state->fb->hot_x, 0);
    EXPECT_EQ(cursor->state->crtc_x, -10) << "the position stays";
    // Handle 0 hides it.
    c.handle = 0;
    ASSERT_EQ(req(NR_CURSOR, &c), 0);
    EXPECT_EQ(cursor->state->fb, nullptr);
    EXPECT_EQ(cursor->state->crtc, nullptr);
    // Bad flags and unknown CRTCs.
    c.flags = 4;
    EXPECT_EQ(req(NR_CURSOR, &c), -EINVAL);
    c.flags = 0;
    EXPECT_EQ(req(NR_CURSOR, &c), -EINVAL);
    c.flags = DRM_MODE_CURSOR_MOVE;
    c.crtc_id = 9999;
    EXPECT_EQ(req(NR_CURSOR, &c), -ENOENT);
    down_vblank();
  });
}

// The hardware counter jumps while the interrupt stays logically on and no
// interrupt arrives: the restore rebases `last` on the frames that passed by
// the clock, so the next interrupt adds exactly those and not the jump.
TEST_F(VblankTest, vblank_restore_counts_the_missed_frames_across_a_counter_reset) {
  const std::string b = on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    ASSERT_EQ(drm_crtc_vblank_get(&hd->crtc[0]), 0);
    sleep_ms(5);
    const u64 c0 = count_of(dev, 0);
    const u64 k0 = m.vblanks_at(m.crtc[0], machine.now_ns());
    m.crtc[0].irq_on = false;          // interrupts stop reaching the driver
    m.crtc[0].counter_base += 0x5000;  // and the hardware counter is reset
    sleep_ms(80);                      // about 5 frames
    drm_crtc_vblank_restore(&hd->crtc[0]);
    drm_crtc_vblank_restore(&hd->crtc[0]);  // warns once only
    EXPECT_EQ(count_of(dev, 0), c0) << "the count is not touched";
    m.crtc[0].irq_on = true;
    if (!m.crtc[0].timer) m.arm(0);
    sleep_ms(20);  // the next interrupts count
    const u64 k1 = m.vblanks_at(m.crtc[0], machine.now_ns());
    ASSERT_GE(k1 - k0, 5u);
    EXPECT_EQ(count_of(dev, 0) - c0, k1 - k0);
    drm_crtc_vblank_put(&hd->crtc[0]);
    down_vblank();
  });
  size_t warnings = 0;
  for (size_t at = b.find("drm_WARN_ON_ONCE(!dev->vblank_disable_immediate)"); at != std::string::npos;
       at = b.find("drm_WARN_ON_ONCE(!dev->vblank_disable_immediate)", at + 1))
    warnings++;
  EXPECT_EQ(warnings, 1u) << b;
  EXPECT_EQ(b.find("drm_WARN_ON_ONCE(!crtc->funcs->get_vblank_timestamp)"), std::string::npos) << b;
}

// MODESET_CTL does nothing and succeeds for a mode-setting driver, atomic or
// not, whatever it is given.
TEST_F(VblankTest, modeset_ctl_is_a_no_op_for_mode_setting_drivers) {
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(light(0), 0);
    const u32 refs = rec(0)->refcount;
    const u64 c0 = count_of(dev, 0);
    const drm_modeset_ctl cases[] = {{0, DRM_PRE_MODESET}, {0, DRM_POST_MODESET}, {5, DRM_PRE_MODESET}, {0, 9}};
    for (const u32 features : {u32{DRIVER_MODESET | DRIVER_ATOMIC}, u32{DRIVER_MODESET}}) {
      dev->driver_features = features;
      for (drm_modeset_ctl c : cases) {
        EXPECT_EQ(req(NR_MODESET_CTL, &c), 0) << c.crtc << " " << c.cmd;
        EXPECT_EQ(rec(0)->inmodeset, 0u);
        EXPECT_EQ(rec(0)->refcount, refs);
      }
    }
    dev->driver_features = ~0u;
    EXPECT_EQ(count_of(dev, 0), c0);
    down_vblank();
  });
}

// A driver of the old kind (no mode setting): pre takes a reference when
// vblank can be enabled and marks the mode set; post bumps the count once
// and drops what pre took; bad CRTCs and commands are refused.
TEST_F(VblankTest, modeset_ctl_of_a_legacy_driver_brackets_the_mode_set) {
  static constexpr drm_driver kLegacy = {.name = "legacytest", .desc = "legacy", .date = "20261215",
                                         .driver_features = DRIVER_LEGACY};
  on_board([&] {
    make_device(&kLegacy);
    ASSERT_EQ(drm_vblank_init(dev, 2), 0);
    auto ctl = [&](u32 crtc, u32 cmd) {
      drm_modeset_ctl c{crtc, cmd};
      return drm_modeset_ctl_ioctl(dev, &c, nullptr);
    };
    EXPECT_EQ(ctl(2, DRM_PRE_MODESET), -EINVAL);
    EXPECT_EQ(ctl(0, 3), -EINVAL);
    EXPECT_EQ(ctl(0, 0), -EINVAL);
    const u64 c0 = count_of(dev, 0);
    // Nothing can enable vblank without mode setting: no reference is kept.
    EXPECT_EQ(ctl(0, DRM_PRE_MODESET), 0);
    EXPECT_EQ(rec(0)->inmodeset, 0x1u);
    EXPECT_EQ(rec(0)->refcount, 0u);
    EXPECT_EQ(ctl(0, DRM_PRE_MODESET), 0);
    EXPECT_EQ(rec(0)->inmodeset, 0x1u);
    EXPECT_EQ(ctl(0, DRM_POST_MODESET), 0);
    EXPECT_EQ(rec(0)->inmodeset, 0u);
    EXPECT_EQ(count_of(dev, 0), c0 + 1);
    EXPECT_EQ(ctl(0, DRM_POST_MODESET), 0) << "a second post does nothing";
    EXPECT_EQ(count_of(dev, 0), c0 + 1);
    EXPECT_EQ(rec(1)->inmodeset, 0u);
    drm_dev_put(dev);
    dev = nullptr;
    drm_core_exit();
  });
}

// CURSOR and CURSOR2 on a CRTC without a cursor plane use the CRTC's cursor
// slots: cursor_set2 before cursor_set, -6 with neither, -14 for a move
// without cursor_move; a failed image skips the move.
struct slot_log {
  std::vector<std::string> calls;
  int set_result = 0;
};
slot_log* slots;
int slot_set(drm_crtc*, drm_file*, u32 handle, u32 w, u32 h) {
  slots->calls.push_back("set " + std::to_string(handle) + " " + std::to_string(w) + "x" + std::to_string(h));
  return slots->set_result;
}
int slot_set2(drm_crtc*, drm_file*, u32 handle, u32 w, u32 h, s32 hx, s32 hy) {
  slots->calls.push_back("set2 " + std::to_string(handle) + " " + std::to_string(w) + "x" + std::to_string(h) +
                         " " + std::to_string(hx) + "," + std::to_string(hy));
  return slots->set_result;
}
int slot_move(drm_crtc*, int x, int y) {
  slots->calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  return 0;
}

TEST_F(VblankTest, cursor_requests_without_a_cursor_plane_use_the_crtc_slots) {
  static drm_crtc_funcs funcs = kCrtcFuncs;
  slot_log log;
  slots = &log;
  with_cursor_plane = false;
  crtc_funcs = &funcs;
  on_board([&] {
    up_vblank(1);
    ASSERT_EQ(hd->crtc[0].cursor, nullptr);
    const struct {
      const char* name;
      bool set, set2, move;
      u32 nr, flags;
      int set_result;
      long want;
      std::vector<std::string> calls;
    } cases[] = {
        {"CURSOR2 prefers set2", true, true, true, NR_CURSOR2, DRM_MODE_CURSOR_BO | DRM_MODE_CURSOR_MOVE, 0, 0,
         {"set2 7 64x64 3,5", "move 100,-20"}},
        {"CURSOR gives set2 a hot spot of 0", true, true, true, NR_CURSOR, DRM_MODE_CURSOR_BO, 0, 0,
         {"set2 7 64x64 0,0"}},
        {"set alone", true, false, true, NR_CURSOR2, DRM_MODE_CURSOR_BO, 0, 0, {"set 7 64x64"}},
        {"no image slot", false, false, true, NR_CURSOR2, DRM_MODE_CURSOR_BO | DRM_MODE_CURSOR_MOVE, 0, -ENXIO, {}},
        {"a move alone", false, false, true, NR_CURSOR, DRM_MODE_CURSOR_MOVE, 0, 0, {"move 100,-20"}},
        {"no move slot", true, true, false, NR_CURSOR2, DRM_MODE_CURSOR_BO | DRM_MODE_CURSOR_MOVE, 0, -EFAULT,
         {"set2 7 64x64 3,5"}},
        {"a failed image skips the move", true, true, true, NR_CURSOR2, DRM_MODE_CURSOR_BO | DRM_MODE_CURSOR_MOVE,
         -ENOMEM, -ENOMEM, {"set2 7 64x64 3,5"}},
    };
    for (const auto& k : cases) {
      funcs.cursor_set = k.set ? slot_set : nullptr;
      funcs.cursor_set2 = k.set2 ? slot_set2 : nullptr;
      funcs.cursor_move = k.move ? slot_move : nullptr;
      log.calls.clear();
      log.set_result = k.set_result;
      long r;
      if (k.nr == NR_CURSOR2) {
        drm_mode_cursor2 c{};
        c.flags = k.flags, c.crtc_id = hd->crtc[0].base.id, c.x = 100, c.y = -20, c.width = c.height = 64;
        c.handle = 7, c.hot_x = 3, c.hot_y = 5;
        r = req(NR_CURSOR2, &c);
      } else {
        drm_mode_cursor c{};
        c.flags = k.flags, c.crtc_id = hd->crtc[0].base.id, c.x = 100, c.y = -20, c.width = c.height = 64;
        c.handle = 7;
        r = req(NR_CURSOR, &c);
      }
      EXPECT_EQ(r, k.want) << k.name;
      EXPECT_EQ(log.calls, k.calls) << k.name;
    }
    down_vblank();
  });
}

}  // namespace
}  // namespace vbltest
