// orvsim: boots the driver on a simulated OrvaleOS machine, lets virtual time
// pass and prints the debug board.
//
//   orvsim [--cmdline TEXT] [--ms N] [--reason N] [--gpu VENDOR:DEVICE | --no-gpu]
//          [--memory-mb N] [--screen WxH] [--seed N] [--fail-alloc-at N] [--no-firmware]
//          [--fail-alloc-after TEXT [--fail-alloc-skip N]] [--missing-file PATH] [--remove]
//          [--bare-gpu] [--monitor CONNECTOR] [--png FILE] [--dc N] [--memory-type TYPE]
//   orvsim --report [--gpu VENDOR:DEVICE] [--dc N] [--monitor CONNECTOR] [--ms N] [--png FILE]
//   orvsim --board NAME [--report] [--ms N] [--png FILE]
//   orvsim --list-boards | --list-chips
//   orvsim [the first form's options] --sensors
//   orvsim (--board NAME | --gpu VENDOR:DEVICE [--dc N]) --plug CONNECTOR[=MONITOR]... [--at EVENT]...
//          [--ms N] [--pngs DIR]      (--plug DP-1=hub:fhd,sxga: an MST hub with two monitors)
//   orvsim --scenario NAME [--pngs DIR] | --list-scenarios
//
// The default machine has one GPU of the driver's id table on bus 1, a
// 1024x768 screen and 256 MB of memory.  On a board with a display board
// (the DCE 6, 8, 10 and 11 boards, and the DCN 2.0 ones: Ziza 10, 12 and
// 14) the fixture monitor is plugged into the first digital connector, or
// into the one --monitor names (the driver's connector name, e.g. DVI-I-1;
// on a DCN board a DP connector gets a native DisplayPort receiver); --png writes
// what the first CRTC (OTG on DCN) with a live display path shows.  After
// the board it prints the SI SMC's message trace and state switches, and
// the number of display vectors raised, where the GPU has them.  --dc sets
// the driver's stored "zeduve.dc" value before the boot (no parameter table
// reads it on the OS): 1 has the Display Core drive an SI or CIK display.
// --memory-type (gddr5, hbm, ddr3 or none) gives an SI, CIK or VI board that
// memory in place of its chip's (GDDR5 on the discrete SI and CIK chips).
// --fail-alloc-at N fails the Nth OS allocation of the run; --fail-alloc-after
// TEXT fails the first one made once the debug board holds TEXT (after
// --fail-alloc-skip more that succeed), a failure placed by what the start-up
// printed; --missing-file PATH (repeatable) has the file services treat an OS
// path as absent.  --remove takes the GPU away from its driver after the
// run, as the PCI core does when the driver goes (remove, then the device's
// managed resources), and runs on for --ms again before the counts; a GPU
// that shows the desktop is never removed.
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
//
// --report boots the board as a row of the board matrix does and prints the
// row's line (tab-separated: name, chip, device, family, display engine,
// path, connector, power manager, disabled blocks, rings passed, error
// lines, desktop, picture, boot and mode-set times, register waits that
// timed out, submission, display, plain, and the buffer moves: a program's
// buffer out of VRAM and back on the copy engine); --dc picks the path (0
// legacy, 1 Display Core; without it the chip's own choice), --monitor the
// connector.  --board boots a matrix row by its name (--list-boards lists
// them) and prints its debug board, or its line with --report.
// --list-chips prints each chip type with its family and the device ids of
// the driver's id table.  --sensors has a program ask the sensor query
// (INFO 0x1d, types 1 to 9) after the run, then submit GPU work (GFX
// submissions for about a second) and ask again, and prints each type's two
// answers ("-22" where the chip's power manager does not read it).
//
// A scenario: --plug puts a monitor on a connector of the board before the
// machine starts (repeatable, one per connector; MONITOR "fhd", the
// fixture monitor, or "sxga", a 1280x1024 one; "CONNECTOR=hub:MONITOR,..."
// puts an MST hub with those monitors on a DisplayPort connector; the
// first --plug is the row's own connector), --at plays an event at virtual milliseconds after
// the entry returned: "MS:plug:CONNECTOR[=MONITOR]", "MS:plug:CONNECTOR=hub:MONITOR,..."
// (a hub plugged then), "MS:unplug:CONNECTOR" (a monitor, or a whole hub, pulled),
// "MS:swap:CONNECTOR=MONITOR" (the cable out for 100 ms) or
// "MS:mode:WxH[@HZ]" (a program's "DISPLAY" code 2); "DP-1.2" names port 2
// of the hub on DP-1.  The run prints its
// debug board, then one line per monitor (what it shows: its size and
// whether it equals the kernel's framebuffer, or dark and why), the
// virtual time of each commit and any time-out line; --pngs writes every
// lit monitor's picture to DIR/CONNECTOR.png.  --scenario runs a scenario
// row of the board matrix (--list-scenarios lists them with the command
// line that replays each).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/mm.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/gpu/display/dce_irq_model.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "sim/fixtures/program_submission.h"
#include "sim/machine.h"

