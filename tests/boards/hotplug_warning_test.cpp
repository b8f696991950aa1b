// Hot-plug stories whose failures the Display Core's checks once took for
// driver faults: each places the failure at a chosen moment (a receiver
// that does not answer its capability read, a hub pulled while a mode
// request waits to light one of its monitors, a hub that refuses the
// payload table's entry) and must end without a warning line, with the
// failure's own line in the log, and with the next request lighting the
// monitor pixel for pixel.
//
// - A DSC stream switched off by a pull stays off through a plug whose
//   detection fails: the next pull does not switch it off again (its DSC
//   block was disabled twice, "already disabled").
// - An MST stream enabled after its hub's manager stopped, or on a branch
//   that took no table entry, is a failed allocation: logged, the link's
//   table kept, no warning about a table without the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_dp_helper.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "runtime/os/orvaleos.h"
#include "sim/display/dp_sink.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace hotplug_warning {
namespace {

namespace fx = sim::fixtures;

orv::zeduve_device* device() {
  orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
  void* dv = p ? orv::pci_get_drvdata(p) : nullptr;
  return dv ? orv::drm_to_adev(static_cast<orv::drm_device*>(dv)) : nullptr;
}

// A program's code 2 request, on its own thread; the caller runs the
// machine until it answers.
uint32_t spawn_request(sim::Machine& m, uint32_t w, uint32_t h, int32_t* answer) {
  return m.spawn_program([&m, w, h, answer] {
    auto* set = static_cast<uint32_t*>(m.user_alloc(16));
    set[0] = w, set[1] = h, set[2] = 32, set[3] = 0;
    *answer = m.call_service("DISPLAY", 2, set, 16, nullptr, 0);
  });
}

int32_t request(sim::Machine& m, uint32_t w, uint32_t h) {
  int32_t answer = -1;
  m.wait_thread(spawn_request(m, w, h, &answer));
  m.run_for_ms(300);
  return answer;
}

sim::DpSink* receiver(sim::Gpu& gpu, const std::string& connector) {
  sim::BoardConnector c;
  if (!sim::find_board_connector(gpu.profile().chip, connector, &c) || c.ddc_line < 0) return nullptr;
  return gpu.dp_receiver(size_t(c.ddc_line));
}

int pin_of(sim::Gpu& gpu, const std::string& connector) {
  sim::BoardConnector c;
  return sim::find_board_connector(gpu.profile().chip, connector, &c) ? c.hpd_pin : -1;
}

// The DSC monitor lit compressed on DP-1, pulled, plugged with its
// receiver refusing the capability read (the detection fails: no connector
// update, no commit), pulled again, then plugged as it is and lit.
void dsc_pulled_across_a_failed_detection(sim::Machine& m, sim::Gpu& gpu, std::vector<std::string>* steps) {
  EXPECT_EQ(request(m, 1280, 1024), 0);
  steps->push_back("lit: " + gpu.sink_dsc_summary(pin_of(gpu, "DP-1")));
  sim::unplug_monitor(gpu, "DP-1");
  m.run_for_ms(300);
  sim::plug_monitor(gpu, "DP-1", sim::MonitorModel::DpDsc);
  sim::DpSink* rx = receiver(gpu, "DP-1");
  ASSERT_NE(rx, nullptr);
  rx->refuse = [](uint8_t, uint32_t address) { return address == orv::DP_DPCD_REV; };
  m.run_for_ms(300);
  sim::unplug_monitor(gpu, "DP-1");
  m.run_for_ms(300);
  sim::plug_monitor(gpu, "DP-1", sim::MonitorModel::DpDsc);
  m.run_for_ms(300);
  EXPECT_EQ(request(m, 1280, 1024), 0);
  steps->push_back("lit again: " + gpu.sink_dsc_summary(pin_of(gpu, "DP-1")));
}

// The link of the named connector.
orv::dc_link* link_of(const char* name) {
  orv::drm_device* dev = orv::adev_to_drm(device());
  orv::drm_connector_list_iter it;
  orv::drm_connector* c;
  orv::dc_link* link = nullptr;
  orv::drm_connector_list_iter_begin(dev, &it);
  drm_for_each_connector_iter(c, &it) if (!strcmp(c->name, name)) link = orv::to_zeduve_dm_connector(c)->dc_link;
  orv::drm_connector_list_iter_end(&it);
  return link;
}

// A mode request for the monitor behind the hub on DP-2, whose commit waits
// for dc_lock (held here) while the hub is pulled, its detection (made under
// the lock as the hot-plug work makes it) stops the hub's manager, and the
// hub is plugged back: the commit then trains the new hub's link and
// enables the MST stream with the manager stopped.  The plug's detection
// starts the manager again, and the next request lights the hub's monitor.
void hub_gone_before_the_enable(sim::Machine& m, sim::Gpu& gpu, std::vector<std::string>* steps) {
  orv::zeduve_device* adev = nullptr;
  orv::dc_link* link = nullptr;
  m.run_kernel([&] {
    adev = device();
    link = link_of("DP-2");
  });
  ASSERT_TRUE(adev && link);
  bool release = false, held = false, detected = false;
  const uint32_t holder = m.spawn_program([&] {
    orv::mutex_lock(&adev->dm.dc_lock);
    held = true;
    while (!release) Delay(1);
    sim::unplug_monitor(gpu, "DP-2");
    detected = orv::dc_link_detect(link, orv::DETECT_REASON_HPD);
    sim::plug_hub(gpu, "DP-2", {sim::MonitorModel::Fixture, sim::MonitorModel::Sxga});
    orv::mutex_unlock(&adev->dm.dc_lock);
  });
  m.run_for_ms(20);
  ASSERT_TRUE(held);
  int32_t answer = 1;
  const uint32_t req = spawn_request(m, 1024, 768, &answer);
  m.run_for_ms(300);
  int waiting = 0;
  orv::list_head* pos;
  list_for_each(pos, &adev->dm.dc_lock.wait_list) ++waiting;
  steps->push_back(answer == 1 && waiting == 1 ? "the commit waits" : "answered " + std::to_string(answer));
  release = true;
  m.wait_thread(holder);
  m.wait_thread(req);
  steps->push_back(std::string(detected ? "detected" : "not detected") + ", answered " + std::to_string(answer));
  m.run_for_ms(1000);
  EXPECT_EQ(request(m, 1920, 1080), 0);
}

// The hub refuses the payload table's entry of a mode request's stream
// (a NACK for the write at DPCD 0x1C0), then takes it for the next one.
void hub_refuses_the_table_entry(sim::Machine& m, sim::Gpu& gpu, std::vector<std::string>* steps) {
  sim::DpSink* rx = receiver(gpu, "DP-2");
  ASSERT_NE(rx, nullptr);
  int refused = 0;
  rx->refuse = [&refused](uint8_t request, uint32_t address) {
    const bool refuse = (request & 0xF) == 0x8 && address == orv::DP_PAYLOAD_ALLOCATE_SET;
    refused += refuse;
    return refuse;
  };
  const int32_t answer = request(m, 1024, 768);
  rx->refuse = nullptr;
  steps->push_back("refused " + std::to_string(refused > 0) + ", answered " + std::to_string(answer));
  EXPECT_EQ(request(m, 1920, 1080), 0);
}

struct Case {
  const char* name;
  const char* row;                     // the board and path
  std::vector<const char*> plugs;      // the monitors before start-up
  void (*story)(sim::Machine&, sim::Gpu&, std::vector<std::string>*);
  const char* failure;                 // the line the failure logs
  std::vector<std::string> steps;      // what the story saw
  const char* lit;                     // the verdict of the desktop's monitor at the end
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FailedHotPlugStep : public ::testing::TestWithParam<Case> {};

TEST_P(FailedHotPlugStep, logs_the_failure_and_warns_nothing) {
  const Case& k = GetParam();
  fx::Scenario s;
  ASSERT_TRUE(fx::find_boot(k.row, &s.boot)) << k.row;
  std::string why;
  for (const char* p : k.plugs) {
    s.plugs.emplace_back();
    ASSERT_TRUE(fx::parse_plug(p, &s.plugs.back(), &why)) << why;
  }
  std::vector<std::string> steps;
  s.start = [&](sim::Machine& m, sim::Gpu& gpu) { k.story(m, gpu, &steps); };
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  ASSERT_FALSE(o.boot.hung) << o.boot.board;
  EXPECT_NE(o.boot.board.find(k.failure), std::string::npos) << o.boot.board;
  EXPECT_EQ(o.warnings, std::vector<std::string>{}) << o.boot.board;
  EXPECT_EQ(o.timeouts, std::vector<std::string>{});
  EXPECT_EQ(steps, k.steps) << o.boot.board;
  std::vector<std::string> lit;
  for (const fx::ScreenView& v : o.screens)
    if (v.lit) lit.push_back(v.connector + " " + v.verdict());
  EXPECT_EQ(lit, std::vector<std::string>{k.lit});
}

const Case kCases[] = {
    {"dsc_stream_pulled_twice_across_a_failed_detection", "ZIZA10_7310_dc_DP", {"DP-1=dpdsc"},
     dsc_pulled_across_a_failed_detection, "retrieve_link_cap: Read receiver caps dpcd data failed.",
     {"lit: DSC 16.000 bpp, 2 slices", "lit again: DSC 16.000 bpp, 2 slices"}, "DP-1 5120x2880 scaled"},
    {"mst_stream_enabled_after_its_hub_left", "ROROZE_ZARUZOR_73A0_dc_DP", {"DP-2=hub:fhd,sxga"},
     hub_gone_before_the_enable, "Failed to updateMST allocation table forpipe idx:", {"the commit waits", "detected, answered 0"},
     "DP-2.1 1920x1080 exact"},
    {"mst_table_entry_refused", "ROROZE_ZARUZOR_73A0_dc_DP", {"DP-2=hub:fhd,sxga"}, hub_refuses_the_table_entry,
     "Failed to updateMST allocation table forpipe idx:", {"refused 1, answered 0"}, "DP-2.1 1920x1080 exact"},
};

INSTANTIATE_TEST_SUITE_P(Stories, FailedHotPlugStep, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace hotplug_warning
