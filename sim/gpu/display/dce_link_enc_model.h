// The link side of a DCE digital encoder (DIG) block as the driver sees
// it: the MST allocation update, which the hardware takes over a few reads
// after the driver requests it (the request field and the keep-out bit
// then read 0), and the DIG back-end enable that the BIOS transmitter
// command leaves behind.  Registers are named by the driver's register
// header (zeduve_regs_dce_link_enc.h) for one layout and register set.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_link_enc.h"
#include "sim/gpu/register_file.h"

namespace sim {

class DceLinkEncModel {
 public:
  DceLinkEncModel(RegisterFile& regs, orv::regs::dce_link_enc::layout layout, uint32_t set);

  // Reads of the update register that still see the update pending (0: the
  // first read sees it done).
  void set_update_latency(uint32_t reads) { latency_ = reads; }
  // Reads that still see the keep-out bit after the request field has
  // cleared (the table taken, the 16-MTP keep-out not yet over).
  void set_keepout_reads(uint32_t reads) { keepout_ = reads; }
  // The hardware never takes the table (the request stays set).
  void set_update_stuck(bool stuck) { stuck_ = stuck; }
  // The DIG back end as a transmitter enable or disable leaves it.
  void set_dig_enabled(bool on);

  uint32_t updates_requested() const { return requested_; }
  uint32_t update_reads() const { return reads_; }

 private:
  uint32_t at(uint32_t reg) const;

  RegisterFile& regs_;
  orv::regs::dce_link_enc::layout layout_;
  uint32_t set_;
  uint32_t latency_ = 2;
  bool stuck_ = false;
  bool pending_ = false;
  uint32_t left_ = 0;
  uint32_t keepout_ = 0;
  uint32_t keepout_left_ = 0;
  uint32_t requested_ = 0;
  uint32_t reads_ = 0;
};

}  // namespace sim
