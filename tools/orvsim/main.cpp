// orvsim: boots the driver on a simulated OrvaleOS machine, lets virtual time
// pass and prints the debug board.
//
//   orvsim [machine options]                        one boot of a machine the options build
//   orvsim --board NAME | --report [--gpu ID] [--dc N] [--monitor C]   a board matrix row
//   orvsim (--board NAME | --gpu ID) --plug C[=MONITOR]... [--at EVENT]...   a scenario
//   orvsim --scenario NAME | --list-boards | --list-chips | --list-scenarios | --list-monitors
//
// The command line is parsed with CLI11: --help (stdout, status 0) explains
// every option, --version names the build.  Numbers are decimal and
// range-checked; each form takes only the options it honours and refuses
// the others by name (a matrix row boots its own machine, so --no-firmware
// or --memory-mb there is an error, not ignored).  Exit status: 0 the run
// ended (a dark display is a result; so is a matrix row's or a scenario's
// failed start-up, which its lines and verdicts show), 1 the machine's
// driver start-up failed ("DISPLAY" not registered or the driver stays
// idle; "orvsim: start-up failed: REASON" on stderr) or an output file
// could not be written, 2 a usage error (one line naming the fault), 3 the
// boot hung.
//
// The default machine has one GPU of the driver's id table on bus 1, a
// 1024x768 screen and 256 MB of memory.  On a board with a display board
// (the DCE 6, 8, 10 and 11 boards, and the DCN 2.0 ones: Ziza 10, 12 and
// 14) the fixture monitor is plugged into the first digital connector, or
// into the one --monitor names (the driver's connector name, e.g. DVI-I-1;
// on a DCN board a DP connector gets a native DisplayPort receiver); --png writes
// what the first CRTC (OTG on DCN) with a live display path shows.  After
// the board it prints the SI SMC's message trace and state switches, and
// the number of display vectors raised, where the GPU has them, and what
// the monitor shows ("--- orvsim: HDMI-A-1: 1920x1080 exact": the kernel's
// framebuffer pixel for pixel, or "differs", or "dark: WHY").  --dc sets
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
// row's line (--header first prints the column names, --json prints one
// JSON object of the same named columns; tab-separated: name, chip, device, family, display engine,
// path, connector, power manager, disabled blocks, rings passed, error
// lines, desktop, picture, boot and mode-set times, register waits that
// timed out, submission, display, plain, the buffer moves (a program's
// buffer out of VRAM and back on the copy engine), the monitor, the lit
// monitor's link, DSC and audio, and the drawing (a program's rectangle in
// the lit desktop, before and after it moves the desktop to another mode));
// --dc picks the path (0
// legacy, 1 Display Core; without it the chip's own choice), --monitor the
// connector.  --board boots a matrix row by its name (--list-boards lists
// them) and prints its debug board and its monitor's verdict, or its line
// with --report; a row's --png of a dark monitor is a plain dark picture
// with FILE.txt (FILE's .png as .txt) beside it saying why.
// --list-chips prints each chip type with its family and the device ids of
// the driver's id table.  --sensors has a program ask the sensor query
// (INFO 0x1d, types 1 to 9) after the run, then submit GPU work (GFX
// submissions for about a second) and ask again, and prints each type's two
// answers ("not read" where the chip's power manager does not read it).
//
// A scenario: --plug puts a monitor on a connector of the board before the
// machine starts (repeatable, one per connector; MONITOR "fhd", the
// fixture monitor, or "sxga", a 1280x1024 one; "CONNECTOR=hub:MONITOR,..."
// puts an MST hub with those monitors on a DisplayPort connector; the
// first --plug is the row's own connector), --at plays an event at virtual milliseconds after
// the entry returned: "MS:plug:CONNECTOR[=MONITOR]", "MS:plug:CONNECTOR=hub:MONITOR,..."
// (a hub plugged then), "MS:unplug:CONNECTOR" (a monitor, or a whole hub, pulled),
// "MS:swap:CONNECTOR=MONITOR" (the cable out for 100 ms; on a hub's port
// too), "MS:mode:WxH[@HZ]" (a program's "DISPLAY" code 2), "MS:hang[:RING]"
// (a program's job that never ends on gfx, compute or sdma; --gpu-recovery
// sets what the driver then does) or "MS:sleep[:MS]" (a system sleep
// through the driver's power callbacks, the GPU's power cut for MS ms,
// 1000 without it); "DP-1.2" names port 2 of the hub on DP-1.  MS is at most 600000, and events that cannot happen
// in their order (an unplug of an empty connector, a port beyond its hub)
// are refused before the boot.  The run prints its
// debug board, then one line per monitor (what it shows: its size and
// whether it equals the kernel's framebuffer, or shows it scaled, or dark
// and why; an MST monitor's desktop "on DP-1.1 (the driver's connector
// DP-2)"), the
// virtual time of each commit and any time-out line; --pngs writes every
// monitor's picture to DIR/CONNECTOR.png (a dark monitor's is a plain dark
// picture, with DIR/CONNECTOR.txt beside it saying why it is dark).  --scenario runs a scenario
// row of the board matrix (--list-scenarios lists them with the command
// line that replays each).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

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
  bool list_monitors = false;
  int gpu_recovery = 0;  // --gpu-recovery: the driver's "zeduve.gpu_recovery" once the entry returned
  bool json = false;     // --json: the row as one JSON object
  bool header = false;   // --header: the column names before the tab-separated line
  // The texts the pointers above point into.
  std::string cmdline_text, fail_after_text, monitor_text, png_text, board_text, scenario_text, pngs_text;
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "orvsim: %s (see orvsim --help)\n", why.c_str());
  std::exit(2);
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
    // -22 (EINVAL): the chip's power manager does not read that type.
    if (r.result[t] == -22) return std::string("not read");
    return r.result[t] ? "error " + std::to_string(r.result[t]) : std::to_string(r.value[t]);
  };
  std::printf("--- orvsim: sensors after start-up and after %d GPU submissions:\n", done);
  for (uint32_t t = 1; t <= 9; ++t)
    std::printf("--- orvsim:   %u %-34s %10s %10s\n", t, kNames[t], cell(idle, t).c_str(), cell(busy, t).c_str());
}

