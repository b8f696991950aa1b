// The security processor model: the bootloader's message registers, the
// kernel-mode ring, the commands the driver sends through it, the firmware
// catalogue and the runtime database, with switches for its faults.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "sim/gpu/micro/fw_catalogue.h"

namespace sim {

class Gpu;

class PspModel {
 public:
  explicit PspModel(Gpu& gpu);

  // --- Faults --------------------------------------------------------------------
  struct Faults {
    bool never_ready = false;        // register 35 never shows bit 31
    uint32_t bl_error = 0;           // low 16 bits register 35 reports with bit 31
    uint32_t silent_cmd = 0;         // a command id that never answers (no fence); 0: none
    uint32_t status_cmd = 0;         // a command id that answers `status`; 0: none
    uint32_t status = 0;
    uint32_t usbc_status = 0;        // low bits register 35 reports after a USB-C PD load
    std::vector<uint8_t> response;   // bytes written over the response (byte 864 on) of every command
    uint32_t fence_xor = 0;          // flips bits of every fence value written
  };
  Faults& faults() { return faults_; }
  // --- Scripted trusted applications ---------------------------------------------
  // LOAD_TA gives a session per loaded image; INVOKE_CMD answers in the
  // session's 16 KB shared buffer as the application named by the image's
  // tag would ("TA-XGMI", "TA-RAS", "TA-RAP", "TA-SECUREDIS..."); UNLOAD_TA
  // ends the session.  The answers below are the script; the trace shows
  // "cmd 1 PSP-TA-RAS", "cmd 3 TA-XGMI 3", "cmd 2 TA-RAS".
  struct TaScript {
    uint64_t node_id = 0x1000, hive_id = 0xABC0;
    int32_t topology_nodes = -1;   // nodes the XGMI topology answers; -1: as many as asked
    uint8_t hops = 1, links = 2;   // per answered node
    // Answers for particular nodes of the topology query, by node id: the
    // hops and links towards a hive peer (the others get the two above).
    struct Peer {
      uint8_t hops, links;
    };
    std::map<uint64_t, Peer> peers;
    uint32_t ras_status = 0, ras_load_status = 0, ras_if_version = 0;
    uint8_t ras_ecc_switch_disabled = 0, ras_reg_access_blocked = 0;
    uint32_t rap_status = 1;
    // Nodes the topology query answers when it asks for the extended data
    // (flag byte 12 set); -1: as topology_nodes.
    int32_t extended_topology_nodes = -1;
    uint32_t securedisplay_status = 0, securedisplay_query = 0;
    // Bytes written over every answer's shared buffer from byte reply_at on
    // (any application), for replies no application would give.
    std::vector<uint8_t> reply;
    uint32_t reply_at = 0;
  };
  TaScript& ta_script() { return ta_; }
  // Sessions open now (by application name).
  std::vector<std::string> ta_sessions() const;

  // Where GET_FW_ATTESTATION says the firmware attestation database lies
  // (the response's two output words).
  uint64_t attestation_db = 0x0000008000FE0000ull;

  // The SOS already runs at power-on (register 81 non-zero).
  void set_sos_running(bool on);
  // 13.0 bootloaders answer exactly 0x80000000; the others may set more bits.
  void set_ready_value(uint32_t v) { ready_value_ = v; }

  // --- What the driver did ------------------------------------------------------
  // Message-register writes and executed commands in order: "w35=0x10000",
  // "cmd 6 9", ...; and the bootloader stages accepted.  clear_trace()
  // forgets both.
  const std::vector<std::string>& trace() const { return trace_; }
  void clear_trace() {
    trace_.clear();
    stages_.clear();
  }
  const std::vector<FwCatalogueEntry>& catalogue() const;   // the GPU's catalogue
  bool ring_live() const { return ring_size_ != 0; }
  uint64_t tmr_address() const { return tmr_addr_; }
  uint32_t tmr_size() const { return tmr_size_; }
  uint32_t boot_cfg() const { return boot_cfg_; }
  std::vector<std::string> stages() const { return stages_; }

  // --- The runtime database at VRAM end - 1 MB ----------------------------------
  struct DbEntry {
    uint32_t type;
    std::vector<uint8_t> record;
  };
  void write_runtime_db(const std::vector<DbEntry>& entries, uint16_t cookie = 0x0ED5, int count = -1);

 private:
  uint32_t reg(uint32_t n) const;   // byte offset of message register n
  uint32_t peek(uint32_t n) const;
  void poke(uint32_t n, uint32_t v);
  void bootloader(uint32_t cmd);
  void ring_command(uint32_t cmd, bool vf);
  void consume(uint32_t wptr);
  void execute(uint64_t cmd_addr, uint64_t fence_addr, uint32_t fence_value);
  bool read_tag(uint64_t addr, std::string* tag) const;
  uint32_t rd(uint64_t addr) const;
  void wr(uint64_t addr, uint32_t v);

  void ta_invoke(uint32_t session, uint32_t command, std::string* line);

  Gpu& gpu_;
  uint32_t mp0_ = 0;
  struct TaSession {
    std::string name;
    uint64_t shared;
  };
  std::map<uint32_t, TaSession> ta_sessions_;
  TaScript ta_;
  Faults faults_;
  uint32_t ready_value_ = 0x80000000u;
  std::vector<std::string> trace_;
  std::vector<std::string> stages_;
  uint64_t ring_addr_ = 0;
  uint32_t ring_size_ = 0, rptr_ = 0;
  uint64_t tmr_addr_ = 0;
  int sos_starting_ = 0;
  uint32_t tmr_size_ = 0, tmr_next_ = 0, boot_cfg_ = 0, session_ = 0;
};

}  // namespace sim
