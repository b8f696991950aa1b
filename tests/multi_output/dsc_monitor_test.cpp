// The DSC monitor on live boards: `dpdsc` (5120x2880@60 native at 938 MHz,
// DSC 1.2 decoder caps in its DPCD) on the DisplayPort connector of one
// board of each display generation.  The board boots as the OS starts the
// driver; the desktop takes the first mode within 3840x2160 that the
// connector keeps.  Then the in-kernel client probes again, which puts the
// monitor's preferred mode in the set where the Display Core can carry it,
// and commits it on a framebuffer of that size holding a picture of its
// own.  Each row checks the desktop, the mode the probe chose, what the
// sink's decoder takes (its DSC summary) and the monitor's verdict on what
// reaches it: the picture entering the DSC encoder must equal the
// framebuffer, pixel for pixel.
//
// The DCN 2.0 engine compresses the native mode on an HBR2 x4 link
// (17.28 Gb/s; 938 MHz at 24 bits needs 22.5 Gb/s): 16 bits per pixel (the
// policy's limit), two slices of 2560 (the sink's widest).  DCN 2.1 and
// 3.x refuse the commit, each for a clock one pipe cannot give (its DSC
// clock, its DP DTO's), and the desktop stays.  The DCN 1.0 and the DCE
// engines have no DSC encoder: DCN 1.0 carries the native mode uncompressed
// at 6 bits per component, while on DCE 11.2 it fails the mode validation
// and the probe keeps a mode that fits uncompressed.  A DCN 3.0 board whose
// OTG is forced into ODM combine lights the native mode in two segments.
//
// A second table breaks one thing on a lit DSC stream at a time, as a sink
// or an encoder would see it, and every row must go dark with its reason.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "orvgfx/desktop_state.h"
#include "sim/display/dp_sink.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/register_file.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace dsc_monitor {

namespace fx = sim::fixtures;

// The picture the client's framebuffer holds: a pattern that differs
// between neighbouring pixels and rows.
uint32_t pattern(uint32_t x, uint32_t y) { return (x * 7 + y * 13) & 0xFF | (x & 0xFF) << 8 | (y & 0xFF) << 16; }

struct Board {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  int pin = -1;
  std::string desktop, desktop_dsc;
};

void boot(Board& b, uint16_t device) {
  sim::GpuConfig g;
  g.device_id = device;
  g.panel_fitted = false;
  b.gpu = std::make_shared<sim::Gpu>(g);
  b.gpu->set_address(1, 0, 0);
  ASSERT_EQ(sim::plug_monitor(*b.gpu, "DP-1", sim::MonitorModel::DpDsc), "DP-1");
  sim::BoardConnector c;
  ASSERT_TRUE(sim::find_board_connector(b.gpu->profile().chip, "DP-1", &c));
  b.pin = c.hpd_pin;
  sim::MachineConfig config;
  if (b.gpu->si_cik() && !b.gpu->profile().apu) config.pci.push_back(b.gpu->si_cik()->make_bridge());
  config.pci.push_back(b.gpu);
  b.machine = std::make_unique<orvtest::Machine>(config);
  fx::install_board_files(*b.machine, *b.gpu);
  orv::zeduve_dc = 1;
  ASSERT_NE(b.machine->boot(nullptr, 1), INT32_MIN) << b.machine->board();
  b.machine->run_for_ms(200);
  const std::string board = b.machine->board();
  const size_t at = board.rfind("orv: desktop ");
  ASSERT_NE(at, std::string::npos) << board;
  b.desktop = board.substr(at + 13, board.find(',', at) - at - 13);
  b.desktop_dsc = b.gpu->sink_dsc_summary(b.pin);
}