// The longest virtual time a run or an event may ask for: ten minutes
// (a boot takes well under a second; more is a typing error, and runs for
// minutes of host time).
constexpr uint64_t kMaxMs = 600'000;

// Decimal only: no sign, no base prefix ("010" is ten, "-5" a fault).
CLI::Validator decimal(uint64_t max) {
  return CLI::Validator(
      [max](std::string& v) -> std::string {
        if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
          return "wants a decimal number, not \"" + v + "\"";
        if (std::strtoull(v.c_str(), nullptr, 10) > max)
          return "at most " + std::to_string(max) + ", not " + v;
        return "";
      },
      "N<=" + std::to_string(max), "DECIMAL");
}
CLI::Validator decimal_range(uint64_t min, uint64_t max) {
  return CLI::Validator(
      [min, max](std::string& v) -> std::string {
        if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
          return "wants a decimal number, not \"" + v + "\"";
        const uint64_t n = std::strtoull(v.c_str(), nullptr, 10);
        if (n < min || n > max) return "between " + std::to_string(min) + " and " + std::to_string(max) + ", not " + v;
        return "";
      },
      std::to_string(min) + "-" + std::to_string(max), "RANGE");
}

const char* const kDescription =
    "orvsim: boots the driver on a simulated OrvaleOS machine, lets virtual time pass and prints the debug board.\n"
    "\n"
    "Forms:\n"
    "  orvsim [machine options]                      one boot of a machine built from the options\n"
    "  orvsim --board NAME | --report [--gpu ID] [--dc N] [--monitor C]\n"
    "                                                 a row of the board matrix (its own firmware, memory, screen)\n"
    "  orvsim (--board NAME | --gpu ID) --plug C[=MONITOR]... [--at EVENT]...   a scenario\n"
    "  orvsim --scenario NAME                        a scenario row of the board matrix\n"
    "  orvsim --list-boards | --list-chips | --list-scenarios | --list-monitors\n"
    "\n"
    "MONITOR is fhd (1920x1080), sxga (1280x1024), one of the monitors --list-monitors names, or edid:FILE\n"
    "(any EDID file of 128 to 1024 bytes, broken ones included); C=hub:M,M[,M[,M]] puts an MST hub with one to four\n"
    "monitors on a DisplayPort connector, C.N names port N of it.  EVENT (MS virtual milliseconds after the\n"
    "entry returned, at most 600000): MS:plug:C[=MONITOR], MS:plug:C=hub:M,..., MS:unplug:C, MS:swap:C=MONITOR\n"
    "(the cable out for 100 ms; C.N swaps the monitor on a hub's port), MS:mode:WxH[@HZ] (a program's \"DISPLAY\"\n"
    "code 2), MS:hang[:RING] (a program's job that never ends on the ring: gfx, the default, compute or sdma;\n"
    "the driver's time-out and recovery then run as --gpu-recovery sets it), MS:sleep[:MS] (a system sleep through\n"
    "the driver's power callbacks, the GPU's power cut for MS ms, 1000 without it, then the resume).  While the\n"
    "machine sleeps its programs are frozen: no mode, hang or sleep falls inside a sleep; cables may move.\n"
    "\n"
    "Exit status: 0 the run ended (a dark display is a result; so is the failed start-up of a --board row\n"
    "or a scenario, which its lines show), 1 the machine's start-up failed (the plain or --gpu boot:\n"
    "\"DISPLAY\" not registered or the driver stays idle; a one-line reason on stderr) or an output file\n"
    "could not be written, 2 a usage error, 3 the boot hung.";

