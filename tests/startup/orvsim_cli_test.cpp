// orvsim's command line as a user types it: every option form it takes,
// every bad value and combination it refuses (status 2, one line on stderr
// that names the fault), help and version on stdout with status 0, a
// start-up that failed with status 1 and its reason, and the report's
// header and JSON carrying the same columns as its line.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/orvsim_path.h"

namespace orvsim_cli {
namespace {

using orvtest::orvsim_path;

struct Outcome {
  int status = -1;   // the exit status (-1: did not exit)
  std::string out, err;
};

Outcome run(const std::string& args) {
  Outcome r;
  char err_path[] = "/tmp/orvsim-cli-XXXXXX";
  const int fd = mkstemp(err_path);
  if (fd < 0) return r;
  close(fd);
  FILE* p = popen((orvsim_path() + " " + args + " 2>" + err_path).c_str(), "r");
  if (!p) return r;
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, got);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  if (FILE* e = fopen(err_path, "r")) {
    while ((got = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, got);
    fclose(e);
  }
  unlink(err_path);
  return r;
}

size_t lines(const std::string& t) {
  size_t n = 0;
  for (char c : t) n += c == '\n';
  return n;
}

constexpr const char* kDcRow = "--board ZIZA10_7310_dc_HDMI";

// Refused before anything boots: status 2 and one line naming the fault.
TEST(OrvsimCommandLine, refuses_bad_values_and_combinations_in_one_line) {
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  struct Case {
    std::string args, says;
  };
  const std::string dc = kDcRow;
  const Case cases[] = {
      // Numbers: decimal, in range.
      {"--ms -1", "--ms: wants a decimal number"},
      {"--ms 0x10", "--ms: wants a decimal number"},
      {"--ms 600001", "at most 600000"},
      {"--ms 99999999999999999999", "--ms"},
      {"--reason 4294967296", "--reason"},
      {"--memory-mb 0", "between 16 and 3072"},
      {"--memory-mb 3073", "between 16 and 3072"},
      {"--memory-mb 15", "between 16 and 3072"},
      {"--seed -1", "--seed"},
      {"--seed 9223372036854775808", "at most 9223372036854775807, not 9223372036854775808"},
      {"--fail-alloc-at -1", "--fail-alloc-at"},
      {"--fail-alloc-at 100000001", "--fail-alloc-at"},
      {"--fail-alloc-skip 3", "--fail-alloc-after"},
      {"--fail-alloc-at 5 --fail-alloc-after x", "excludes"},
      {"--dc 2", "--dc"},
      {"--dc x", "--dc"},
      {"--memory-type sdram", "--memory-type"},
      {"--screen 0x768", "--screen"},
      {"--screen 1024x768x", "--screen"},
      {"--screen 9000x768", "--screen"},
      {"--gpu 1002", "--gpu wants VENDOR:DEVICE"},
      {"--gpu 11002:731f", "--gpu wants VENDOR:DEVICE"},
      {"--gpu 1002:731g", "--gpu wants VENDOR:DEVICE"},
      {"--gpu 1002:731f --no-gpu", "excludes"},
      {"--ms", "--ms"},
      {"--bogus", "--bogus"},
      // Options a form does not take.
      {dc + " --no-firmware --report", "--no-firmware does not go with --board"},
      {dc + " --memory-mb 64", "--memory-mb does not go with --board"},
      {dc + " --sensors", "--sensors does not go with --board"},
      {dc + " --pngs /tmp", "--pngs goes with a scenario"},
      {dc + " --dc 0", "--dc does not go with --board"},
      {dc + " --gpu 1002:731f --report", "--gpu does not go with --board"},
      {dc + " --monitor DP-1 --plug HDMI-A-1", "--monitor does not go with --plug"},
      {dc + " --plug HDMI-A-1 --dc 0", "--dc does not go with --board"},
      {dc + " --png /nonexistent-orvsim-folder/x.png", "--png: /nonexistent-orvsim-folder/: No such file"},
      {"--png /nonexistent-orvsim-folder/x.png", "--png: /nonexistent-orvsim-folder/: No such file"},
      {"--report --remove", "--remove does not go with --report"},
      {"--gpu 1002:7310 --plug HDMI-A-1=fhd --no-firmware", "--no-firmware does not go with --plug"},
      {"--gpu 1002:7310 --plug HDMI-A-1 --png x.png", "--png does not go with --plug"},
      {"--scenario VEZIZU_6780_dc_HDMI_boot2 --ms 5", "--ms does not go with --scenario"},
      {"--scenario VEZIZU_6780_dc_HDMI_boot2 --board X", "--board does not go with --scenario"},
      {"--list-boards --ms 5", "--ms does not go with --list-boards"},
      {"--list-chips --report", "--report does not go with --list-chips"},
      {"--pngs /tmp", "--pngs goes with a scenario"},
      {"--header", "--header goes with --report"},
      {dc + " --json --header", "--header goes with the tab-separated line"},
      // Names.
      {"--board NOSUCH", "no board NOSUCH"},
      {"--scenario NOSUCH", "no scenario NOSUCH"},
      {"--report --gpu 1002:ffff", "id table"},
      {"--report --gpu 1002:7310 --monitor VGA-9", "no connector VGA-9 (it has HDMI-A-1, DP-1)"},
      {"--gpu 1002:7310 --plug HDMI-A-9", "no connector HDMI-A-9 (it has HDMI-A-1, DP-1)"},
      {"--gpu 1002:7310 --monitor VGA-9", "no connector VGA-9 (it has HDMI-A-1, DP-1)"},
      // Scenarios: malformed events, and events that cannot happen.
      {"--gpu 1002:7310 --plug HDMI-A-1 --at -5:unplug:HDMI-A-1", "bad time"},
      {"--gpu 1002:7310 --plug HDMI-A-1 --at 99999999:unplug:HDMI-A-1", "more than ten minutes"},
      {"--gpu 1002:7310 --plug DP-1=hub:fhd,sxga --at 100:unplug:DP-1.7", "has ports 1 to 2"},
      {"--gpu 1002:7310 --plug HDMI-A-1 --at 100:unplug:DP-1", "nothing on DP-1"},
      {"--gpu 1002:7310 --plug HDMI-A-1 --plug HDMI-A-1", "two monitors on HDMI-A-1"},
      {"--gpu 1002:7310 --plug HDMI-A-1=hub:fhd", "DisplayPort"},
      {"--gpu 1002:7310 --plug DP-1=hub:fhd,fhd,fhd,fhd,fhd", "one to four"},
      {"--gpu 1002:7310 --plug HDMI-A-1 --pngs /nonexistent-orvsim-folder", "--pngs: /nonexistent-orvsim-folder"},
      {"--at 5:unplug:HDMI-A-1", "first --plug"},
      // Monitors: unknown names, unusable EDID files, DP-only monitors elsewhere.
      {"--gpu 1002:7310 --plug HDMI-A-1=tv2", "no monitor \"tv2\" (fhd, sxga, tv, dp144"},
      {"--gpu 1002:7310 --plug HDMI-A-1=edid:/nonexistent-orvsim-folder/e.bin",
       "cannot read the EDID file \"/nonexistent-orvsim-folder/e.bin\""},
      {"--gpu 1002:7310 --plug HDMI-A-1=edid:/dev/null", "has 0 bytes (128 to 1024)"},
      {"--gpu 1002:7310 --plug HDMI-A-1=dvi-dp++1", "dvi-dp++1 goes on a DisplayPort connector, not HDMI-A-1"},
      {"--gpu 1002:7310 --plug HDMI-A-1 --at 100:swap:HDMI-A-1=dpdsc", "dpdsc goes on a DisplayPort connector"},
      {"--list-monitors --board X", "--board does not go with --list-monitors"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
    EXPECT_EQ(lines(r.err), 1u) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("orvsim: ", 0), 0u) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

// Help and version go to stdout with status 0; the help explains the
// options a user cannot guess and the exit codes.
TEST(OrvsimCommandLine, help_and_version_on_stdout) {
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  for (const char* a : {"--help", "-h"}) {
    const Outcome r = run(a);
    EXPECT_EQ(r.status, 0) << a;
    EXPECT_EQ(r.err, "") << a;
    for (const char* w : {"--reason", "--seed", "--remove", "--bare-gpu", "gddr5, hbm, ddr3 or none", "--json",
                          "--header", "--version", "Exit status", "3 the boot hung", "one to four"})
      EXPECT_NE(r.out.find(w), std::string::npos) << w;
  }
  const Outcome v = run("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_NE(v.out.find("orvsim"), std::string::npos);
  const Outcome l = run("--list-boards");
  EXPECT_EQ(l.status, 0);
  EXPECT_NE(l.out.find("ZIZA10_7310_dc_HDMI\n"), std::string::npos);
  // The built-in monitors with the modes their EDIDs offer.
  const Outcome m = run("--list-monitors");
  EXPECT_EQ(m.status, 0);
  for (const char* w : {"\ntv\tHDMI 2.0 television", "\t3840x2160@60 1920x1080@60 ", "\ndp144\t", "2560x1440@144",
                        "\ndpdsc\t", "5120x2880@60\n", "\ndvi-dp++1\t", "\nhdmi-dp++2\t", "\nnoedid\ta sink that answers no EDID\t-\n",
                        "\nbadext\t"})
    EXPECT_NE(m.out.find(w), std::string::npos) << w;
}

// Start-ups that fail end with status 1 and one line that says why; a
// boot that succeeds with 0.
TEST(OrvsimCommandLine, a_failed_start_up_exits_1_with_its_reason) {
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  struct Case {
    const char* args;
    int status;
    const char* says;   // "" : nothing on stderr
  };
  const Case cases[] = {
      {"--gpu 1002:ffff --ms 10", 1, "orvsim: start-up failed: no supported GPU\n"},
      {"--no-gpu --ms 10", 1, "orvsim: start-up failed: no supported GPU\n"},
      // The largest boot screen each way is taken.
      {"--no-gpu --screen 8192x1 --ms 10", 1, "orvsim: start-up failed: no supported GPU\n"},
      {"--no-gpu --screen 1x8192 --ms 10", 1, "orvsim: start-up failed: no supported GPU\n"},
      {"--no-firmware --ms 10", 1, "orvsim: start-up failed: init failed (-19), driver stays idle (Fatal error during GPU init)\n"},
      {"--gpu 1002:6798 --ms 010", 0, ""},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err, c.says) << c.args;
    EXPECT_NE(r.out.find("--- orvsim: driver_entry returned"), std::string::npos) << c.args;
  }
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> v(1);
  for (char c : line)
    if (c == sep) v.emplace_back();
    else v.back() += c;
  return v;
}

// The matrix row's --report line as before, its --header names and its
// --json object with every column named; a --cmdline reaches the row's
// driver.
TEST(OrvsimCommandLine, report_header_and_json_of_a_row) {
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  const std::string row = std::string(kDcRow) + " --ms 20";
  const Outcome plain = run(row + " --report");
  const Outcome head = run(row + " --report --header");
  const Outcome json = run(row + " --json");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(head.status, 0) << head.err;
  ASSERT_EQ(json.status, 0) << json.err;
  ASSERT_EQ(lines(plain.out), 1u);
  ASSERT_EQ(lines(head.out), 2u);
  const std::string names = head.out.substr(0, head.out.find('\n'));
  EXPECT_EQ(head.out.substr(names.size() + 1), plain.out);
  const std::vector<std::string> n = split(names, '\t');
  const std::vector<std::string> v = split(plain.out.substr(0, plain.out.size() - 1), '\t');
  ASSERT_EQ(n.size(), v.size());
  EXPECT_EQ(n.front(), "name");
  std::string want;
  for (size_t i = 0; i < n.size(); ++i) want += (i ? ", \"" : "{\"") + n[i] + "\": \"" + v[i] + "\"";
  EXPECT_EQ(json.out, want + "}\n");
  // The row's driver gets the command line.
  const Outcome cmd = run(row + " --cmdline -m1280x1024@60");
  EXPECT_EQ(cmd.status, 0) << cmd.err;
  EXPECT_NE(cmd.out.find("1280x1024"), std::string::npos);
}

// What a scenario run and the sensor query print for a user: an MST
// monitor's desktop under the monitor's name with the driver's connector
// beside it, and "not read" where the power manager reads no value.
TEST(OrvsimCommandLine, names_mst_desktops_and_unread_sensors_plainly) {
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  const Outcome mst = run("--scenario VEZIZU_6780_dc_DP_mst2");
  EXPECT_EQ(mst.status, 0) << mst.err;
  EXPECT_NE(mst.out.find("--- orvsim: desktop 1920x1080@60 on DP-1.1 (the driver's connector DP-2)\n"),
            std::string::npos)
      << mst.out;
  const Outcome sensors = run("--sensors --ms 10");
  EXPECT_EQ(sensors.status, 0) << sensors.err;
  EXPECT_NE(sensors.out.find("northbridge voltage (mV)             not read   not read\n"), std::string::npos)
      << sensors.out;
  EXPECT_EQ(sensors.out.find("-22"), std::string::npos);
}

std::string file_text(const std::string& path) {
  std::string t;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) t.append(buf, got);
    fclose(f);
  }
  return t;
}

// A PNG's size from its header ("" : not a PNG).
std::string png_size(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return "";
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  return std::to_string(be32(16)) + "x" + std::to_string(be32(20));
}

// Every monitor gets a picture: a lit one what it shows, a dark one a plain
// dark picture with its reason in a text file beside it (a reason left by an
// earlier dark run goes when the monitor is lit); and a plain boot, a row
// and a scenario name each monitor's verdict.
TEST(OrvsimCommandLine, a_dark_monitor_gets_a_picture_and_its_reason) {
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  char dir[] = "/tmp/orvsim-pngs-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  // A stale reason beside the picture of a monitor that is now lit.
  if (FILE* f = fopen((d + "/HDMI-A-1.txt").c_str(), "w")) fputs("dark: from before\n", f), fclose(f);
  const Outcome boot2 = run("--scenario VEZIZU_6780_legacy_HDMI_boot2 --pngs " + d);
  ASSERT_EQ(boot2.status, 0) << boot2.err;
  EXPECT_NE(boot2.out.find("--- orvsim: monitor sxga on DP-1: dark: no output drives it\n"), std::string::npos);
  EXPECT_EQ(png_size(file_text(d + "/DP-1.png")), "320x180");
  EXPECT_EQ(file_text(d + "/DP-1.txt"), "dark: no output drives it\n");
  EXPECT_EQ(png_size(file_text(d + "/HDMI-A-1.png")), "1920x1080");
  EXPECT_NE(access((d + "/HDMI-A-1.txt").c_str(), F_OK), 0) << "a lit monitor keeps a stale reason";
  // A matrix row's --png.
  const Outcome vga = run("--board VEZIZU_6780_dc_VGA --png " + d + "/row.png");
  EXPECT_EQ(vga.status, 0) << vga.err;
  EXPECT_NE(vga.out.find("\n--- orvsim: VGA-1: dark: not applicable: the Display Core drives no VGA connector\n"),
            std::string::npos)
      << vga.out;
  EXPECT_EQ(png_size(file_text(d + "/row.png")), "320x180");
  EXPECT_EQ(file_text(d + "/row.txt"), "dark: not applicable: the Display Core drives no VGA connector\n");
  const Outcome lit = run(std::string(kDcRow) + " --ms 20");
  EXPECT_EQ(lit.status, 0) << lit.err;
  EXPECT_NE(lit.out.find("\n--- orvsim: HDMI-A-1: 1920x1080 exact\n"), std::string::npos) << lit.out;
  // The plain boot (scripts/demo.sh) on its default machine, and with the
  // monitor on a connector the Display Core refuses.
  const Outcome plain = run("");
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("\n--- orvsim: HDMI-A-1: 1920x1080 exact\n"), std::string::npos) << plain.out;
  const Outcome dark = run("--gpu 1002:6798 --dc 1 --monitor VGA-1");
  EXPECT_NE(dark.out.find("\n--- orvsim: VGA-1: dark: start-up failed: init failed (-19), driver stays idle\n"),
            std::string::npos)
      << dark.out;
  for (const char* f : {"DP-1.png", "DP-1.txt", "HDMI-A-1.png", "row.png", "row.txt"}) unlink((d + "/" + f).c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace orvsim_cli