// The client probes again and commits the probe's mode on a framebuffer
// of its own with the pattern; "WxH" of that mode, or why not.
std::string commit_native(Board& b) {
  std::string mode = "none";
  int result = -1;
  b.machine->run_kernel([&] {
    orv::drm_client_dev* client = &orv::desktop.client;
    if (orv::drm_client_modeset_probe(client, 0, 0)) return;
    orv::mutex_lock(&client->modeset_mutex);
    orv::drm_mode_set* set;
    orv::drm_mode_set* chosen = nullptr;
    drm_client_for_each_modeset(set, client) if (set->mode && !chosen) chosen = set;
    if (!chosen) {
      orv::mutex_unlock(&client->modeset_mutex);
      return;
    }
    const uint32_t w = chosen->mode->h_display, h = chosen->mode->v_display;
    mode = std::to_string(w) + "x" + std::to_string(h);
    orv::drm_client_buffer* fb = orv::drm_client_framebuffer_create(client, w, h, orv::DRM_FORMAT_XRGB8888);
    if (orv::IS_ERR_OR_NULL(fb)) {
      orv::mutex_unlock(&client->modeset_mutex);
      mode += " without a framebuffer";
      return;
    }
    drm_client_for_each_modeset(set, client) {
      if (set != chosen) set->num_connectors = 0;
    }
    chosen->fb = fb->fb;
    chosen->x = chosen->y = 0;
    orv::mutex_unlock(&client->modeset_mutex);
    result = orv::drm_client_modeset_commit(client);
    // The picture goes in once the buffer is where it is scanned out from.
    orv::dma_buf_map map{};
    if (orv::drm_client_buffer_vmap(fb, &map)) {
      result = -1000;
      return;
    }
    for (uint32_t y = 0; y < h; ++y) {
      uint32_t* line = reinterpret_cast<uint32_t*>(uintptr_t(map.vaddr) + size_t(y) * fb->pitch);
      for (uint32_t x = 0; x < w; ++x) line[x] = pattern(x, y);
    }
    (void)orv::drm_client_framebuffer_flush(fb, nullptr);
  });
  b.machine->run_for_ms(100);
  return result == 0 ? mode : mode + " refused (" + std::to_string(result) + ")";
}

// Whether the picture differs from the pattern and from the kernel's desktop
// of kw x kh (a pixel outside it differs): each count is 0 or more than 0,
// and the scan ends once both are known to differ.  Plain row pointers: the
// tests' own code runs unoptimised, and these pictures are up to 5120x2880.
void count_differences(const sim::ScanoutPicture& p, const std::vector<uint32_t>& kernel, uint32_t kw,
                       uint32_t kh, size_t* differ, size_t* from_desktop) {
  for (uint32_t y = 0; y < p.height && !(*differ && *from_desktop); ++y) {
    const uint32_t* row = p.pixels.data() + size_t(y) * p.width;
    const uint32_t* desk = y < kh ? kernel.data() + size_t(y) * kw : nullptr;
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint32_t v = row[x] & 0xFFFFFF;
      *differ += v != pattern(x, y);
      *from_desktop += !desk || x >= kw || v != (desk[x] & 0xFFFFFF);
    }
  }
}

// What the monitor on the pin shows: "WxH exact" when the picture equals
// the pattern, "WxH differs" when it does not, else its dark reason.
std::string verdict(Board& b) {
  std::string dark = "dark: nothing drives it";
  for (int c = 0; c < 6; ++c) {
    sim::ScanoutPicture p;
    if (sim::DceScanout* s = b.gpu->dce_scanout())
      p = s->render(c);
    else if (sim::Dce12Model* s = b.gpu->dce12())
      p = s->render(c);
    else if (sim::Dcn20Scanout* s = b.gpu->dcn20_scanout())
      p = s->render(c);
    if (!p.lit()) {
      const std::string crtc = std::to_string(c);
      if (p.dark != "OTG " + crtc + " not running" && p.dark != "CRTC " + crtc + " not enabled" &&
          dark == "dark: nothing drives it")
        dark = p.dark;
      continue;
    }
    size_t differ = 0, from_desktop = 0;
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = b.machine->screen_pixels(&kw, &kh);
    const bool desktop_size = kw == p.width && kh == p.height;
    count_differences(p, kernel, desktop_size ? kw : 0, desktop_size ? kh : 0, &differ, &from_desktop);
    const std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
    return size + (!differ ? " exact" : !from_desktop ? " desktop" : " differs");
  }
  return dark;
}