// The options that go with each form; any other given is refused.
enum class Form { Machine, Matrix, Scenario, ScenarioRow, List };
const char* form_name(Form f) {
  switch (f) {
    case Form::Machine: return "a machine boot";
    case Form::Matrix: return "a matrix row (--board or --report, which boots the row's own machine)";
    case Form::Scenario: return "a scenario (--plug, --at)";
    case Form::ScenarioRow: return "--scenario (the row has its own board, monitors and events)";
    case Form::List: return "a list";
  }
  return "";
}
bool allowed(Form f, const std::string& name) {
  static const std::vector<std::string> machine = {"--cmdline", "--ms", "--reason", "--gpu", "--no-gpu",
                                                   "--memory-mb", "--screen", "--seed", "--fail-alloc-at",
                                                   "--fail-alloc-after", "--fail-alloc-skip", "--missing-file",
                                                   "--remove", "--no-firmware", "--bare-gpu", "--monitor",
                                                   "--png", "--dc", "--memory-type", "--sensors"};
  static const std::vector<std::string> matrix = {"--board", "--report", "--gpu", "--dc", "--monitor", "--ms",
                                                  "--png", "--cmdline", "--json", "--header"};
  static const std::vector<std::string> scenario = {"--board", "--report", "--gpu", "--dc", "--plug", "--at",
                                                    "--ms", "--pngs", "--json", "--header", "--gpu-recovery"};
  static const std::vector<std::string> row = {"--scenario", "--report", "--pngs", "--json", "--header"};
  const std::vector<std::string>* l = &machine;
  switch (f) {
    case Form::Machine: l = &machine; break;
    case Form::Matrix: l = &matrix; break;
    case Form::Scenario: l = &scenario; break;
    case Form::ScenarioRow: l = &row; break;
    case Form::List: return false;
  }
  for (const std::string& n : *l)
    if (n == name) return true;
  return false;
}

