// The eDP receiver-ready waits around the backlight switch, against a sink
// on the AUX channel: which sinks are asked, how long T7 waits for receive
// port 0 to be in sync, how many sink-status polls T9 makes, and that a
// failed AUX read ends either wait.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "include/kernel/timer.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dceedpready {

using orv::u64;

constexpr uint32_t kSinkStatus = 0x205, kEdpRev = 0x700;

class DcePanelEdpReady : public ddcaux::DdcAuxTest {
 protected:
  orv::dc_sink local{};
  int status_reads = 0;
  int in_sync_at = -1;   // the status read from which receive port 0 is in sync; -1 never
  uint8_t busy = 0x1;    // the status before that

  void SetUp() override {
    DdcAuxTest::SetUp();
    link.local_sink = &local;
    sink.dpcd[kEdpRev] = 0x2;
    sink.on_read = [this](uint32_t address, uint8_t* v) {
      if (address != kSinkStatus) return false;
      const int n = status_reads++;
      *v = in_sync_at >= 0 && n >= in_sync_at ? (busy ? 0 : 0x1) : busy;
      return true;
    };
  }
  u64 run_ms(void (*fn)(orv::dc_link*)) {
    u64 t0 = 0, t1 = 0;
    run([&] {
      t0 = static_cast<u64>(orv::ktime_get_raw_ns());
      fn(&link);
      t1 = static_cast<u64>(orv::ktime_get_raw_ns());
    });
    return (t1 - t0) / 1000000;
  }
};

TEST_F(DcePanelEdpReady, t7_waits_for_port_0_in_sync_up_to_50_ms_then_the_extra_t7) {
  struct Case {
    const char* what;
    uint8_t rev;
    int in_sync_at;
    uint32_t extra_t7;
    int min_reads, max_reads;
    u64 min_ms, max_ms;
  };
  busy = 0;   // not in sync: status 0; in sync: bit 0
  const Case cases[] = {
      {"in sync at once", 2, 0, 0, 1, 1, 0, 2},
      {"in sync at the fourth read", 1, 3, 0, 4, 4, 0, 3},
      {"never in sync", 2, -1, 0, 400, 499, 50, 55},   // the clock ends it,
      {"eDP 1.1: not asked", 0, -1, 0, 0, 0, 0, 2},
      {"extra T7 after the wait", 2, 0, 30, 1, 1, 30, 45},
      {"extra T7 without a 1.2 sink", 0, -1, 30, 0, 0, 30, 45},
  };
  for (const Case& c : cases) {
    sink.dpcd[kEdpRev] = c.rev;
    in_sync_at = c.in_sync_at;
    status_reads = 0;
    local.edid_caps.panel_patch.extra_t7_ms = c.extra_t7;
    const u64 took = run_ms(orv::edp_receiver_ready_T7);
    EXPECT_GE(status_reads, c.min_reads) << c.what;
    EXPECT_LE(status_reads, c.max_reads) << c.what;
    EXPECT_GE(took, c.min_ms) << c.what;
    EXPECT_LT(took, c.max_ms) << c.what;
  }
}

TEST_F(DcePanelEdpReady, t9_polls_the_sink_status_while_it_is_busy_at_most_50_times) {
  struct Case {
    const char* what;
    uint8_t rev;
    int idle_at;   // the read from which the status is 0; -1 never
    int want_reads;
  };
  busy = 0x1;
  const Case cases[] = {
      {"idle at once", 2, 0, 1},
      {"idle at the sixth read", 2, 5, 6},
      {"busy throughout", 1, -1, 50},
      {"eDP 1.1: not asked", 0, -1, 0},
  };
  for (const Case& c : cases) {
    sink.dpcd[kEdpRev] = c.rev;
    in_sync_at = c.idle_at;
    status_reads = 0;
    const u64 took = run_ms(orv::edp_receiver_ready_T9);
    EXPECT_EQ(status_reads, c.want_reads) << c.what;
    EXPECT_LT(took, 20u) << c.what;
  }
}

TEST_F(DcePanelEdpReady, a_sink_that_does_not_answer_ends_the_waits) {
  sink.dpcd[kEdpRev] = 2;
  in_sync_at = -1;
  busy = 0;
  // The revision reads, then every status read fails.
  sink.add(sim::DpSink::Fault::kNone, 1);
  sink.add(sim::DpSink::Fault::kNativeNack, 1000);
  u64 took = run_ms(orv::edp_receiver_ready_T7);
  EXPECT_LT(took, 50u);
  EXPECT_EQ(status_reads, 0);
  sink.script.clear();
  sink.add(sim::DpSink::Fault::kNativeNack, 1000);   // the revision does not read
  took = run_ms(orv::edp_receiver_ready_T9);
  EXPECT_EQ(status_reads, 0);
  EXPECT_LT(took, 50u);
}

TEST_F(DcePanelEdpReady, the_extra_backlight_off_delay_is_slept_when_set) {
  for (const uint32_t extra : {0u, 40u}) {
    local.edid_caps.panel_patch.extra_delay_backlight_off = extra;
    const u64 took = run_ms(orv::edp_add_delay_for_T9);
    EXPECT_GE(took, extra);
    EXPECT_LT(took, extra + 15);
    EXPECT_EQ(sink.trace.size(), 0u);
  }
  link.local_sink = nullptr;
  EXPECT_LT(run_ms(orv::edp_add_delay_for_T9), 2u);
}

}  // namespace dceedpready
