// Time: conversions, the exact 64-bit division, busy waits and sleeps in
// ticks, and the timers "ktimer" fires.
#include <atomic>
#include <vector>

#include "fixture.h"
#include "include/kernel/timer.h"

namespace {

using schedtest::count_of;
using schedtest::Runtime;
using namespace orv;

// Ticks here last 10 ms and partial ticks round up, so a delay is not cut short: 1 ms and 10 ms
// both give 1 tick, 11 ms gives 2. A negative millisecond count becomes the cap 0x3ffffffe instead
// of wrapping.
TEST(time_conversions, tick_and_timespec_rules) {
  EXPECT_EQ(msecs_to_jiffies(0), 0u);
  EXPECT_EQ(msecs_to_jiffies(1), 1u);
  EXPECT_EQ(msecs_to_jiffies(10), 1u);
  EXPECT_EQ(msecs_to_jiffies(11), 2u);
  EXPECT_EQ(msecs_to_jiffies(-1), 0x3ffffffeu);
  EXPECT_EQ(usecs_to_jiffies(1), 1u);
  EXPECT_EQ(usecs_to_jiffies(10000), 1u);
  // The cap comes back here too, although dividing 4294947297 us by 10000 would give only 429495
  // ticks.
  EXPECT_EQ(usecs_to_jiffies(0xffffb1e1u), 0x3ffffffeu);
  EXPECT_EQ(jiffies_to_msecs(7), 70u);
  EXPECT_EQ(jiffies64_to_nsecs(3), 30000000u);
  const timespec64 minus_one = ns_to_timespec64(-1);
  EXPECT_EQ(minus_one.tv_sec, -1);
  EXPECT_EQ(minus_one.tv_nsec, 999999999);
  const timespec64 t = ns_to_timespec64(1500000000);
  EXPECT_EQ(t.tv_sec, 1);
  EXPECT_EQ(t.tv_nsec, 500000000);
  // Seconds round towards minus infinity so that tv_nsec stays within 0 to 999999999: -1.5 s is -2
  // s plus 500000000 ns.
  const timespec64 neg = ns_to_timespec64(-1500000000);
  EXPECT_EQ(neg.tv_sec, -2);
  EXPECT_EQ(neg.tv_nsec, 500000000);
  EXPECT_EQ(ktime_add_safe(KTIME_MAX - 1, 5), KTIME_MAX);
  EXPECT_EQ(ktime_add_safe(3, 4), 7);
  EXPECT_EQ(ktime_add_safe(0, 5), 5);  // a sum equal to an operand is no overflow
}

struct div_case {
  int64_t dividend, divisor;
};

// The quotient is exact for every positive divisor, also those of 2^32 and
// more (shifting both down would lose the low bits of the divisor).
TEST(time_conversions, div64_s64_is_exact_for_every_divisor) {
  // The expected value is the built-in quotient, which truncates towards zero, so -1000 / 7 must
  // give -142. INT64_MIN is included because its magnitude does not fit in int64_t, and the last
  // pair must give 0.
  const div_case cases[] = {
      {1000, 7},
      {-1000, 7},
      {INT64_MAX, 1},
      {INT64_MIN, 1},
      {INT64_MAX, 0x100000001ll},
      {INT64_MAX, 0x1ffffffffll},
      {-INT64_MAX, 0x1ffffffffll},
      {0x7654321012345678ll, 0x123456789ll},
      {100000000000ll, 4999999999ll},
      {5000000000ll * 7 + 3, 5000000000ll},
      {INT64_MAX, INT64_MAX},
      {INT64_MAX - 1, INT64_MAX},
  };
  for (const div_case& c : cases)
    EXPECT_EQ(div64_s64(c.dividend, c.divisor), c.dividend / c.divisor) << c.dividend << " / " << c.divisor;
}

TEST_F(Runtime, delays_read_the_clock_without_an_os_call_and_sleeps_count_ticks) {
  run([] {
    // udelay: the counter alone (each read costs the model 500 ns).
    const uint64_t before = GetClockNs();
    udelay(100);
    const uint64_t took = GetClockNs() - before - 500;  // the second GetClockNs
    EXPECT_GE(took, 100000u);
    EXPECT_LT(took, 102000u);
    const ktime_t k0 = ktime_get();
    // The argument is not in microseconds: 50 times 4295 has to last at least 50000 ns.
    const_udelay(50 * 4295);
    EXPECT_GE(ktime_get() - k0, 50000);
    // The expected count is the time rounded up to ticks plus one: 0 ms takes 1, 10 ms takes 2, 11
    // ms takes 3 and 25 ms takes 4. Minimum and maximum are equal, so the count is exact.
    struct { int ms; uint32_t min_ticks, max_ticks; } cases[] = {{0, 1, 1}, {10, 2, 2}, {11, 3, 3}, {25, 4, 4}};
    for (auto& c : cases) {
      Delay(1);  // start on a tick boundary
      const uint32_t start = GetTimerTicks();
      msleep(c.ms);
      EXPECT_GE(GetTimerTicks() - start, c.min_ticks) << c.ms;
      EXPECT_LE(GetTimerTicks() - start, c.max_ticks) << c.ms;
    }
    // Refresh jiffies before comparing it with the live tick counter; the tests that compute an
    // expiry from it do the same first.
    jiffies_update();
    EXPECT_EQ(jiffies, GetTimerTicks());
    EXPECT_EQ(get_jiffies_64() & 0xffffffffu, jiffies);
  });
}

std::vector<uint32_t> fired_at;
timer_list rearm;
// Starts at a value the test does not expect, so the 0 checked at the end proves that the callback
// stored a result.
int del_sync_result = -2;

void rearming(timer_list* t) {
  fired_at.push_back(uint32_t(jiffies));
  // Waiting here would mean waiting for itself. The result is 0 because the timer is no longer
  // pending while its callback runs. The call must come before mod_timer, or it would delete the
  // new arming.
  del_sync_result = del_timer_sync(t);  // from its own callback: no wait
  // The firing is recorded before the test of the size, so runs one to four re-arm and the fifth
  // does not.
  if (fired_at.size() < 5) mod_timer(t, jiffies + 3);
}

TEST_F(Runtime, a_tick_timer_re_armed_from_its_own_callback_fires_again) {
  run([] {
    timer_setup(&rearm, rearming, 0);
    jiffies_update();
    const uint32_t start = jiffies;
    EXPECT_EQ(mod_timer(&rearm, start - 10), 0);  // already past: next pass
    // 30 ticks are ample: the first firing comes within 1 tick and the other four take 3 ticks
    // each, 13 in all.
    msleep(300);
    ASSERT_EQ(fired_at.size(), 5u);
    EXPECT_LE(fired_at[0] - start, 1u);
    for (size_t i = 1; i < fired_at.size(); ++i) EXPECT_EQ(fired_at[i] - fired_at[i - 1], 3u);
    EXPECT_EQ(del_sync_result, 0);
    EXPECT_FALSE(timer_pending(&rearm));
  });
}

std::atomic<int> plain_fired{0};
void count_fire(timer_list*) { ++plain_fired; }

TEST_F(Runtime, mod_del_and_reduce_of_tick_timers) {
  run([] {
    // Static, because an armed timer is linked into the runtime's lists and must not vanish with a
    // stack frame.
    static timer_list a, b;
    timer_setup(&a, count_fire, 0);
    timer_setup(&b, count_fire, 0);
    jiffies_update();
    // The result tells whether the timer was pending before the call: 0 for idle, 1 for already
    // armed.
    EXPECT_EQ(mod_timer(&a, jiffies + 50), 0);
    EXPECT_EQ(mod_timer(&a, jiffies + 5), 1);  // moved
    // Unlike mod_timer, this form leaves an idle timer idle.
    EXPECT_EQ(mod_timer_pending(&b, jiffies + 5), 0);
    EXPECT_FALSE(timer_pending(&b));
    EXPECT_EQ(mod_timer(&b, jiffies + 3), 0);
    EXPECT_EQ(timer_reduce(&b, jiffies + 40), 1);  // later: unchanged
    EXPECT_EQ(b.expires, jiffies + 3);
    EXPECT_EQ(del_timer(&b), 1);
    EXPECT_EQ(del_timer(&b), 0);
    EXPECT_EQ(timer_reduce(&b, jiffies + 40), 0);  // idle: armed whatever its old expiry
    EXPECT_TRUE(timer_pending(&b));
    EXPECT_EQ(b.expires, jiffies + 40);
    EXPECT_EQ(del_timer(&b), 1);
    // A timer that is not running: try_to_del_timer_sync deletes it at once.
    EXPECT_EQ(mod_timer(&b, jiffies + 3), 0);
    EXPECT_EQ(try_to_del_timer_sync(&b), 1);
    EXPECT_EQ(try_to_del_timer_sync(&b), 0);
    EXPECT_FALSE(timer_pending(&b));
    // Ten ticks cover the expiry of a at 5 and the deleted expiries of b at 3. A count of 1
    // therefore shows that a fired once, not also at its first expiry, and that b did not fire.
    msleep(100);
    EXPECT_EQ(plain_fired.load(), 1);
  });
}

// A callback that sleeps a few ticks on the timer thread, so that another
// thread can find it running.
std::atomic<int> slow_callback{0};
void slow_tick_fn(timer_list*) {
  slow_callback = 1;
  // The sleep keeps state 1 visible for several ticks; state 2 is set only once the callback is
  // about to end.
  schedule_timeout_uninterruptible(5);
  slow_callback = 2;
}
hrtimer_restart slow_hr_fn(hrtimer*) {
  slow_callback = 1;
  schedule_timeout_uninterruptible(5);
  slow_callback = 2;
  return HRTIMER_NORESTART;
}

TEST_F(Runtime, del_timer_sync_and_hrtimer_cancel_wait_for_a_running_callback) {
  run([] {
    slow_callback = 0;
    static timer_list t;
    timer_setup(&t, slow_tick_fn, 0);
    jiffies_update();
    mod_timer(&t, jiffies + 1);
    while (slow_callback.load() == 0) msleep(1);
    EXPECT_EQ(try_to_del_timer_sync(&t), -1);
    // The call waits, yet returns 0, since the timer had already left the list and nothing pending
    // was deleted. The state 2 checked next is what proves the wait.
    EXPECT_EQ(del_timer_sync(&t), 0);
    EXPECT_EQ(slow_callback.load(), 2);
    slow_callback = 0;
    static hrtimer h;
    hrtimer_init(&h, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
    h.function = slow_hr_fn;
    hrtimer_start(&h, 1000000, HRTIMER_MODE_REL);
    while (slow_callback.load() == 0) msleep(1);
    EXPECT_EQ(hrtimer_try_to_cancel(&h), -1);
    EXPECT_EQ(hrtimer_cancel(&h), 0);
    EXPECT_EQ(slow_callback.load(), 2);
  });
}

struct hr_counter {
  hrtimer timer;
  std::vector<ktime_t> at;
};
hr_counter periodic;

hrtimer_restart every_5ms(hrtimer* t) {
  periodic.at.push_back(ktime_get());
  // Moves the expiry past the present in 5 ms steps. Timers are served once per 10 ms tick, so the
  // runs are still about 10 ms apart.
  hrtimer_forward_now(t, 5000000);
  // The time is stored first, so the sixth run sees a size of 6 and stops the timer.
  return periodic.at.size() < 6 ? HRTIMER_RESTART : HRTIMER_NORESTART;
}

TEST_F(Runtime, an_hrtimer_forwarded_by_5ms_fires_at_most_once_a_tick) {
  run([] {
    hrtimer_init(&periodic.timer, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
    periodic.timer.function = every_5ms;
    hrtimer_start(&periodic.timer, 1000000, HRTIMER_MODE_REL);
    EXPECT_TRUE(hrtimer_active(&periodic.timer));
    msleep(200);
    ASSERT_EQ(periodic.at.size(), 6u);
    for (size_t i = 1; i < periodic.at.size(); ++i) {
      EXPECT_GE(periodic.at[i] - periodic.at[i - 1], 9000000) << i;
      EXPECT_LE(periodic.at[i] - periodic.at[i - 1], 11000000) << i;
    }
    EXPECT_FALSE(hrtimer_active(&periodic.timer));
  });
}

// Callback for timers that must stay silent: any call fails the test.
hrtimer_restart never(hrtimer*) {
  ADD_FAILURE() << "fired";
  return HRTIMER_NORESTART;
}

TEST_F(Runtime, hrtimer_limits_saturate_and_the_65th_is_refused) {
  run([] {
    static hrtimer far, many[65];
    hrtimer_init(&far, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
    far.function = never;
    // Adding the current time to this relative expiry would overflow, so it must stick at
    // KTIME_MAX rather than wrap into the past and fire.
    hrtimer_start_range_ns(&far, KTIME_MAX - 10, 100, HRTIMER_MODE_REL);
    EXPECT_EQ(far.expires, KTIME_MAX);
    for (hrtimer& h : many) {
      hrtimer_init(&h, CLOCK_MONOTONIC, HRTIMER_MODE_ABS);
      h.function = never;
    }
    // With far already armed, these 63 fill all 64 slots; many[62] is the last to fit.
    for (int i = 0; i < 63; ++i) hrtimer_start(&many[i], KTIME_MAX, HRTIMER_MODE_ABS);
    EXPECT_TRUE(many[62].state & 1);
    hrtimer_start(&many[63], KTIME_MAX, HRTIMER_MODE_ABS);  // the 65th armed
    EXPECT_FALSE(many[63].state & 1);
    EXPECT_FALSE(hrtimer_active(&many[63]));
    EXPECT_EQ(hrtimer_try_to_cancel(&many[0]), 1);
    EXPECT_EQ(hrtimer_try_to_cancel(&many[0]), 0);
    hrtimer_start(&many[64], KTIME_MAX, HRTIMER_MODE_ABS);  // a freed slot serves again
    EXPECT_TRUE(many[64].state & 1);
    // Gives the timer thread a few ticks in which a wrongly handled KTIME_MAX expiry would show up
    // through never.
    msleep(30);
    // Frees the slots for later users; the loop also covers entries that are not armed, such as
    // many[0] and many[63].
    for (hrtimer& h : many) hrtimer_cancel(&h);
    hrtimer_cancel(&far);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/time:415\n"), 1);
}

// hrtimer_forward relies on the division: with an interval above 2^32 ns the
// overrun count and the new expiry are exact.
TEST_F(Runtime, hrtimer_forward_counts_exactly_with_long_intervals) {
  run([] {
    hrtimer h;
    hrtimer_init(&h, CLOCK_MONOTONIC, HRTIMER_MODE_ABS);
    const ktime_t interval = 0x1ffffffffll;  // about 8.6 s
    h.expires = h.soft_expires = 1000;
    // 5 ns after the 37th period: the division gives 37, and one more step is needed to pass now,
    // hence 38 overruns.
    const ktime_t now = 1000 + 37 * interval + 5;
    EXPECT_EQ(hrtimer_forward(&h, now, interval), 38u);
    EXPECT_EQ(h.expires, 1000 + 38 * interval);
    EXPECT_GT(h.expires, now);
    EXPECT_EQ(hrtimer_forward(&h, now, interval), 0u);  // already after now
    // Expiring exactly now counts as one overrun.
    h.expires = h.soft_expires = now;
    EXPECT_EQ(hrtimer_forward(&h, now, interval), 1u);
    EXPECT_EQ(h.expires, now + interval);
    // The state is set by hand, without starting the timer. A refused call returns 0, leaves
    // expires alone and logs the single warning counted after the run.
    h.state = 1;  // armed: refused
    h.expires = 0;
    EXPECT_EQ(hrtimer_forward(&h, now, interval), 0u);
    EXPECT_EQ(h.expires, 0);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/time:481\n"), 1);
}

}  // namespace