options parse(int argc, char** argv) {
  options o;
  CLI::App app(kDescription, "orvsim");
  app.set_version_flag("--version", "orvsim (orvgfx, zeduve 3.42.0)");
  app.get_formatter()->column_width(34);
  std::string cmdline, gpu, screen, memory_type, fail_after, monitor, png, board, scenario, pngs;
  std::vector<std::string> plugs, events;
  int dc = -1;
  uint64_t memory_mb = 256, reason = 1, skip = 0, fail_at = 0;

  // The machine.
  app.add_option("--cmdline", cmdline, "the driver's command line (none without it)");
  app.add_option("--ms", o.ms, "virtual milliseconds to run after the entry returned (a scenario: after its last event)")
      ->check(decimal(kMaxMs))->default_str("1000");
  app.add_option("--reason", reason,
                 "the reason code the OS hands the driver's entry (1: loaded at start-up)")
      ->check(decimal(0xFFFFFFFFu))->default_str("1");
  auto* gpu_opt = app.add_option("--gpu", gpu, "the GPU's PCI ids in hexadecimal, e.g. 1002:731f (default 1002:731F)");
  bool no_gpu_flag = false, no_firmware_flag = false;
  auto* no_gpu = app.add_flag("--no-gpu", no_gpu_flag, "a machine without a GPU");
  no_gpu->excludes(gpu_opt);
  app.add_option("--memory-mb", memory_mb, "the machine's RAM in MB")->check(decimal_range(16, 3072))->default_str("256");
  app.add_option("--screen", screen, "the boot screen, WIDTHxHEIGHT (default 1024x768, each 1 to 8192)");
  app.add_option("--seed", o.seed, "the seed of the machine's random numbers (its hardware random source)")
      ->check(decimal(~0ull >> 1))->default_str("1");
  auto* at = app.add_option("--fail-alloc-at", fail_at, "fail the Nth OS allocation of the run (0 the first)")
      ->check(decimal(100'000'000));
  auto* after = app.add_option("--fail-alloc-after", fail_after,
                               "fail the first OS allocation made once the debug board holds TEXT");
  at->excludes(after);
  app.add_option("--fail-alloc-skip", skip, "with --fail-alloc-after: let N allocations succeed first")
      ->check(decimal(100'000'000))->needs(after);
  app.add_option("--missing-file", o.missing_files, "the file services treat this OS path as absent (repeatable)");
  app.add_flag("--remove", o.remove,
               "take the GPU away from its driver after the run (remove, then the managed resources) and run --ms again; "
               "a GPU that shows the desktop is never removed");
  app.add_flag("--no-firmware", no_firmware_flag, "an empty firmware folder (no GPU information files, no firmware)");
  app.add_flag("--bare-gpu", o.bare_gpu,
               "the GPU as the emulated PC's stand-in kernel presents it: no video BIOS, no IP discovery table");
  app.add_option("--monitor", monitor,
                 "the connector of the fixture monitor (the driver's name, e.g. DVI-I-1; default the first digital one)");
  app.add_option("--png", png, "write what the first lit CRTC (OTG) shows to FILE");
  app.add_option("--dc", dc, "the driver's stored \"zeduve.dc\" value: -1 the chip's choice, 0 legacy, 1 the Display Core")
      ->check(CLI::Range(-1, 1));
  app.add_option("--memory-type", memory_type,
                 "give an SI, CIK or VI board this memory in place of its chip's: gddr5, hbm, ddr3 or none")
      ->check(CLI::IsMember({"gddr5", "hbm", "ddr3", "none"}));
  app.add_flag("--sensors", o.sensors,
               "after the run ask the sensor query (types 1 to 9), submit about a second of GPU work, ask again");
  // The board matrix.
  app.add_option("--board", board, "boot a row of the board matrix by name (--list-boards)");
  app.add_flag("--report", o.report, "print the row's tab-separated line in place of the debug board");
  app.add_flag("--json", o.json, "print the row as one JSON object, every column named (implies --report)");
  app.add_flag("--header", o.header, "print the names of the columns first (with --report)");
  // Scenarios.
  app.add_option("--plug", plugs, "a monitor on a connector before the machine starts: C[=MONITOR] or C=hub:M,M... "
                                  "(repeatable; the first is the row's own connector)");
  app.add_option("--at", events, "an event after start-up (repeatable; see EVENT above)");
  app.add_option("--gpu-recovery", o.gpu_recovery,
                 "a scenario: the driver's \"zeduve.gpu_recovery\" once the entry returned (its start-up sets 0, no "
                 "recovery after a hang; 1 recovers on every chip, -1 where the chip has it, 2 finds the real bad job)")
      ->check(CLI::Range(-1, 2))->default_str("0");
  app.add_option("--pngs", pngs, "write every monitor's picture to DIR/CONNECTOR.png, a dark one's reason to DIR/CONNECTOR.txt (a scenario)");
  app.add_option("--scenario", scenario, "run a scenario row of the board matrix (--list-scenarios)");
  // Lists.
  app.add_flag("--list-boards", o.list_boards, "list the board matrix's rows");
  app.add_flag("--list-chips", o.list_chips, "list each chip type with its family and device ids");
  app.add_flag("--list-scenarios", o.list_scenarios, "list the scenario rows with the command line of each");
  app.add_flag("--list-monitors", o.list_monitors, "list the built-in monitors with the modes their EDIDs offer");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    std::exit(app.exit(e));  // on stdout, status 0
  } catch (const CLI::CallForVersion& e) {
    std::exit(app.exit(e));
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    // CLI11's messages carry the option's validator text after a colon.
    usage(what);
  }

  auto given = [&](const char* name) { return app.get_option(name)->count() > 0; };
  o.gpu = !given("--no-gpu");
  o.firmware = !given("--no-firmware");
  if (given("--cmdline")) o.cmdline_text = cmdline, o.cmdline = o.cmdline_text.c_str();
  o.reason = uint32_t(reason);
  o.memory_mb = uint32_t(memory_mb);
  o.fail_alloc_at = given("--fail-alloc-at") ? int64_t(fail_at) : -1;
  o.fail_alloc_skip = int64_t(skip);
  if (given("--fail-alloc-after")) o.fail_after_text = fail_after, o.fail_alloc_after = o.fail_after_text.c_str();
  if (given("--gpu")) {
    unsigned vendor, device;
    char tail;
    if (gpu.size() > 9 || std::sscanf(gpu.c_str(), "%4x:%4x%c", &vendor, &device, &tail) != 2 ||
        gpu.find_first_not_of("0123456789abcdefABCDEF:") != std::string::npos)
      usage("--gpu wants VENDOR:DEVICE in hexadecimal, e.g. 1002:731f, not \"" + gpu + "\"");
    o.gpu_vendor = uint16_t(vendor);
    o.gpu_device = uint16_t(device);
  }
  if (given("--screen")) {
    unsigned w, h;
    char tail;
    if (screen.find_first_not_of("0123456789x") != std::string::npos ||
        std::sscanf(screen.c_str(), "%ux%u%c", &w, &h, &tail) != 2 || !w || !h || w > 8192 || h > 8192)
      usage("--screen wants WIDTHxHEIGHT, each 1 to 8192, e.g. 1024x768, not \"" + screen + "\"");
    o.width = w, o.height = h;
  }
  if (given("--dc")) o.dc_set = true, o.dc = dc;
  if (given("--memory-type"))
    o.memory_type = memory_type == "gddr5" ? 0x5 : memory_type == "hbm" ? 0x6 : memory_type == "ddr3" ? 0xB : 0;
  if (given("--monitor")) o.monitor_text = monitor, o.monitor = o.monitor_text.c_str();
  if (given("--png")) o.png_text = png, o.png = o.png_text.c_str();
  if (given("--board")) o.board_text = board, o.board = o.board_text.c_str();
  if (given("--scenario")) o.scenario_text = scenario, o.scenario = o.scenario_text.c_str();
  if (given("--pngs")) o.pngs_text = pngs, o.pngs = o.pngs_text.c_str();
  if (o.json) o.report = true;
  if (o.json && o.header) usage("--header goes with the tab-separated line, not with --json");
  if (o.header && !o.report) usage("--header goes with --report");
  for (const std::string& v : plugs) {
    sim::fixtures::ScenarioPlug p;
    std::string why;
    if (!sim::fixtures::parse_plug(v, &p, &why)) usage("--plug: " + why);
    if (!p.hub.empty() && p.connector.rfind("DP-", 0)) usage("--plug: a hub goes on a DisplayPort connector");
    for (const auto& q : o.plugs)
      if (q.connector == p.connector) usage("--plug: two monitors on " + p.connector);
    o.plugs.push_back(p);
  }
  for (const std::string& v : events) {
    sim::fixtures::ScenarioEvent e;
    std::string why;
    if (!sim::fixtures::parse_event(v, &e, &why)) usage("--at: " + why);
    o.events.push_back(e);
  }

  // The form, and every option given checked against it.
  const int lists = int(o.list_boards) + int(o.list_chips) + int(o.list_scenarios) + int(o.list_monitors);
  Form form = Form::Machine;
  std::string form_option;
  if (lists) form = Form::List, form_option = o.list_boards ? "--list-boards" : o.list_chips ? "--list-chips" : o.list_monitors ? "--list-monitors" : "--list-scenarios";
  else if (o.scenario) form = Form::ScenarioRow, form_option = "--scenario";
  else if (!o.plugs.empty() || !o.events.empty()) form = Form::Scenario, form_option = o.plugs.empty() ? "--at" : "--plug";
  else if (o.report || o.board) form = Form::Matrix, form_option = o.board ? "--board" : "--report";
  for (const CLI::Option* opt : app.get_options()) {
    if (!opt->count() || opt->get_name().empty()) continue;
    const std::string name = opt->get_name();
    if (name == "--help" || name == "--version" || name == form_option) continue;
    if (!allowed(form, name)) {
      if (name == "--pngs") usage("--pngs goes with a scenario (--plug, --at or --scenario); one picture: --png FILE");
      usage(name + " does not go with " + form_option + ": " + form_name(form));
    }
  }
  // A named row has its own GPU, path and connector.
  if (o.board)
    for (const char* n : {"--gpu", "--dc", "--monitor"})
      if (given(n)) usage(std::string(n) + " does not go with --board: the row names its GPU, path and connector");
  // An output file's folder is checked before the boot rather than after it.
  if (o.png) {
    const std::string dir = o.png_text.find('/') == std::string::npos ? "." : o.png_text.substr(0, o.png_text.rfind('/') + 1);
    if (access(dir.c_str(), W_OK) != 0) usage("--png: " + dir + ": " + std::strerror(errno));
  }
  if (form == Form::Scenario && o.plugs.empty() && !o.board)
    usage("a scenario's first --plug names the row's connector (or give --board)");
  return o;
}

