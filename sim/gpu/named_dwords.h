// The dwords a chip profile's register list names already, asked in
// constant time while a block adds its own names (each name is added only
// where no other header names the dword: with a scan of the whole list per
// name, a board's profile took a few million comparisons to build).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/gpu/chip_profile.h"

namespace sim {

class NamedDwords {
 public:
  explicit NamedDwords(const std::vector<NamedReg>& regs) {
    const NamedReg* e = regs.data();
    for (size_t i = 0, n = regs.size(); i < n; ++i) add(e[i].dword);
  }
  bool has(uint32_t dword) const { return dword / 64 < bits_.size() && (bits_[dword / 64] >> (dword % 64) & 1); }
  void add(uint32_t dword) {
    if (dword / 64 >= bits_.size()) bits_.resize(dword / 64 + 1, 0);
    bits_[dword / 64] |= uint64_t{1} << (dword % 64);
  }

 private:
  std::vector<uint64_t> bits_;
};

// Adds plain names to a profile's register list, each only where no name
// covers its dword yet.  The names live as long as the process, as the
// profile's entries point at them.
class ProfileNamer {
 public:
  explicit ProfileNamer(ChipProfile& p) : p_(p), known_(p.regs) {}
  void operator()(uint32_t dword, const std::string& name) {
    if (known_.has(dword)) return;
    known_.add(dword);
    p_.regs.push_back({kept(name), dword, RegKind::Plain});
  }

 private:
  static const char* kept(const std::string& name) {
    static auto* names = new std::vector<std::unique_ptr<std::string>>();
    names->push_back(std::make_unique<std::string>(name));
    return names->back()->c_str();
  }
  ChipProfile& p_;
  NamedDwords known_;
};

}  // namespace sim
