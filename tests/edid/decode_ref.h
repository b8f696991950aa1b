// Reading the committed reference listings of the test displays: what our
// own reference decoder (oracle/edid_ref.py) wrote for each display's bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sim/fixtures/edid.h"

namespace edidtest {

inline std::string data_path(const std::string& name) { return std::string(ORV_SOURCE_DIR "/tests/edid/data/") + name; }

inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One timing line: "<kind>: <w>x<h>[i] <Hz> Hz <aspect> <kHz> kHz <MHz> MHz".
struct RefTiming {
  std::string kind;     // "DMT 0x04", "VIC  16", "DTD 1", "CVT", ...
  std::string section;  // the heading it was listed under
  int w = 0, h = 0;
  bool interlaced = false;
  double hz = 0;
  std::string aspect;
  int clock_khz = 0;
  std::string rest;  // what follows the clock
  // Porches of a long listing (-L), field values for interlaced timings.
  int hfront = 0, hsync = 0, hback = 0, hborder = 0;
  int vfront = 0, vsync = 0, vback = 0, vborder = 0;
  bool hpos = false, vpos = false;
  bool both_fields = false;  // no half line
};

inline bool parse_timing(const std::string& line, RefTiming* t) {
  static const std::regex re(
      R"(^\s*(?:Byte 0x[0-9a-f]+, Bit \d: )?((?:DMT 0x[0-9a-f]+)|(?:HDMI VIC \d+)|(?:VIC\s+\d+)|(?:DTD\s*\d*)|CVT|GTF|IBM\s*|Apple\s*):\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz\s+(\d+:\d+)\s+[\d.]+ kHz\s+([\d.]+) MHz(.*)$)");
  std::smatch m;
  if (!std::regex_match(line, m, re)) return false;
  t->kind = m[1];
  while (!t->kind.empty() && t->kind.back() == ' ') t->kind.pop_back();
  t->w = std::stoi(m[2]);
  t->h = std::stoi(m[3]);
  t->interlaced = m[4] == "i";
  t->hz = std::stod(m[5]);
  t->aspect = m[6];
  t->clock_khz = static_cast<int>(std::stod(m[7]) * 1000 + 0.5);
  t->rest = m[8];
  return true;
}

// Timing lines with their section and, for long listings, the porches.
inline std::vector<RefTiming> read_timings(const std::vector<std::string>& lines) {
  static const std::regex hre(R"(^\s*Hfront\s+(\d+) Hsync\s+(\d+) Hback\s+(\d+) Hpol ([PN])(?: Hborder (\d+))?.*$)");
  static const std::regex vre(R"(^\s*Vfront\s+(\d+) Vsync\s+(\d+) Vback\s+(\d+) Vpol ([PN])(?: Vborder (\d+))?(.*)$)");
  std::vector<RefTiming> out;
  std::string section;
  bool have_v = false;
  for (const std::string& line : lines) {
    RefTiming t;
    std::smatch m;
    if (parse_timing(line, &t)) {
      t.section = section;
      out.push_back(t);
      have_v = false;
    } else if (std::regex_match(line, m, hre) && !out.empty()) {
      RefTiming& b = out.back();
      b.hfront = std::stoi(m[1]);
      b.hsync = std::stoi(m[2]);
      b.hback = std::stoi(m[3]);
      b.hpos = m[4] == "P";
      b.hborder = m[5].matched ? std::stoi(m[5]) : 0;
    } else if (std::regex_match(line, m, vre) && !out.empty()) {
      if (have_v) continue;  // the even field repeats the odd one
      have_v = true;
      RefTiming& b = out.back();
      b.vfront = std::stoi(m[1]);
      b.vsync = std::stoi(m[2]);
      b.vback = std::stoi(m[3]);
      b.vpos = m[4] == "P";
      b.vborder = m[5].matched ? std::stoi(m[5]) : 0;
      b.both_fields = std::string(m[6]).find("Both Fields") != std::string::npos;
    } else if (!line.empty() && line.back() == ':') {
      size_t at = line.find_first_not_of(' ');
      section = at == std::string::npos ? "" : line.substr(at, line.size() - at - 1);
    }
  }
  return out;
}

// A display's reference: the bytes of the hex dump and the decoded lines.
struct RefDisplay {
  sim::fixtures::Bytes bytes;
  std::vector<std::string> lines;
  std::vector<RefTiming> timings;
  bool has(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

inline RefDisplay read_display(const std::string& name) {
  RefDisplay d;
  d.lines = read_lines(data_path("displays/" + name + ".txt"));
  bool in_hex = false;
  for (const std::string& line : d.lines) {
    if (line == "EDID bytes:") {
      in_hex = true;
      continue;
    }
    if (!in_hex) continue;
    if (line.rfind("----", 0) == 0) break;
    for (size_t at = 0; at + 1 < line.size(); at += 3) d.bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(at, 2), nullptr, 16)));
  }
  d.timings = read_timings(d.lines);
  return d;
}

}  // namespace edidtest