// "HDMI-A-1, DP-1, DVI-D-1": the board's connectors for a message.
std::string connector_list(uint32_t chip) {
  std::string l;
  for (const sim::BoardConnector& c : sim::board_connectors(chip)) l += (l.empty() ? "" : ", ") + c.name;
  return l.empty() ? "none" : l;
}

// The row as its report line (after the column names with --header) or
// as one JSON object of the same columns.
void print_fields(const options& o, const std::vector<sim::fixtures::ReportField>& f) {
  if (o.json) {
    std::printf("%s\n", sim::fixtures::fields_json(f).c_str());
    return;
  }
  if (o.header) std::printf("%s\n", sim::fixtures::fields_header(f).c_str());
  std::printf("%s\n", sim::fixtures::fields_line(f).c_str());
}

// A picture written, or the reason why not on stderr.
bool write_picture(const sim::ScanoutPicture& p, const std::string& path) {
  errno = 0;
  if (sim::write_png(p, path)) return true;
  std::fprintf(stderr, "orvsim: cannot write %s: %s\n", path.c_str(), errno ? std::strerror(errno) : "write failed");
  return false;
}

// A dark monitor's picture: a plain dark 320x180 picture at PATH, and the
// reason in a text file beside it (PATH with .png as .txt): the model draws
// no text; scripts/boards.py draws the reason onto its sheets.
std::string reason_path(const std::string& path) {
  const size_t ext = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0 ? path.size() - 4 : path.size();
  return path.substr(0, ext) + ".txt";
}