struct Row {
  const char* name;
  uint16_t device;
  const char* desktop;   // the hand-over's desktop
  const char* mode;      // what the client's probe then commits
  const char* dsc;       // the sink's decoder after that commit
  const char* verdict;   // and what the monitor shows
  const char* why;       // the log line of a refused commit
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

constexpr const char* kNativeDsc = "DSC 16.000 bpp, 2 slices";
constexpr const char* kDto730 =
    "[drm] Mode Validation Warning: OTG 0 pixel clock 938350 kHz above the 730000 kHz DP reference of its DTO.";
constexpr const char* kDto600 =
    "[drm] Mode Validation Warning: OTG 0 pixel clock 938350 kHz above the 600000 kHz DP reference of its DTO.";
const Row kRows[] = {
    // DCE 11.2 has no DSC encoder and trains at HBR (8.64 Gb/s): the native
    // mode does not fit even at 6 bits per component, the probe keeps the
    // desktop's 2560x1440.
    {"dce112", 0x67C0, "2560x1440@60 on DP-1", "2560x1440", "off", "2560x1440 exact", nullptr},
    // DCN 1.0 has no DSC encoder either; at HBR2 the Display Core lowers the
    // colour depth to 6 bits (16.9 Gb/s) and the native mode fits uncompressed.
    {"dcn10", 0x15DD, "3840x2160@60 on DP-1", "5120x2880", "off", "5120x2880 exact", nullptr},
    {"dcn20", 0x7310, "3840x2160@60 on DP-1", "5120x2880", kNativeDsc, "5120x2880 exact", nullptr},
    // The DCN 2.1 mode support refuses the DSC clock the native mode needs
    // ("DSC clock required failed validation"): the commit fails and the
    // desktop stays.
    {"dcn21", 0x15E7, "3840x2160@60 on DP-1", "5120x2880 refused (-22)", "off", "3840x2160 desktop",
     "[drm] Mode Validation Warning: DSC clock required failed validation."},
    // The DCN 3.x mode support compresses a 5120-wide stream without ODM
    // combine, so one OTG would run the whole 938 MHz pixel clock from a DP
    // DTO that gives at most the DP reference (730 MHz, 600 MHz on DCN 3.01
    // and 3.1): the bandwidth validation refuses the commit and the desktop
    // stays.
    {"dcn30", 0x73A0, "3840x2160@60 on DP-1", "5120x2880 refused (-22)", "off", "3840x2160 desktop", kDto730},
    {"dcn301", 0x163F, "3840x2160@60 on DP-1", "5120x2880 refused (-22)", "off", "3840x2160 desktop", kDto600},
    {"dcn302", 0x73E0, "3840x2160@60 on DP-1", "5120x2880 refused (-22)", "off", "3840x2160 desktop", kDto730},
    {"dcn303", 0x7420, "3840x2160@60 on DP-1", "5120x2880 refused (-22)", "off", "3840x2160 desktop", kDto730},
    {"dcn31", 0x164D, "3840x2160@60 on DP-1", "5120x2880 refused (-22)", "off", "3840x2160 desktop", kDto600},
};

class DscMonitor : public ::testing::TestWithParam<Row> {};

TEST_P(DscMonitor, native_mode_lights_compressed_where_the_engine_has_dsc) {
  const Row& r = GetParam();
  Board b;
  ASSERT_NO_FATAL_FAILURE(boot(b, r.device));
  // The desktop's mode fits the link uncompressed.
  EXPECT_EQ(b.desktop, r.desktop);
  EXPECT_EQ(b.desktop_dsc, "off");
  const std::string mode = commit_native(b);
  EXPECT_EQ(mode, r.mode);
  EXPECT_EQ(b.gpu->sink_dsc_summary(b.pin), r.dsc);
  EXPECT_EQ(verdict(b), r.verdict);
  if (r.why) EXPECT_NE(b.machine->board().find(r.why), std::string::npos) << b.machine->board();
}

INSTANTIATE_TEST_SUITE_P(Boards, DscMonitor, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// One thing broken on the lit DSC stream of a DCN 2.0 board, as the sink
// or the encoder then sees it.
struct Fault {
  const char* name;
  void (*plant)(Board& b, sim::DpSink& rx);
  const char* dark;
};

uint32_t dsc0(Board& b, uint32_t rel) { return 4 * orv::regs::dcn20::dsc_reg(b.gpu->dcn_seg2(), 0, rel); }

const Fault kFaults[] = {
    {"decoder_switched_off",
     [](Board&, sim::DpSink& rx) {
       uint8_t off = 0, reply = 0;
       rx.transfer(sim::DpSink::kNativeWrite, sim::DpSink::kDpcdDscEnable, &off, 1, &reply);
     },
     "out of range: a compressed stream with DSC not enabled (DPCD 0x160)"},
    {"decoder_enabled_again_while_the_video_runs",
     [](Board&, sim::DpSink& rx) {
       uint8_t v = 0, reply = 0;
       rx.transfer(sim::DpSink::kNativeWrite, sim::DpSink::kDpcdDscEnable, &v, 1, &reply);
       v = 1;
       rx.transfer(sim::DpSink::kNativeWrite, sim::DpSink::kDpcdDscEnable, &v, 1, &reply);
     },
     "out of range: DSC enabled after the stream started"},
    {"sink_decodes_one_slice_only",
     [](Board&, sim::DpSink& rx) { rx.dpcd[sim::DpSink::kDpcdDscCaps + 4] = 0x01; },
     "out of range: PPS 2 slices per line not decoded"},
    {"sink_slices_at_most_1280_wide",
     [](Board&, sim::DpSink& rx) { rx.dpcd[sim::DpSink::kDpcdDscCaps + 0xC] = 4; },
     "out of range: PPS slice width 2560 above the decoder's 1280"},
    {"sink_decodes_at_most_12_bpp",
     [](Board&, sim::DpSink& rx) {
       rx.dpcd[sim::DpSink::kDpcdDscCaps + 7] = 0xC0;
       rx.dpcd[sim::DpSink::kDpcdDscCaps + 8] = 0x00;
     },
     "out of range: PPS bits per pixel 16.0000 outside 6.0000 to 12.0000"},
    {"sink_line_buffer_8_bits",
     [](Board&, sim::DpSink& rx) { rx.dpcd[sim::DpSink::kDpcdDscCaps + 5] = 8; },
     "out of range: PPS line buffer depth 9 (the decoder's 8)"},
    {"sink_without_10_or_8_bit_components",
     [](Board&, sim::DpSink& rx) { rx.dpcd[sim::DpSink::kDpcdDscCaps + 0xA] = 0x08; },
     "out of range: PPS 8 bits per component not decoded"},
    {"encoder_slice_height_not_the_pps",
     [](Board& b, sim::DpSink&) {
       const uint32_t at = dsc0(b, orv::regs::dcn20::DSC_DSCC_PPS_CONFIG3);
       b.gpu->regs().poke(at, (b.gpu->regs().peek(at) & 0xFFFF) | 144u << 16);
     },
     "DSC encoder 0: 2x24 slices of 2560x144 for a 5120x2880 picture"},
    {"encoder_range_qp_not_the_pps",
     [](Board& b, sim::DpSink&) {
       const uint32_t at = dsc0(b, orv::regs::dcn20::DSC_DSCC_PPS_CONFIG22);
       b.gpu->regs().poke(at, b.gpu->regs().peek(at) ^ (1u << 16));
     },
     "out of range: PPS rc_range[14].min_qp 8, the encoder's 9"},
    {"encoder_clock_off",
     [](Board& b, sim::DpSink&) { b.gpu->regs().poke(dsc0(b, orv::regs::dcn20::DSC_DSC_TOP_CONTROL), 0); },
     "DSC encoder 0: clock off"},
};
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class DscFault : public ::testing::TestWithParam<Fault> {};

TEST_P(DscFault, turns_the_native_mode_dark) {
  const Fault& f = GetParam();
  Board b;
  ASSERT_NO_FATAL_FAILURE(boot(b, 0x7310));
  ASSERT_EQ(commit_native(b), "5120x2880");
  ASSERT_EQ(verdict(b), "5120x2880 exact");
  const sim::DpSink* rx = b.gpu->pin_dp_receiver(b.pin);
  ASSERT_NE(rx, nullptr);
  f.plant(b, *const_cast<sim::DpSink*>(rx));
  EXPECT_EQ(verdict(b), f.dark);
}

INSTANTIATE_TEST_SUITE_P(Faults, DscFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

// The DTO rule judges each OTG's share: with the Display Core's option
// that forces OTG 0 into a 2:1 ODM combine, each segment of the native mode
// needs 469 MHz, under the 730 MHz reference, and the commit lights the
// monitor through two DSC engines of one slice each.
TEST(DscMonitorOdm, dcn30_native_mode_lights_in_two_odm_segments) {
  Board b;
  ASSERT_NO_FATAL_FAILURE(boot(b, 0x73A0));
  b.machine->run_kernel([&] {
    orv::pci_dev* pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    while (pdev && !orv::pci_get_drvdata(pdev)) pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, pdev);
    void* d = pdev ? orv::pci_get_drvdata(pdev) : nullptr;
    orv::zeduve_device* adev = d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
    if (adev && adev->dm.dc) adev->dm.dc->debug.force_odm_combine = 1;
  });
  EXPECT_EQ(commit_native(b), "5120x2880");
  EXPECT_EQ(b.gpu->sink_dsc_summary(b.pin), kNativeDsc);
  EXPECT_EQ(verdict(b), "5120x2880 exact");
}

// Three monitors users own on one DCN 3.0 board: the television on HDMI
// and the DSC and 144 Hz monitors on the two DisplayPort connectors.  The
// in-kernel client probes and commits every set at the mode the probe put
// in it, all on one framebuffer of 5120x2880 with the pattern.  The DSC
// monitor's native mode needs a pixel clock above the DP reference (see the
// table above), so that commit is refused whole and the board stays as
// the hand-over left it; the client then gives the DSC monitor its 3840x2160@60 and
// commits again, and each monitor shows its part of the pattern.
TEST(DscMonitorThree, dcn30_commits_the_tv_the_dsc_and_the_144_hz_monitor) {
  sim::GpuConfig g;
  g.device_id = 0x73A0;
  g.panel_fitted = false;
  Board b;
  b.gpu = std::make_shared<sim::Gpu>(g);
  b.gpu->set_address(1, 0, 0);
  const struct {
    const char* connector;
    sim::MonitorModel model;
  } plugs[] = {{"HDMI-A-1", sim::MonitorModel::HdmiTv},
               {"DP-1", sim::MonitorModel::DpDsc},
               {"DP-2", sim::MonitorModel::Dp144}};
  int pins[3] = {-1, -1, -1};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(sim::plug_monitor(*b.gpu, plugs[i].connector, plugs[i].model), plugs[i].connector);
    sim::BoardConnector c;
    ASSERT_TRUE(sim::find_board_connector(b.gpu->profile().chip, plugs[i].connector, &c));
    pins[i] = c.hpd_pin;
  }
  sim::MachineConfig config;
  config.pci.push_back(b.gpu);
  b.machine = std::make_unique<orvtest::Machine>(config);
  fx::install_board_files(*b.machine, *b.gpu);
  orv::zeduve_dc = 1;
  ASSERT_NE(b.machine->boot(nullptr, 1), INT32_MIN) << b.machine->board();
  b.machine->run_for_ms(200);

  // Commits every set on the framebuffer (made on the first call); with
  // `dp1` the DSC monitor's set takes that mode of its connector first.
  // The modes committed, or why not.
  orv::drm_client_buffer* fb = nullptr;
  auto commit = [&](uint32_t dp1_width, uint32_t dp1_height, int* result) {
    std::string modes;
    *result = -1;
    b.machine->run_kernel([&] {
      orv::drm_client_dev* client = &orv::desktop.client;
      if (!fb) {
        if (orv::drm_client_modeset_probe(client, 0, 0)) return;
        fb = orv::drm_client_framebuffer_create(client, 5120, 2880, orv::DRM_FORMAT_XRGB8888);
        if (orv::IS_ERR_OR_NULL(fb)) {
          fb = nullptr;
          return;
        }
      }
      orv::mutex_lock(&client->modeset_mutex);
      orv::drm_mode_set* set;
      drm_client_for_each_modeset(set, client) {
        if (!set->mode) continue;
        orv::drm_connector* connector = set->connectors[0];
        if (dp1_width && std::string(connector->name) == "DP-1") {
          orv::drm_display_mode* mode;
          list_for_each_entry(mode, &connector->modes, head) {
            if (mode->h_display != dp1_width || mode->v_display != dp1_height || orv::drm_mode_vrefresh(mode) != 60)
              continue;
            orv::drm_display_mode* copy = orv::drm_mode_duplicate(connector->dev, mode);
            if (copy) {
              orv::drm_mode_destroy(connector->dev, set->mode);
              set->mode = copy;
            }
            break;
          }
        }
        modes += (modes.empty() ? "" : " ") + std::string(connector->name) + "=" +
                 std::to_string(set->mode->h_display) + "x" + std::to_string(set->mode->v_display) + "@" +
                 std::to_string(orv::drm_mode_vrefresh(set->mode));
        set->fb = fb->fb;
        set->x = set->y = 0;
      }
      orv::mutex_unlock(&client->modeset_mutex);
      *result = orv::drm_client_modeset_commit(client);
      if (*result) return;
      orv::dma_buf_map map{};
      if (orv::drm_client_buffer_vmap(fb, &map)) return;
      for (uint32_t y = 0; y < 2880; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(uintptr_t(map.vaddr) + size_t(y) * fb->pitch);
        for (uint32_t x = 0; x < 5120; ++x) line[x] = pattern(x, y);
      }
      (void)orv::drm_client_framebuffer_flush(fb, nullptr);
    });
    b.machine->run_for_ms(100);
    return modes;
  };
  // What each monitor shows: "WxH exact" for the pattern's top left,
  // "WxH desktop" for the kernel's desktop, "WxH differs", its dark reason,
  // or "nothing drives it".
  auto look = [&](std::string* seen) {
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = b.machine->screen_pixels(&kw, &kh);
    for (int i = 0; i < 3; ++i) seen[i].clear();
    for (int c = 0; c < 6; ++c) {
      const sim::ScanoutPicture p = b.gpu->dcn20_scanout()->render(c);
      for (int i = 0; i < 3; ++i) {
        if (p.pin != pins[i] || !seen[i].empty()) continue;
        if (!p.lit()) {
          seen[i] = p.dark;
          continue;
        }
        size_t differ = 0, from_desktop = 0;
        count_differences(p, kernel, kw, kh, &differ, &from_desktop);
        seen[i] = std::to_string(p.width) + "x" + std::to_string(p.height) +
                  (!differ ? " exact" : !from_desktop ? " desktop" : " differs");
      }
    }
    for (int i = 0; i < 3; ++i)
      if (seen[i].empty()) seen[i] = "nothing drives it";
  };

  std::string seen[3];
  int result = 0;
  EXPECT_EQ(commit(0, 0, &result), "HDMI-A-1=3840x2160@60 DP-1=5120x2880@60 DP-2=2560x1440@144");
  EXPECT_EQ(result, -22);
  EXPECT_NE(b.machine->board().find("[drm] Mode Validation Warning: OTG 1 pixel clock 938350 kHz above the "
                                    "730000 kHz DP reference of its DTO."),
            std::string::npos)
      << b.machine->board();
  // The hand-over lit the television alone.
  look(seen);
  EXPECT_EQ(seen[0], "3840x2160 desktop");
  EXPECT_EQ(seen[1], "nothing drives it");
  EXPECT_EQ(seen[2], "nothing drives it");
  EXPECT_EQ(b.gpu->sink_dsc_summary(pins[1]), "off");

  // The television takes 3840x2160@60 in YCbCr 4:2:0, the DSC monitor
  // 3840x2160@60 uncompressed and the 144 Hz monitor its 2560x1440@144.
  EXPECT_EQ(commit(3840, 2160, &result), "HDMI-A-1=3840x2160@60 DP-1=3840x2160@60 DP-2=2560x1440@144");
  EXPECT_EQ(result, 0);
  look(seen);
  EXPECT_EQ(seen[0], "3840x2160 exact");
  EXPECT_EQ(seen[1], "3840x2160 exact");
  EXPECT_EQ(seen[2], "2560x1440 exact");
  EXPECT_EQ(b.gpu->sink_dsc_summary(pins[1]), "off");
  EXPECT_EQ(b.gpu->sink_dsc_summary(pins[2]), "off");
}

}  // namespace dsc_monitor