namespace {

struct options {
  const char* cmdline = nullptr;  // none: the driver gets no command line
  uint64_t ms = 1000;
  uint32_t reason = 1;
  bool gpu = true;
  uint16_t gpu_vendor = 0x1002;
  uint16_t gpu_device = 0x731F;  // a listed device
  uint32_t memory_mb = 256;
  uint32_t width = 1024, height = 768;
  uint64_t seed = 1;
  int64_t fail_alloc_at = -1;  // fault injection: the Nth OS allocation fails
  const char* fail_alloc_after = nullptr;  // or the first one once the board holds this text
  int64_t fail_alloc_skip = 0;             // less so many allocations that still succeed after the text
  std::vector<std::string> missing_files;  // OS paths the file services treat as absent
  bool remove = false;                     // unbind the GPU's driver after the run
  bool firmware = true;        // the firmware folder holds the GPU information files
  // A GPU as the emulated PC's stand-in kernel presents one: no video BIOS and
  // no IP discovery table in its VRAM.
  bool bare_gpu = false;
  const char* monitor = nullptr;  // connector name; none: the first digital connector
  const char* png = nullptr;      // where the scanout picture goes
  bool dc_set = false;            // --dc given
  int dc = -1;                    // the driver's "zeduve.dc" value then
  int memory_type = -1;           // --memory-type's code; -1: the chip's
  bool report = false;            // print the matrix line of the boot
  const char* board = nullptr;    // a matrix row by name
  bool list_boards = false;
  bool list_chips = false;
  bool sensors = false;           // print the sensor answers after start-up and after GPU work
  std::vector<sim::fixtures::ScenarioPlug> plugs;    // --plug
  std::vector<sim::fixtures::ScenarioEvent> events;  // --at
  const char* scenario = nullptr;                    // --scenario
  const char* pngs = nullptr;                        // --pngs DIR
  bool list_scenarios = false;
};

[[noreturn]] void usage(const char* why) {
  if (why) std::fprintf(stderr, "orvsim: %s\n", why);
  std::fprintf(stderr,
               "usage: orvsim [--cmdline TEXT] [--ms N] [--reason N] [--gpu VENDOR:DEVICE | --no-gpu]\n"
               "              [--memory-mb N] [--screen WxH] [--seed N] [--fail-alloc-at N] [--no-firmware]\n"
               "              [--fail-alloc-after TEXT [--fail-alloc-skip N]] [--missing-file PATH] [--remove]\n"
               "              [--bare-gpu] [--monitor CONNECTOR] [--png FILE] [--dc N] [--memory-type TYPE]\n"
               "       orvsim --report [--gpu VENDOR:DEVICE] [--dc N] [--monitor CONNECTOR] [--ms N] [--png FILE]\n"
               "       orvsim --board NAME [--report] [--ms N] [--png FILE]\n"
               "       orvsim --list-boards | --list-chips\n"
               "       orvsim [the first form's options] --sensors   (the sensor query after start-up and after GPU work)\n"
               "       orvsim (--board NAME | --gpu VENDOR:DEVICE [--dc N]) --plug CONNECTOR[=fhd|sxga|=hub:MONITOR,...]...\n"
               "              [--at MS:plug:CONNECTOR[=MONITOR] | MS:plug:CONNECTOR=hub:MONITOR,...\n"
               "                    | MS:unplug:CONNECTOR | MS:swap:CONNECTOR=MONITOR | MS:mode:WxH[@HZ]]...\n"
               "              [--ms N] [--pngs DIR]\n"
               "              (MONITOR fhd: 1920x1080, sxga: 1280x1024; hub:M,M[,M] puts an MST hub on a DP\n"
               "               connector, CONNECTOR.N names port N of it; --pngs writes DIR/CONNECTOR.png)\n"
               "       orvsim --scenario NAME [--pngs DIR] | --list-scenarios\n");
  std::exit(2);
}

uint64_t number(const char* text, const char* what) {
  char* end;
  unsigned long long v = std::strtoull(text, &end, 0);
  if (!*text || *end) usage((std::string("bad number for ") + what + ": " + text).c_str());
  return v;
}

// The sensor query's answers (index 1 to 9) as a program gets them.
struct SensorRow {
  int result[10] = {};
  uint32_t value[10] = {};
};
SensorRow ask_sensors(sim::Machine& machine) {
  SensorRow row;
  machine.run_program([&] {
    sim::fixtures::ProgramGpu g(machine);
    for (uint32_t t = 1; t <= 9; ++t) row.result[t] = g.sensor(t, &row.value[t]);
  });
  return row;
}

void print_sensors(sim::Machine& machine) {
  static const char* const kNames[10] = {"",
                                         "graphics clock (MHz)",
                                         "memory clock (MHz)",
                                         "temperature (millidegrees)",
                                         "load (%)",
                                         "average power (W)",
                                         "northbridge voltage (mV)",
                                         "graphics voltage (mV)",
                                         "stable-state graphics clock (MHz)",
                                         "stable-state memory clock (MHz)"};
  const SensorRow idle = ask_sensors(machine);
  // GPU work: GFX submissions back to back for about a second.
  const uint64_t until = machine.now_ns() + 1'000'000'000ull;
  int done = 0;
  while (machine.now_ns() < until && done < 200) {
    if (!sim::fixtures::program_submission_completes(machine)) break;
    ++done;
  }
  const SensorRow busy = ask_sensors(machine);
  auto cell = [](const SensorRow& r, uint32_t t) {
    return r.result[t] ? std::to_string(r.result[t]) : std::to_string(r.value[t]);
  };
  std::printf("--- orvsim: sensors after start-up and after %d GPU submissions:\n", done);
  for (uint32_t t = 1; t <= 9; ++t)
    std::printf("--- orvsim:   %u %-34s %10s %10s\n", t, kNames[t], cell(idle, t).c_str(), cell(busy, t).c_str());
}

options parse(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage((a + " needs a value").c_str());
      return argv[++i];
    };
    if (a == "--cmdline") {
      o.cmdline = value();
    } else if (a == "--ms") {
      o.ms = number(value(), "--ms");
    } else if (a == "--reason") {
      o.reason = static_cast<uint32_t>(number(value(), "--reason"));
    } else if (a == "--no-gpu") {
      o.gpu = false;
    } else if (a == "--gpu") {
      const char* v = value();
      unsigned vendor, device;
      char tail;
      if (std::sscanf(v, "%x:%x%c", &vendor, &device, &tail) != 2 || vendor > 0xffff || device > 0xffff)
        usage("--gpu wants VENDOR:DEVICE in hexadecimal, e.g. 1002:731f");
      o.gpu = true;
      o.gpu_vendor = static_cast<uint16_t>(vendor);
      o.gpu_device = static_cast<uint16_t>(device);
    } else if (a == "--memory-mb") {
      o.memory_mb = static_cast<uint32_t>(number(value(), "--memory-mb"));
    } else if (a == "--screen") {
      const char* v = value();
      char tail;
      if (std::sscanf(v, "%ux%u%c", &o.width, &o.height, &tail) != 2 || !o.width || !o.height)
        usage("--screen wants WIDTHxHEIGHT, e.g. 1024x768");
    } else if (a == "--fail-alloc-at") {
      o.fail_alloc_at = static_cast<int64_t>(number(value(), "--fail-alloc-at"));
    } else if (a == "--fail-alloc-after") {
      o.fail_alloc_after = value();
    } else if (a == "--fail-alloc-skip") {
      o.fail_alloc_skip = static_cast<int64_t>(number(value(), "--fail-alloc-skip"));
    } else if (a == "--remove") {
      o.remove = true;
    } else if (a == "--missing-file") {
      o.missing_files.push_back(value());
    } else if (a == "--no-firmware") {
      o.firmware = false;
    } else if (a == "--bare-gpu") {
      o.bare_gpu = true;
    } else if (a == "--monitor") {
      o.monitor = value();
    } else if (a == "--png") {
      o.png = value();
    } else if (a == "--dc") {
      const char* v = value();
      char* end;
      const long d = std::strtol(v, &end, 0);
      if (!*v || *end || d < -1 || d > 1) usage("--dc wants -1, 0 or 1");
      o.dc_set = true;
      o.dc = static_cast<int>(d);
    } else if (a == "--memory-type") {
      const std::string v = value();
      if (v == "gddr5") o.memory_type = 0x5;
      else if (v == "hbm") o.memory_type = 0x6;
      else if (v == "ddr3") o.memory_type = 0xB;
      else if (v == "none") o.memory_type = 0;
      else usage("--memory-type wants gddr5, hbm, ddr3 or none");
    } else if (a == "--report") {
      o.report = true;
    } else if (a == "--board") {
      o.board = value();
    } else if (a == "--list-boards") {
      o.list_boards = true;
    } else if (a == "--list-chips") {
      o.list_chips = true;
    } else if (a == "--sensors") {
      o.sensors = true;
    } else if (a == "--plug") {
      sim::fixtures::ScenarioPlug p;
      std::string why;
      if (!sim::fixtures::parse_plug(value(), &p, &why)) usage(("--plug: " + why).c_str());
      if (!p.hub.empty() && p.connector.rfind("DP-", 0)) usage("--plug: a hub goes on a DisplayPort connector");
      for (const auto& q : o.plugs)
        if (q.connector == p.connector) usage(("--plug: two monitors on " + p.connector).c_str());
      o.plugs.push_back(p);
    } else if (a == "--at") {
      sim::fixtures::ScenarioEvent e;
      std::string why;
      if (!sim::fixtures::parse_event(value(), &e, &why)) usage(("--at: " + why).c_str());
      o.events.push_back(e);
    } else if (a == "--scenario") {
      o.scenario = value();
    } else if (a == "--pngs") {
      o.pngs = value();
    } else if (a == "--list-scenarios") {
      o.list_scenarios = true;
    } else if (a == "--seed") {
      o.seed = number(value(), "--seed");
    } else if (a == "--help" || a == "-h") {
      usage(nullptr);
    } else {
      usage(("unknown argument " + a).c_str());
    }
  }
  return o;
}