// A lit monitor's picture; a reason left beside it by an earlier dark run
// goes.
bool write_lit_picture(const sim::ScanoutPicture& p, const std::string& path) {
  if (!write_picture(p, path)) return false;
  unlink(reason_path(path).c_str());
  return true;
}

bool write_dark_picture(const std::string& why, const std::string& path) {
  sim::ScanoutPicture dark;
  dark.width = 320, dark.height = 180;
  dark.pixels.assign(size_t(dark.width) * dark.height, 0x0c0c0eu);
  if (!write_picture(dark, path)) return false;
  const std::string text = reason_path(path);
  FILE* f = std::fopen(text.c_str(), "w");
  const bool ok = f && std::fprintf(f, "dark: %s\n", why.c_str()) > 0;
  if (f && std::fclose(f) != 0) f = nullptr;
  if (ok && f) return true;
  std::fprintf(stderr, "orvsim: cannot write %s: %s\n", text.c_str(), std::strerror(errno));
  return false;
}

// A folder for --pngs, checked before the boot rather than after it.
void check_folder(const char* dir) {
  struct stat st;
  if (stat(dir, &st) != 0) usage(std::string("--pngs: ") + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) usage(std::string("--pngs: ") + dir + " is not a folder");
  if (access(dir, W_OK) != 0) usage(std::string("--pngs: ") + dir + ": " + std::strerror(errno));
}

// The matrix row of --board, or the one --gpu, --dc and --monitor describe.
sim::fixtures::MatrixBoot matrix_row(const options& o) {
  namespace fx = sim::fixtures;
  fx::MatrixBoot b;
  if (o.board) {
    if (!fx::find_boot(o.board, &b)) usage(std::string("no board ") + o.board + " (see --list-boards)");
    return b;
  }
  if (o.gpu_vendor != sim::Gpu::kVendor || !o.gpu) usage("a matrix row or scenario needs a GPU of the driver's id table");
  const int chip = sim::chip_type_of_device(o.gpu_device);
  if (chip < 0) usage("a matrix row or scenario needs a device id of the driver's id table (see --list-chips)");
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
    if (!found)
      usage(std::string("this board has no connector ") + o.monitor + " (it has " + connector_list(b.chip) + ")");
    b.connector = o.monitor;
    b.kind = fx::connector_kind(o.monitor);
  }
  return b;
}

