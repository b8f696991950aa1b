// The SMU8 firmware of the Zozedez and Rerado APUs as its SMU manager meets
// it: the message mailbox (message 0x1C0, response 0x1D0, argument 0x1E0),
// the firmware header in SMC SRAM behind the APU's SMC index/data pair (the
// version word and the microcode load status), and the jobs of the
// driver's table of contents (TOC), which it reads from GPU memory.
// The Zozedez GPU carries one from power on (`Gpu::smu8`), with the
// board's version and level counts (sim/fixtures/cz_power_tables.h); a
// test that builds its own takes the mailbox over (the register file keeps
// the latest model's message hook).
//
// Executing a TOC job walks its tasks: a load task with an address and a
// size marks its firmware loaded (bit = the task's argument) in the load
// status; save and initialise tasks are only recorded.  The clock table
// moves between the model and the clock-table area on ClkTableToDram and
// ClkTableToSmu.  Faults: a message that is never answered, a response left
// at 0 before any message (the SMU still busy), loads that never complete.
#pragma once

#include <stdint.h>

#include <map>
#include <set>
#include <vector>

namespace sim {

class Gpu;

class Smu8Model {
 public:
  explicit Smu8Model(Gpu& gpu);

  struct Message {
    uint16_t id;
    uint32_t arg;
  };
  struct Task {
    uint8_t type, arg;
    uint16_t next;
    uint64_t addr;
    uint32_t size;
  };

  // --- State ----------------------------------------------------------------------
  void set_version(uint32_t v);               // the firmware header's version word
  uint32_t feature_status = 0;                // GetFeatureStatus's reply
  // The firmware keeps its status word itself: EnableFeatures and
  // DisableFeatures with the SCLK DPM bit (0x80000) set and clear status
  // bit 21, where GetFeatureStatus reports SCLK DPM (the GPU's own model;
  // a test's keeps the status it sets).
  bool tracks_features = false;
  // The GPU's own firmware: its current graphics level (the soft minimum
  // the driver set at rest, the soft maximum while the graphics engine
  // works), its temperature sensor (while the register holds no value a
  // test stored) and its average graphics activity follow the engines'
  // load.
  bool follows_load = false;
  uint32_t sclk_soft_min = 0, sclk_soft_max = ~0u;   // SetSclkSoftMin / SetSclkSoftMax (level indexes)
  // A load task marks its firmware loaded only when the image at its
  // address is the model's own image of that engine (it begins with the
  // model tag and the engine's kind: "SDMA", "GFX" for CE, PFP and ME,
  // "RLC"; the jump tables lie inside the MEC image and carry none).  The
  // GPU's own model checks; a test's, with made-up addresses, does not.
  bool checks_images = false;
  uint64_t toc_addr = 0, clock_table_addr = 0;
  bool toc_initialised = false;               // InitTocJobs came
  std::vector<uint8_t> clock_table = std::vector<uint8_t>(744);   // what ClkTableToDram writes
  std::vector<uint8_t> received_clock_table;                      // what ClkTableToSmu read
  uint32_t load_status() const;
  // Messages whose answer is a value in the argument register (level counts,
  // activity): message id -> reply.
  std::map<uint16_t, uint32_t> replies;

  // --- Faults ---------------------------------------------------------------------
  std::set<uint16_t> never_answer;   // these messages leave the response at 0
  bool loads_fail = false;           // load tasks never mark their firmware
  void set_busy();                   // the response reads 0 until the next message

  // --- Observation ----------------------------------------------------------------
  const std::vector<Message>& messages() const { return messages_; }
  // The tasks of each executed job, in the order they ran.
  const std::vector<std::vector<Task>>& jobs() const { return jobs_; }
  void clear_traces() {
    messages_.clear();
    jobs_.clear();
  }
  // A task of the TOC in GPU memory, as the firmware reads it.
  bool read_task(uint32_t index, Task* t) const;
  uint8_t job_list(uint32_t job) const;

 private:
  void on_message(uint16_t id);
  bool image_fits(const Task& t) const;
  void execute(uint32_t first);

  Gpu& gpu_;
  std::vector<Message> messages_;
  std::vector<std::vector<Task>> jobs_;
};

}  // namespace sim