// The matrix row of --board, or the one --gpu, --dc and --monitor describe.
sim::fixtures::MatrixBoot matrix_row(const options& o) {
  namespace fx = sim::fixtures;
  fx::MatrixBoot b;
  if (o.board) {
    if (!fx::find_boot(o.board, &b)) usage((std::string("no board ") + o.board + " (see --list-boards)").c_str());
    return b;
  }
  if (o.gpu_vendor != sim::Gpu::kVendor || !o.gpu) usage("--report needs a GPU of the driver's id table");
  const int chip = sim::chip_type_of_device(o.gpu_device);
  if (chip < 0) usage("--report needs a device id of the driver's id table");
  b.chip = uint32_t(chip);
  b.device = o.gpu_device;
  // The path and connector of the chip's first matrix row unless named.
  for (const fx::MatrixBoot& r : fx::matrix_boots())
    if (r.chip == b.chip) {
      b.path = r.path;
      b.connector = r.connector;
      b.kind = r.kind;
      break;
    }
  if (b.path != fx::BootPath::None && o.dc_set && o.dc >= 0)
    b.path = o.dc ? fx::BootPath::Dc : fx::BootPath::Legacy;
  if (o.monitor) {
    bool found = false;
    for (const sim::BoardConnector& c : sim::board_connectors(b.chip)) found |= c.name == o.monitor;
    if (!found) usage((std::string("this board has no connector ") + o.monitor).c_str());
    b.connector = o.monitor;
    b.kind = fx::connector_kind(o.monitor);
  }
  return b;
}