int run_scenario(const options& o) {
  namespace fx = sim::fixtures;
  fx::Scenario s;
  if (o.scenario) {
    if (!fx::find_scenario(o.scenario, &s)) usage(std::string("no scenario ") + o.scenario + " (see --list-scenarios)");
  } else {
    s.boot = matrix_row(o);
    s.plugs = o.plugs;
    s.events = o.events;
    s.settle_ms = o.ms;
    s.gpu_recovery = o.gpu_recovery;
    const std::vector<sim::BoardConnector> cs = sim::board_connectors(s.boot.chip);
    for (const fx::ScenarioPlug& p : s.plugs) {
      bool found = false;
      for (const sim::BoardConnector& c : cs) found |= c.name == p.connector;
      if (!found) usage("this board has no connector " + p.connector + " (it has " + connector_list(s.boot.chip) + ")");
      if (p.hub.empty() && sim::monitor_needs_dp(p.monitor) && p.connector.rfind("DP-", 0))
        usage(std::string("--plug: ") + sim::monitor_model_name(p.monitor) + " goes on a DisplayPort connector, not " +
              p.connector);
    }
    for (const fx::ScenarioEvent& e : s.events) {
      bool found = e.kind == fx::ScenarioEvent::Kind::Mode || e.kind == fx::ScenarioEvent::Kind::Hang ||
                   e.kind == fx::ScenarioEvent::Kind::Sleep;
      for (const sim::BoardConnector& c : cs) found |= c.name == e.connector;
      if (!found) usage("this board has no connector " + e.connector + " (it has " + connector_list(s.boot.chip) + ")");
      if ((e.kind == fx::ScenarioEvent::Kind::Plug || e.kind == fx::ScenarioEvent::Kind::Swap) && e.hub.empty() &&
          !e.port && sim::monitor_needs_dp(e.monitor) && e.connector.rfind("DP-", 0))
        usage("--at " + fx::event_text(e) + ": " + sim::monitor_model_name(e.monitor) +
              " goes on a DisplayPort connector, not " + e.connector);
    }
    std::string why;
    if (!fx::check_scenario(s, &why)) usage("--at " + why);
  }
  if (o.pngs) check_folder(o.pngs);
  const fx::ScenarioOutcome out = fx::run_scenario(s);
  if (o.report) {
    print_fields(o, fx::scenario_fields(s, out));
  } else {
    std::fputs(out.boot.board.c_str(), stdout);
    std::printf("--- orvsim: %s\n", fx::scenario_command(s).c_str());
    for (const fx::ScreenView& v : out.screens)
      std::printf("--- orvsim: monitor %s on %s: %s\n", sim::monitor_model_name(v.monitor), v.connector.c_str(),
                  v.verdict_with_link().c_str());
    // The driver names an MST monitor's output by its own connector (DP-2,
    // DP-3, ...): say which monitor that is.
    std::string desktop = out.desktop.empty() ? "none" : out.desktop;
    const size_t on = desktop.rfind(" on ");
    sim::BoardConnector named;
    if (on != std::string::npos && !sim::find_board_connector(s.boot.chip, desktop.substr(on + 4), &named)) {
      for (const fx::ScreenView& v : out.screens)
        if (v.lit && v.connector.find('.') != std::string::npos) {
          desktop = desktop.substr(0, on) + " on " + v.connector + " (the driver's connector " + desktop.substr(on + 4) + ")";
          break;
        }
    }
    std::printf("--- orvsim: desktop %s\n", desktop.c_str());
    std::string commits;
    for (uint64_t t : out.commit_us) {
      char b[32];
      std::snprintf(b, sizeof b, " %.1f", double(t) / 1000.0);
      commits += b;
    }
    std::printf("--- orvsim: commits answered at (virtual ms):%s\n", commits.empty() ? " none" : commits.c_str());
    for (const std::string& l : out.timeouts) std::printf("--- orvsim: time-out: %s\n", l.c_str());
    for (const std::string& l : out.hangs_sleeps) std::printf("--- orvsim: %s\n", l.c_str());
    for (const std::string& l : out.warnings) std::printf("--- orvsim: %s\n", fx::warning_with_reason(l).c_str());
    std::string hpd;
    for (uint32_t n : out.hpd_interrupts) hpd += " " + std::to_string(n);
    std::printf("--- orvsim: hot-plug interrupts per pin of the board's connectors:%s\n", hpd.c_str());
    for (const std::string& h : out.hubs) std::printf("--- orvsim: hub on %s\n", h.c_str());
  }
  if (o.pngs)
    for (const fx::ScreenView& v : out.screens)
      if (const std::string at = std::string(o.pngs) + "/" + v.connector + ".png";
          v.lit ? !write_lit_picture(v.picture, at) : !write_dark_picture(v.dark, at))
        return 1;
  return out.boot.hung ? 3 : 0;
}

