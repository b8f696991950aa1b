// The host side of the SR-IOV guest mailbox, for each register generation:
// it takes the guest's transmits (recording them), acknowledges them, and
// answers access requests with "ready" (1), the init-data request with
// "init data ready" (7, NV, with the init-data version in receive word 1),
// and the ready-to-reset message with "reset done" (3); a test posts the
// host-initiated events (2 FLR, 6 query alive).  Receive word 2 carries the
// checksum key with every answer (AI and NV).  An event raises the receive
// source (135) and an acknowledge the acknowledge source (138) while their
// enable bits are set, through the `raise` hook a test gives.
//
// Faults: a host that never acknowledges, one that never answers, and an
// acknowledge that stays set for a number of control reads after the guest
// cleared its valid bit (forever when kForever).
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

namespace sim {

class Gpu;

class SriovHostModel {
 public:
  enum class Gen { Vi, Ai, Nv };
  static constexpr uint32_t kForever = 0xFFFFFFFFu;
  struct Faults {
    bool no_ack = false;       // transmits are never acknowledged
    bool no_answer = false;    // no event follows a request
    uint32_t ack_stuck_reads = 0;
  };
  struct Message {
    uint32_t words[4];
  };

  // Attaches the host to the GPU's registers; `base` is the AI
  // generation's NBIO segment-2 base (dwords).  Attaching again gives a
  // fresh host for the new generation.
  static SriovHostModel& attach(Gpu& gpu, Gen gen, uint32_t base = 0);

  Faults& faults() { return faults_; }
  void silence() { faults_.no_ack = faults_.no_answer = true; }
  uint32_t checksum_key = 0x5EC0DE01;
  uint32_t init_data_ver = 2;
  std::function<void(uint32_t source)> raise;

  // Posts a host event into the receive words (receive valid set).
  void post(uint32_t event);
  const std::vector<Message>& messages() const { return messages_; }
  // Receive acknowledges the guest gave.
  int receive_acks() const { return receive_acks_; }
  // Transmit-byte or control reads while a stuck acknowledge showed.
  uint32_t control_reads() const { return control_reads_; }

  SriovHostModel(Gpu& gpu, Gen gen, uint32_t base);

 private:
  uint32_t at(uint32_t reg) const { return 4 * reg; }
  void on_control(uint32_t value, uint32_t old);
  uint32_t control_read(uint32_t stored);
  void answer(uint32_t request);
  void sync();   // the host-owned bits back into the control register
  uint32_t trn_valid_bit() const { return 1u; }
  uint32_t trn_ack_bit() const { return 2u; }
  uint32_t rcv_valid_bit() const { return 1u << 8; }
  uint32_t rcv_ack_bit() const { return gen_ == Gen::Vi ? 1u << 9 : 2u << 8; }

  Gpu& gpu_;
  Gen gen_;
  uint32_t trn0_, rcv0_, rcv1_, rcv2_, ctrl_, intr_;
  Faults faults_;
  std::vector<Message> messages_;
  int receive_acks_ = 0;
  bool armed_ = false;       // transmit word 0 written since the last transmit
  bool ack_ = false, rcv_valid_ = false;
  uint32_t stuck_left_ = 0;
  bool stuck_pending_ = false;
  uint32_t control_reads_ = 0;
};

}  // namespace sim