int run_scenario(const options& o) {
  namespace fx = sim::fixtures;
  fx::Scenario s;
  if (o.scenario) {
    if (!fx::find_scenario(o.scenario, &s)) usage((std::string("no scenario ") + o.scenario + " (see --list-scenarios)").c_str());
  } else {
    s.boot = matrix_row(o);
    s.plugs = o.plugs;
    s.events = o.events;
    s.settle_ms = o.ms;
    const std::vector<sim::BoardConnector> cs = sim::board_connectors(s.boot.chip);
    for (const fx::ScenarioPlug& p : s.plugs) {
      bool found = false;
      for (const sim::BoardConnector& c : cs) found |= c.name == p.connector;
      if (!found) usage(("this board has no connector " + p.connector).c_str());
    }
    for (const fx::ScenarioEvent& e : s.events) {
      bool found = e.kind == fx::ScenarioEvent::Kind::Mode;
      for (const sim::BoardConnector& c : cs) found |= c.name == e.connector;
      if (!found) usage(("this board has no connector " + e.connector).c_str());
      bool hub = false;
      for (const fx::ScenarioPlug& p : s.plugs) hub |= p.connector == e.connector && !p.hub.empty();
      for (const fx::ScenarioEvent& h : s.events) hub |= h.connector == e.connector && !h.hub.empty();
      if (e.port && !hub) usage(("no hub on " + e.connector + " for port " + std::to_string(e.port)).c_str());
    }
  }
  const fx::ScenarioOutcome out = fx::run_scenario(s);
  if (o.report) {
    std::printf("%s\n", fx::scenario_line(s, out).c_str());
  } else {
    std::fputs(out.boot.board.c_str(), stdout);
    std::printf("--- orvsim: %s\n", fx::scenario_command(s).c_str());
    for (const fx::ScreenView& v : out.screens)
      std::printf("--- orvsim: monitor %s on %s: %s\n", sim::monitor_model_name(v.monitor), v.connector.c_str(),
                  v.verdict().c_str());
    std::printf("--- orvsim: desktop %s\n", out.desktop.empty() ? "none" : out.desktop.c_str());
    std::string commits;
    for (uint64_t t : out.commit_us) {
      char b[32];
      std::snprintf(b, sizeof b, " %.1f", double(t) / 1000.0);
      commits += b;
    }
    std::printf("--- orvsim: commits answered at (virtual ms):%s\n", commits.empty() ? " none" : commits.c_str());
    for (const std::string& l : out.timeouts) std::printf("--- orvsim: time-out: %s\n", l.c_str());
    std::string hpd;
    for (uint32_t n : out.hpd_interrupts) hpd += " " + std::to_string(n);
    std::printf("--- orvsim: hot-plug interrupts per pin of the board's connectors:%s\n", hpd.c_str());
    for (const std::string& h : out.hubs) std::printf("--- orvsim: hub on %s\n", h.c_str());
  }
  if (o.pngs)
    for (const fx::ScreenView& v : out.screens)
      if (v.lit && !sim::write_png(v.picture, std::string(o.pngs) + "/" + v.connector + ".png")) {
        std::printf("--- orvsim: cannot write %s/%s.png\n", o.pngs, v.connector.c_str());
        return 1;
      }
  return out.boot.hung ? 3 : 0;
}

