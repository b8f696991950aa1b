// SR-IOV host model.  The host owns the control register's acknowledge and
// receive-valid bits: after every guest write they are put back to the
// host's state, so a guest write can neither set nor clear them.
#include "sim/gpu/sriov_host_model.h"

#include <map>

#include "sim/gpu/gpu.h"

namespace sim {

namespace {
constexpr uint32_t kSrcRcv = 135, kSrcAck = 138;
}

// Both the map and the hooks own the host. Attaching to the same GPU again drops the map's hold on
// the earlier host, so use the newest reference only.
SriovHostModel& SriovHostModel::attach(Gpu& gpu, Gen gen, uint32_t base) {
  static std::map<Gpu*, std::shared_ptr<SriovHostModel>> attached;
  auto m = std::make_shared<SriovHostModel>(gpu, gen, base);
  attached[&gpu] = m;   // the hooks below hold it; an older host's hooks are replaced
  RegisterFile& r = gpu.regs();
  SriovHostModel* h = m.get();
  r.on_write(h->at(h->trn0_), [m](uint32_t, uint32_t, uint32_t) { m->armed_ = true; });
  r.on_write(h->at(h->ctrl_), [m](uint32_t, uint32_t v, uint32_t old) { m->on_control(v, old); });
  r.on_read(h->at(h->ctrl_), [m](uint32_t, uint32_t stored) { return m->control_read(stored); });
  return *h;
}

// The register numbers are dwords, which at() turns into byte offsets: 0x14D0 becomes 0x5340. A
// zero rcv1_ or rcv2_ marks a receive word that the generation does not have.
SriovHostModel::SriovHostModel(Gpu& gpu, Gen gen, uint32_t base) : gpu_(gpu), gen_(gen) {
  switch (gen) {
    case Gen::Vi: trn0_ = 0x14C8, rcv0_ = 0x14CC, rcv1_ = 0, rcv2_ = 0, ctrl_ = 0x14D0, intr_ = 0x14D1; break;
    case Gen::Ai:
      trn0_ = base + 0x136, rcv0_ = base + 0x13A, rcv1_ = 0, rcv2_ = base + 0x13C, ctrl_ = base + 0x13E,
      intr_ = base + 0x13F;
      break;
    case Gen::Nv: trn0_ = 0xE56, rcv0_ = 0xE5A, rcv1_ = 0xE5B, rcv2_ = 0xE5C, ctrl_ = 0xE5E, intr_ = 0xE5F; break;
  }
  RegisterFile& r = gpu_.regs();
  for (uint32_t reg : {trn0_, trn0_ + 1, trn0_ + 2, trn0_ + 3, rcv0_, ctrl_, intr_}) r.poke(at(reg), 0);
  if (rcv1_) r.poke(at(rcv1_), 0);
  if (rcv2_) r.poke(at(rcv2_), 0);
}

// The receive-acknowledge bit is cleared and never put back, so it acts as a pulse: each guest
// write of it counts as one acknowledge.
void SriovHostModel::sync() {
  RegisterFile& r = gpu_.regs();
  uint32_t v = r.peek(at(ctrl_)) & ~(trn_ack_bit() | rcv_valid_bit() | rcv_ack_bit());
  if (ack_) v |= trn_ack_bit();
  if (rcv_valid_) v |= rcv_valid_bit();
  r.poke(at(ctrl_), v);
}

void SriovHostModel::on_control(uint32_t value, uint32_t old) {
  RegisterFile& r = gpu_.regs();
  if (value & rcv_ack_bit()) {
    ++receive_acks_;
    rcv_valid_ = false;
    r.poke(at(rcv0_), 0);
  }
  const bool valid = value & trn_valid_bit();
  // A transmit needs the valid bit plus either its rising edge or a fresh write of word 0. A
  // control write that merely keeps valid set, say to acknowledge a receive, therefore does not
  // record the same message twice.
  if (valid && (armed_ || !(old & trn_valid_bit()))) {
    armed_ = false;
    Message m{};
    const int words = gen_ == Gen::Vi ? 1 : 4;
    for (int i = 0; i < words; ++i) m.words[i] = r.peek(at(trn0_ + i));
    messages_.push_back(m);
    if (!faults_.no_ack) {
      ack_ = true;
      // A new acknowledge cancels a countdown left from the previous message, which would
      // otherwise clear it early.
      stuck_pending_ = false;
      if ((r.peek(at(intr_)) & 2) && raise) raise(kSrcAck);
    }
    sync();
    if (!faults_.no_answer) answer(m.words[0]);
    return;
  }
  // Only the falling edge of valid ends an acknowledge, so further writes with valid clear do not
  // restart the countdown.
  if (!valid && (old & trn_valid_bit()) && ack_) {
    if (faults_.ack_stuck_reads) {
      stuck_pending_ = true;
      stuck_left_ = faults_.ack_stuck_reads;
    } else {
      ack_ = false;
    }
  }
  sync();
}

uint32_t SriovHostModel::control_read(uint32_t stored) {
  if (stuck_pending_) {
    // With ack_stuck_reads at 2, two reads still show the acknowledge and the third clears it.
    // That read must fetch the register again, because `stored` was taken before sync().
    if (stuck_left_ == 0) {
      stuck_pending_ = false;
      ack_ = false;
      sync();
      return gpu_.regs().peek(at(ctrl_));
    }
    if (stuck_left_ != kForever) --stuck_left_;
    ++control_reads_;
  }
  return stored;
}

void SriovHostModel::answer(uint32_t request) {
  RegisterFile& r = gpu_.regs();
  if (rcv2_) r.poke(at(rcv2_), checksum_key);
  switch (request) {
    case 1: case 3: case 5: post(1); break;
    case 6:
      // On the other generations this request gets no event at all.
      if (gen_ != Gen::Nv) break;
      r.poke(at(rcv1_), init_data_ver);
      post(7);
      break;
    case 201: post(3); break;
    default: break;
  }
}

// There is one receive slot: a second event overwrites one the guest has not acknowledged yet.
void SriovHostModel::post(uint32_t event) {
  gpu_.regs().poke(at(rcv0_), event);
  rcv_valid_ = true;
  sync();
  if ((gpu_.regs().peek(at(intr_)) & 1) && raise) raise(kSrcRcv);
}

}  // namespace sim