int run_matrix_row(const options& o) {
  namespace fx = sim::fixtures;
  fx::BootOptions bo;
  bo.ms = o.ms;
  bo.draw = true;
  if (o.cmdline) bo.cmdline = o.cmdline;
  const fx::MatrixBoot row = matrix_row(o);
  const fx::BootOutcome out = fx::boot_board(row, bo);
  if (o.report) print_fields(o, fx::report_fields(out));
  else std::fputs(out.board.c_str(), stdout);
  if (o.png && (out.picture.lit() ? !write_lit_picture(out.picture, o.png) : !write_dark_picture(out.dark, o.png)))
    return 1;
  if (!o.report) {
    // The monitor's verdict as a scenario's monitor line gives it.
    const std::string on = row.connector.empty() ? "no monitor" : row.connector;
    if (out.lit())
      std::printf("--- orvsim: %s: %ux%u %s\n", on.c_str(), out.picture.width, out.picture.height,
                  out.picture_exact ? "exact" : "scaled");
    else
      std::printf("--- orvsim: %s: %s\n", on.c_str(), fx::display_verdict(out).c_str());
  }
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
  if (o.list_monitors) {
    // Name, what it is, then the modes its EDID offers (WxH@HZ).
    for (sim::MonitorModel m : sim::monitor_models()) {
      std::string modes;
      for (const sim::OfferedMode& x : sim::monitor_modes(m))
        modes += (modes.empty() ? "" : " ") + std::to_string(x.width) + "x" + std::to_string(x.height) + "@" +
                 std::to_string(x.refresh);
      std::printf("%s\t%s\t%s\n", sim::monitor_model_name(m), sim::monitor_description(m).c_str(),
                  modes.empty() ? "-" : modes.c_str());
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
  std::string monitor_on;   // the connector the monitor is on ("" : none)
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
      if (has_board && (monitor_on = sim::plug_monitor(*gpu, o.monitor ? o.monitor : "")).empty())
        usage(std::string("this board has no connector ") + (o.monitor ? o.monitor : "that is digital") + " (it has " +
              connector_list(gpu->profile().chip) + ")");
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
  // A start-up that failed: no "DISPLAY", or a driver that stays idle.
  std::string failed;
  {
    const std::vector<std::string> lines = machine.board_lines();
    std::string fatal;
    for (const std::string& l : lines) {
      const size_t at = l.find("orvgfx: ");
      if (at != std::string::npos && (l.find("stays idle") != l.npos || l.find("no supported GPU") != l.npos))
        failed = l.substr(at + 8);
      if (fatal.empty() && l.find("Fatal error") != l.npos) fatal = l.substr(l.find("Fatal error"));
    }
    if (failed.empty() && !machine.has_service("DISPLAY")) failed = "\"DISPLAY\" not registered";
    if (!failed.empty() && !fatal.empty()) failed += " (" + fatal + ")";
  }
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
  // every attempt, the patterns the source sent and how it ended.  Only the
  // receivers the board has (looking makes none: a receiver made on another
  // line would answer there as a DisplayPort monitor).
  std::vector<int> trained_lines;
  for (const sim::BoardConnector& c : gpu ? sim::board_connectors(gpu->profile().chip) : std::vector<sim::BoardConnector>{})
    if (c.hpd_pin >= 0 && c.ddc_line >= 0 &&
        std::find(trained_lines.begin(), trained_lines.end(), c.ddc_line) == trained_lines.end())
      if (const sim::DpSink* sink = gpu->pin_dp_receiver(c.hpd_pin)) {
        trained_lines.push_back(c.ddc_line);
        for (const std::string& t : sink->training_summary())
          std::printf("--- orvsim: DP link training on DDC line %d: %s\n", c.ddc_line, t.c_str());
      }
  if (sim::DceIrqModel* events = gpu ? gpu->dce_events() : nullptr)
    std::printf("--- orvsim: display events: %llu vectors through the interrupt ring\n",
                static_cast<unsigned long long>(events->vectors()));
  if (o.sensors && machine.has_service("DISPLAY")) print_sensors(machine);
  // What the monitor shows: the kernel's framebuffer pixel for pixel, a
  // picture that differs from it, or dark and why.
  if (gpu && !monitor_on.empty()) {
    const sim::ScanoutPicture shown = sim::fixtures::scanout_picture(*gpu);
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine.screen_pixels(&kw, &kh);
    // A failed start-up is the first cause, before what the scanout shows.
    if (!shown.lit())
      std::printf("--- orvsim: %s: dark: %s\n", monitor_on.c_str(),
                  failed.empty() ? shown.dark.c_str() : ("start-up failed: " + failed).c_str());
    else {
      bool same = shown.width == kw && shown.height == kh && shown.pixels.size() == kernel.size();
      for (size_t i = 0; same && i < kernel.size(); ++i) same = (shown.pixels[i] & 0xFFFFFF) == (kernel[i] & 0xFFFFFF);
      std::printf("--- orvsim: %s: %ux%u %s\n", monitor_on.c_str(), shown.width, shown.height, same ? "exact" : "differs");
    }
  }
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
    if (!write_picture(picture, o.png)) return 1;
    std::printf("--- orvsim: CRTC %d shows %ux%u, written to %s\n", picture.crtc, picture.width, picture.height, o.png);
  }
  if (!failed.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "orvsim: start-up failed: %s\n", failed.c_str());
    return 1;
  }
  return 0;
}