int run_matrix_row(const options& o) {
  namespace fx = sim::fixtures;
  fx::BootOptions bo;
  bo.ms = o.ms;
  const fx::BootOutcome out = fx::boot_board(matrix_row(o), bo);
  if (o.report) std::printf("%s\n", fx::report_line(out).c_str());
  else std::fputs(out.board.c_str(), stdout);
  if (o.png && out.picture.lit() && !sim::write_png(out.picture, o.png)) {
    std::printf("--- orvsim: cannot write %s\n", o.png);
    return 1;
  }
  if (!o.report)
    std::printf("--- orvsim: %s\n", fx::display_verdict(out).c_str());
  // A hang is a failure; a dark display is a result.
  return out.hung ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  options o = parse(argc, argv);
  if (o.list_boards) {
    for (const sim::fixtures::MatrixBoot& b : sim::fixtures::matrix_boots())
      std::printf("%s\n", sim::fixtures::boot_name(b).c_str());
    return 0;
  }
  if (o.list_chips) {
    for (uint32_t chip = 0; chip < uint32_t(orv::CHIP_LAST); chip++) {
      std::string ids;
      for (const orv::pci_device_id* r = orv::zeduve_pci_ids; r->vendor; ++r)
        if ((r->driver_data & orv::ZEDUVE_ASIC_MASK) == chip) {
          char b[8];
          std::snprintf(b, sizeof b, "0x%04X", unsigned(r->device));
          ids += (ids.empty() ? "" : ",") + std::string(b);
        }
      std::printf("%s\t%s\t%s\n", sim::fixtures::chip_title(chip).c_str(), sim::fixtures::family_name(chip).c_str(),
                  ids.c_str());
    }
    return 0;
  }
  if (o.list_scenarios) {
    for (const sim::fixtures::Scenario& s : sim::fixtures::scenario_rows())
      std::printf("%s\t%s\n", s.name.c_str(), sim::fixtures::scenario_command(s).c_str());
    return 0;
  }
  if (o.scenario || !o.plugs.empty() || !o.events.empty()) return run_scenario(o);
  if (o.report || o.board) return run_matrix_row(o);

  sim::MachineConfig config;
  config.memory_mb = o.memory_mb;
  config.seed = o.seed;
  config.screen_width = o.width;
  config.screen_height = o.height;
  std::shared_ptr<sim::Gpu> gpu;
  if (o.gpu) {
    std::shared_ptr<sim::PciFunction> fn;
    if (o.gpu_vendor == sim::Gpu::kVendor) {
      sim::GpuConfig g;
      g.device_id = o.gpu_device;
      g.memory_type = o.memory_type;
      if (o.bare_gpu) {
        g.synthetic_vbios = false;
        g.discovery = sim::GpuConfig::Discovery::Absent;
      }
      fn = gpu = std::make_shared<sim::Gpu>(g);
      const bool has_board = !sim::board_connectors(gpu->profile().chip).empty();
      if (has_board && sim::plug_monitor(*gpu, o.monitor ? o.monitor : "").empty())
        usage((std::string("this board has no connector ") + (o.monitor ? o.monitor : "that is digital")).c_str());
      if (!has_board && o.monitor) usage("--monitor needs a GPU with a display board");
    }
    else
      fn = std::make_shared<sim::PciFunction>(o.gpu_vendor, o.gpu_device, sim::Gpu::kClassVga);
    fn->set_address(1, 0, 0);
    // A discrete SI or CIK GPU sits behind a root port, whose link the
    // driver may retrain.
    if (gpu && gpu->si_cik() && !gpu->profile().apu) config.pci.push_back(gpu->si_cik()->make_bridge());
    config.pci.push_back(fn);
  }

  sim::Machine machine(config);
  // The board's firmware folder holds the GPU information file of every chip
  // that reads one, the first file device init asks for, and the firmware
  // of the board's chip.
  if (o.firmware && gpu) sim::fixtures::install_board_files(machine, *gpu);
  else if (o.firmware)
    for (const char* chip : {"zeda10", "zeda12", "daded", "daded2", "zuvevuz", "vovudaru", "vazezi", "dezo_varu",
                             "ziza10", "ziza14", "ziza12", "verozud", "vezudo_duro"})
      machine.write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
  machine.faults().fail_alloc_at = o.fail_alloc_at;
  if (o.fail_alloc_after) machine.faults().fail_alloc_after = o.fail_alloc_after;
  machine.faults().fail_alloc_after_skip = o.fail_alloc_skip;
  machine.faults().missing_files = o.missing_files;
  if (o.dc_set) orv::zeduve_dc = o.dc;
  const sim::Machine::HeldMemory held0 = machine.held_memory();
  const sim::Machine::HeldMemory class0{orv::slab_class_pages(), orv::slab_class_blocks()};
  const uint32_t records0 = orv::page_record_pages();
  int32_t result = machine.boot(o.cmdline, o.reason);
  machine.run_for_ms(o.ms);
  bool removed = false, desktop_on_gpu = false;
  if (o.remove && machine.has_service("DISPLAY")) {
    // A desktop that was handed over stays on the GPU for good (the driver
    // has no unload path): only a driver that stays idle lets it go.
    machine.run_program([&] {
      uint32_t version = 0;
      desktop_on_gpu = machine.call_service("DISPLAY", 0, nullptr, 0, &version, sizeof version) != -1;
    });
  }
  if (o.remove && !desktop_on_gpu) {
    machine.run_kernel([&] {
      orv::pci_dev* pdev = orv::pci_get_device(o.gpu_vendor, orv::PCI_ANY_ID, nullptr);
      if (!pdev || pdev->driver != &orv::zeduve_pci_driver) return;
      orv::pci_unregister_driver(&orv::zeduve_pci_driver);
      removed = true;
    });
    machine.run_for_ms(o.ms);
  }
  const sim::Machine::HeldMemory held = machine.held_memory();
  const uint64_t allocations = machine.allocations();

  std::fputs(machine.board().c_str(), stdout);
  if (gpu && !gpu->posted_at_power_on())
    std::printf("--- orvsim: GPU %s by its video BIOS (engine clock %u, memory clock %u, 10 kHz)\n",
                gpu->posted() ? "posted" : "not posted", gpu->engine_clock(), gpu->memory_clock());
  if (o.remove)
    std::printf("--- orvsim: %s\n", removed          ? "the GPU was taken away from its driver"
                                     : desktop_on_gpu ? "the desktop is on the GPU: nothing removed"
                                                      : "no GPU bound to remove");
  std::printf("--- orvsim: driver_entry returned %d (0x%x); \"DISPLAY\" %s; %.3f s of virtual time\n", result,
              static_cast<unsigned>(result),
              machine.has_service("DISPLAY") ? "registered" : "not registered",
              static_cast<double>(machine.now_ns()) / 1e9);
  if (machine.has_service("DISPLAY")) {
    // What a program asking for the driver's version gets (-1 from a driver
    // that stays idle).
    int32_t answer = 0;
    machine.run_program([&] {
      uint32_t version = 0;
      answer = machine.call_service("DISPLAY", 0, nullptr, 0, &version, sizeof version);
    });
    std::printf("--- orvsim: \"DISPLAY\" answers %d to a version request\n", answer);
  }
  std::printf("--- orvsim: %llu OS allocations; the driver holds %d RAM pages and %d heap blocks more than before it "
              "started\n",
              static_cast<unsigned long long>(allocations), int(held.pages) - int(held0.pages),
              int(held.blocks) - int(held0.blocks));
  // The runtime keeps the pages its object classes took, for later objects
  // of their size, and the pages backing the page records of the frames it
  // has seen: part of what the driver holds, never given back to the OS,
  // but not memory a failed start-up lost.
  std::printf("--- orvsim: the runtime keeps %u of those RAM pages in %u heap blocks for its object classes and %u for "
              "page records\n",
              orv::slab_class_pages() - class0.pages, orv::slab_class_blocks() - class0.blocks,
              orv::page_record_pages() - records0);
  if (const char* list = getenv("ORVSIM_HELD"); list && *list == '1') {
    std::string ids;
    for (int64_t i : machine.held_allocations()) ids += " " + std::to_string(i);
    std::printf("--- orvsim: allocations still held:%s\n", ids.c_str());
  }
  // The SI SMC's message trace (enable, then each state switch: 0x41 0x82
  // ... 0x10, the software state, 0x80 0x11 0x20) and the display's vectors.
  if (sim::SiSmcModel* smc = gpu ? gpu->si_smc() : nullptr) {
    std::string ids;
    for (const sim::SiSmcModel::Message& m : smc->messages()) {
      char b[8];
      std::snprintf(b, sizeof b, " 0x%02x", m.id);
      ids += b;
    }
    std::printf("--- orvsim: SMC messages:%s\n", ids.empty() ? " none" : ids.c_str());
    std::printf("--- orvsim: SMC state switches: %u\n", smc->switches());
  }
  // Each DisplayPort receiver's link training: the lane count and rate of
  // every attempt, the patterns the source sent and how it ended.
  for (size_t line = 0; gpu && line < gpu->ddc_lines(); ++line)
    if (sim::DpSink* sink = gpu->dp_receiver(line))
      for (const std::string& t : sink->training_summary())
        std::printf("--- orvsim: DP link training on DDC line %zu: %s\n", line, t.c_str());
  if (sim::DceIrqModel* events = gpu ? gpu->dce_events() : nullptr)
    std::printf("--- orvsim: display events: %llu vectors through the interrupt ring\n",
                static_cast<unsigned long long>(events->vectors()));
  if (o.sensors && machine.has_service("DISPLAY")) print_sensors(machine);
  if (o.png) {
    const sim::ScanoutPicture picture = gpu ? sim::fixtures::scanout_picture(*gpu) : sim::ScanoutPicture{};
    if (!gpu || picture.dark == "no scanout model") {
      std::printf("--- orvsim: no picture: this GPU has no scanout model\n");
      return 1;
    }
    if (!picture.lit()) {
      std::printf("--- orvsim: no picture: %s\n", picture.dark.c_str());
      return 1;
    }
    if (!sim::write_png(picture, o.png)) {
      std::printf("--- orvsim: cannot write %s\n", o.png);
      return 1;
    }
    std::printf("--- orvsim: CRTC %d shows %ux%u, written to %s\n", picture.crtc, picture.width, picture.height, o.png);
  }
  return 0;
}
