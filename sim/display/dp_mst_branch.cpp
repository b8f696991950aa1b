/*
 * Simulates a DisplayPort MST branch behind the DPCD of an upstream sink. Register writes arrive
 * through that sink's hook, are gathered into CRC-checked chunks and then message bodies, and are
 * routed by path to the branch that answers. Replies queue in out_ and notifications in up_out_;
 * the front chunk of a queue stays in the DPCD until the source acknowledges it. Messages fill
 * payloads while direct register writes fill vc_table, and the payload id joins the two. Chunk
 * assembly and the reply queue belong to the branch whose registers were written, even when a
 * deeper one answers.
 */
#include "sim/display/dp_mst_branch.h"

namespace sim {

namespace {
// Bitwise CRC, most significant bit first, starting from 0. The input bit is compared with the top
// bit before the shift, so no zero bits need appending. With width 4 and poly 0x3, the single
// nibble 0x1 shifts three zeros through and then feeds back once, giving 0x3.
unsigned crc_bits(const uint8_t* data, int bits, int width, unsigned poly) {
  unsigned crc = 0;
  const unsigned top = 1u << (width - 1), mask = (1u << width) - 1;
  for (int i = 0; i < bits; ++i) {
    const bool in = (data[i / 8] >> (7 - i % 8)) & 1;
    const bool fb = ((crc & top) != 0) != in;
    crc = (crc << 1) & mask;
    if (fb) crc ^= poly;
  }
  return crc;
}
}  // namespace

uint8_t DpMstBranch::crc4(const uint8_t* data, int nibbles) { return crc_bits(data, nibbles * 4, 4, 0x3); }
uint8_t DpMstBranch::crc8(const uint8_t* data, int bytes) { return crc_bits(data, bytes * 8, 8, 0xd5); }

DpMstBranch::DpMstBranch(DpSink* upstream) : up_(upstream) {
  up_->dpcd[0x021] = 0x01;  // MST capable
  up_->on_write = [this](uint32_t a, uint8_t v) { on_write(a, v); };
}

DpMstBranch::Port* DpMstBranch::port(uint8_t number) {
  for (Port& p : ports)
    if (p.number == number) return &p;
  return nullptr;
}

namespace {

// The monitor's port that carries payload `id` in the tree under `b`: the
// branch whose payload of that id names a port with no branch behind it.
const DpMstBranch::Port* payload_port(const DpMstBranch* b, uint8_t id, int depth) {
  // The depth limit ends the walk even if branches are linked in a loop.
  if (!b || depth > 15) return nullptr;
  const auto pl = b->payloads.find(id);
  for (const DpMstBranch::Port& p : b->ports) {
    if (p.branch) {
      if (const DpMstBranch::Port* q = payload_port(p.branch, id, depth + 1)) return q;
    } else if (pl != b->payloads.end() && pl->second.pbn && pl->second.port == p.number) {
      return &p;
    }
  }
  return nullptr;
}

}  // namespace

// Matches the first slot of an allocation, not a slot inside it. The slot table is this branch's
// own; from there the id is followed down through the payloads of each branch.
const DpMstBranch::Port* DpMstBranch::port_at_slot(uint8_t start) const {
  for (const auto& [id, slots] : vc_table)
    if (slots.start == start && slots.count) return payload_port(this, id, 0);
  return nullptr;
}

// parent_ is filled in when the parent answers LINK_ADDRESS, so a branch not yet listed that way
// counts as its own primary.
DpMstBranch* DpMstBranch::primary() {
  DpMstBranch* b = this;
  while (b->parent_) b = b->parent_;
  return b;
}

void DpMstBranch::on_write(uint32_t address, uint8_t value) {
  static constexpr uint32_t kPayloadSet = 0x1C0, kPayloadStatus = 0x2C0;
  if (address == kEsi0 || address == kServiceIrq) {
    // The source acknowledges the chunk it read (in either vector); the
    // next one follows.
    show_esi();
    if (value & 0x10) {
      esi_ &= static_cast<uint8_t>(~0x10);
      if (!out_.empty()) out_.pop_front();
      present_next();
    }
    if (value & 0x20) {
      esi_ &= static_cast<uint8_t>(~0x20);
      if (!up_out_.empty()) up_out_.pop_front();
      present_next_up();
    }
    // Needed when a queue has run empty: present_next and present_next_up then return without
    // updating the registers, and the cleared bit would not show.
    show_esi();
    return;
  }
  if (address == kPayloadStatus) {
    // Writing a 1 clears that status bit; zeros leave the bits alone.
    payload_status_ &= static_cast<uint8_t>(~(value & 0x03));
    up_->dpcd[kPayloadStatus] = payload_status_;
    return;
  }
  // The third byte triggers the update, so id and start must already be in the DPCD when the count
  // is written.
  if (address == kPayloadSet + 2) {
    payload_table_writes.push_back(
        {up_->dpcd[kPayloadSet], up_->dpcd[kPayloadSet + 1], up_->dpcd[kPayloadSet + 2]});
    const uint8_t id = up_->dpcd[kPayloadSet], start = up_->dpcd[kPayloadSet + 1];
    const uint8_t count = up_->dpcd[kPayloadSet + 2] & 0x3F;
    // Id 0, start 0 and count 0x3F together clear the whole table.
    if (id == 0 && start == 0 && count == 0x3F) {
      vc_table.clear();
    } else if (count == 0) {
      const auto gone = vc_table.find(id);
      if (gone != vc_table.end()) {
        // Removing a payload closes the gap it leaves. With one entry at start 1, count 4 and
        // another at start 5, count 3, freeing the first moves the second to start 1.
        const Slots freed = gone->second;
        vc_table.erase(gone);
        for (auto& [other, slots] : vc_table)
          if (slots.start > freed.start) slots.start = uint8_t(slots.start - freed.count);
      }
    } else if (id) {
      vc_table[id] = Slots{start, count};
    }
    // A new table entry waits for a new ACT.
    payload_status_ = static_cast<uint8_t>(act_never ? 0x01 : 0x03);
    up_->dpcd[kPayloadStatus] = payload_status_;
    return;
  }
  if (address == kUpRep) {
    up_acks++;
    return;
  }
  if (address < kDownReq || address >= kDownReq + 0x200) return;
  const uint32_t off = address - kDownReq;
  // Writing the first byte of the window starts a new chunk and drops a partial one.
  if (off == 0) chunk_.clear();
  if (off != chunk_.size()) return;  // out of order: ignored
  chunk_.push_back(value);
  if (chunk_.size() < 3) return;
  // The header is three bytes plus the path bytes, two port nibbles to a byte: a link count of 1
  // gives 3, and 2 or 3 gives 4.
  const size_t hdrlen = 3 + (chunk_[0] >> 4) / 2;
  if (chunk_.size() < hdrlen) return;
  const size_t total = hdrlen + (chunk_[hdrlen - 2] & 0x3f);
  // Equality makes a chunk complete just once. Extra bytes grow the buffer past total and do
  // nothing until offset 0 is written again.
  if (chunk_.size() == total) chunk_done();
}

void DpMstBranch::chunk_done() {
  const int hdrlen = 3 + (chunk_[0] >> 4) / 2;
  // The header CRC covers all its nibbles except the last, which holds the CRC itself. A bad
  // header leaves a message in progress untouched, whereas a bad body below discards it.
  if ((chunk_[hdrlen - 1] & 0xf) != crc4(chunk_.data(), hdrlen * 2 - 1)) {
    bad_header_crc++;
    return;
  }
  // The length field counts the body CRC byte, so the payload is one shorter.
  const int part = (chunk_[hdrlen - 2] & 0x3f) - 1;
  if (part < 0 || chunk_[hdrlen + part] != crc8(chunk_.data() + hdrlen, part)) {
    bad_body_crc++;
    in_message_ = false;
    body_.clear();
    return;
  }
  const bool somt = chunk_[hdrlen - 1] & 0x80, eomt = chunk_[hdrlen - 1] & 0x40;
  if (somt) {
    body_.clear();
    in_message_ = true;
  }
  // A middle or end chunk without an accepted start chunk is ignored.
  if (!in_message_) return;
  body_.insert(body_.end(), chunk_.begin() + hdrlen, chunk_.begin() + hdrlen + part);
  if (eomt) {
    in_message_ = false;
    // The path: LCT, then the RAD bytes of the header.
    std::vector<uint8_t> path = {static_cast<uint8_t>(chunk_[0] >> 4)};
    path.insert(path.end(), chunk_.begin() + 1, chunk_.begin() + hdrlen - 2);
    handle(body_, path);
  }
}

void DpMstBranch::handle(const std::vector<uint8_t>& b, const std::vector<uint8_t>& path) {
  // Broadcasts and requests for LCT 1 stay here; longer paths go down the
  // ports named by the RAD nibbles.
  const bool broadcast = (b[0] & 0x7f) == 0x14;
  DpMstBranch* target = this;
  const int lct = broadcast ? 1 : path[0];
  for (int i = 0; i < lct - 1 && target; ++i) {
    // The high nibble comes first. With a link count of 3 and path byte 0x12, the request goes
    // through port 1 here and then port 2 of the next branch. An unplugged port or one without a
    // branch ends the walk with no target.
    const uint8_t nib = (path[1 + i / 2] >> ((i % 2) ? 0 : 4)) & 0xf;
    Port* p = target->port(nib);
    target = p && p->ddps ? p->branch : nullptr;
  }
  requests++;
  last_request = b;
  if (!target) return;  // nobody there: no answer
  if (target != this) {
    target->requests++;
    target->last_request = b;
  }
  const std::vector<uint8_t> r = target->answer(b);
  // The reply leaves through this branch's queue whoever answered, since its DPCD is the one the
  // source reads.
  if (!r.empty()) send(out_, r, broadcast ? std::vector<uint8_t>{1} : path, false);
}

std::vector<uint8_t> DpMstBranch::answer(const std::vector<uint8_t>& b) {
  if (silent) return {};
  const uint8_t type = b[0] & 0x7f;
  std::vector<uint8_t> r = {type};
  // A refusal is the request type with the top bit set, the branch's guid, the reason and a zero
  // data byte.
  auto nak = [&](uint8_t reason) {
    std::vector<uint8_t> n = {static_cast<uint8_t>(0x80 | type)};
    n.insert(n.end(), guid, guid + 16);
    n.push_back(reason);
    n.push_back(0);
    return n;
  };
  if (nak_all) return nak(4);
  switch (type) {
    case 0x01: {  // LINK_ADDRESS
      r.insert(r.end(), guid, guid + 16);
      // The count includes the input port towards the source, which is not in ports.
      r.push_back(static_cast<uint8_t>(ports.size() + 1));
      r.push_back(0x90);  // input port 0: the source
      r.push_back(0x40);
      for (Port& p : ports) {
        if (p.branch) p.branch->parent_ = this;
        r.push_back(static_cast<uint8_t>((p.input ? 0x80 : 0) | (p.peer_device_type & 7) << 4 | (p.number & 0xf)));
        r.push_back(static_cast<uint8_t>((p.mcs ? 0x80 : 0) | (p.ddps ? 0x40 : 0)));
        if (p.input) continue;  // an input port has no more fields
        r.push_back(p.dpcd_revision);
        for (int i = 0; i < 16; ++i) r.push_back(static_cast<uint8_t>(0x40 + p.number));
        r.push_back(0x11);
      }
      return r;
    }
    case 0x10: {  // ENUM_PATH_RESOURCES
      Port* p = port(b[1] >> 4);
      if (!p) return nak(4);
      r.push_back(static_cast<uint8_t>(p->number << 4));
      r.push_back(static_cast<uint8_t>(p->full_pbn >> 8));
      r.push_back(static_cast<uint8_t>(p->full_pbn));
      // Full and available bandwidth are reported as the same value; allocations are not
      // subtracted.
      r.push_back(static_cast<uint8_t>(p->full_pbn >> 8));
      r.push_back(static_cast<uint8_t>(p->full_pbn));
      return r;
    }
    case 0x11: {  // ALLOCATE_PAYLOAD
      if (b.size() < 5) return nak(4);
      Port* p = port(b[1] >> 4);
      const uint8_t vcpi = b[2] & 0x7f;
      const uint16_t pbn = static_cast<uint16_t>(b[3] << 8 | b[4]);
      if (!p) return nak(4);
      if (pbn > p->full_pbn) return nak(10);  // ALLOCATE_FAIL
      // A PBN of 0 frees the payload; another value replaces any entry with the same id.
      if (pbn == 0)
        payloads.erase(vcpi);
      else
        payloads[vcpi] = Payload{p->number, vcpi, pbn};
      r.push_back(static_cast<uint8_t>(p->number << 4));
      r.push_back(vcpi);
      r.push_back(static_cast<uint8_t>(pbn >> 8));
      r.push_back(static_cast<uint8_t>(pbn));
      return r;
    }
    case 0x14:  // CLEAR_PAYLOAD_ID_TABLE
      clear_payload_tables++;
      payloads.clear();
      return r;
    case 0x24:
    case 0x25:  // POWER_UP_PHY, POWER_DOWN_PHY
      r.push_back(static_cast<uint8_t>(b[1] & 0xf0));
      return r;
    case 0x20:
    case 0x21: {  // REMOTE_DPCD_READ, REMOTE_DPCD_WRITE
      Port* p = port(b[1] >> 4);
      if (!p || !p->sink || b.size() < 5) return nak(4);
      // The address has 20 bits: the low nibble of b[1] holds the top four, next to the port
      // number.
      const uint32_t addr = static_cast<uint32_t>(b[1] & 0xf) << 16 | b[2] << 8 | b[3];
      const uint8_t n = b[4];
      if (addr + n > DpSink::kDpcdSize) return nak(8);
      r.push_back(p->number);
      if (type == 0x20) {
        r.push_back(n);
        for (uint8_t i = 0; i < n; ++i) r.push_back(p->sink->dpcd[addr + i]);
      } else {
        if (b.size() < 5u + n) return nak(4);
        for (uint8_t i = 0; i < n; ++i) p->sink->dpcd[addr + i] = b[5 + i];
      }
      return r;
    }
    case 0x22: {  // REMOTE_I2C_READ: write transactions set the EDID segment and offset, then one read
      Port* p = port(b[1] >> 4);
      if (!p || !p->ddps || p->edid.empty()) return nak(9);
      // i steps through the write transactions, each an address, a count, the bytes and a flag
      // byte, hence 3 + n. A segment of 1 held by the no-stop flag and an offset of 0x80 read from
      // byte 384 of the EDID.
      size_t i = 2, offset = 0, segment = 0;
      const int writes = b[1] & 3;
      for (int t = 0; t < writes; ++t) {
        if (i + 2 > b.size()) return nak(4);
        const uint8_t addr = b[i] & 0x7f, n = b[i + 1];
        if (i + 2 + n + 1 > b.size()) return nak(4);
        if (addr == 0x50 && n >= 1) offset = b[i + 2];
        else if (addr == 0x30 && n >= 1) segment = b[i + 2];
        else if (addr != 0x30) return nak(9);
        // A transaction without the no-stop flag ends with a stop, which
        // drops the segment pointer back to 0; with it, a repeated start
        // follows and the segment holds for the read.
        if (!(b[i + 2 + n] & 0x10)) segment = 0;
        i += 3 + n;
      }
      offset += segment * 256;
      if (i + 2 > b.size() || (b[i] & 0x7f) != 0x50) return nak(9);
      const uint8_t n = b[i + 1];
      r.push_back(p->number);
      r.push_back(n);
      // Reads past the end of the EDID return 0xff, so the reply keeps the requested length.
      for (uint8_t k = 0; k < n; ++k) r.push_back(offset + k < p->edid.size() ? p->edid[offset + k] : 0xff);
      return r;
    }
    case 0x23: {  // REMOTE_I2C_WRITE: port, address, count, the bytes
      Port* p = port(b[1] >> 4);
      if (!p || !p->ddps || b.size() < 4) return nak(9);
      const uint8_t addr = b[2] & 0x7f, n = b[3];
      if (b.size() < 4u + n) return nak(4);
      if (addr != 0x50 && addr != 0x30) return nak(9);
      i2c_writes.push_back({p->number, addr, std::vector<uint8_t>(b.begin() + 4, b.begin() + 4 + n)});
      r.push_back(p->number);
      return r;
    }
    default:
      return nak(4);
  }
}

void DpMstBranch::plug(uint8_t port_number, bool plugged) {
  Port* p = port(port_number);
  if (!p) return;
  p->ddps = plugged;
  std::vector<uint8_t> n = {0x02, static_cast<uint8_t>(port_number << 4)};
  n.insert(n.end(), guid, guid + 16);
  n.push_back(static_cast<uint8_t>((plugged ? 0x20 : 0) | (p->mcs ? 0x10 : 0) | (p->input ? 0x08 : 0) |
                                   (p->peer_device_type & 7)));
  // The notice carries this branch's guid and port but is queued at the top of the tree, whose
  // DPCD the source watches.
  DpMstBranch* top = primary();
  top->send(top->up_out_, n, {1}, true);
}

void DpMstBranch::send(std::deque<std::vector<uint8_t>>& queue, const std::vector<uint8_t>& body,
                       const std::vector<uint8_t>& path, bool broadcast) {
  const uint8_t lct = path[0];
  const size_t hdrlen = 3 + lct / 2;
  // A chunk has at most 48 bytes including header and body CRC. With a link count of 1 that leaves
  // 44, so a 60-byte body goes out as 44 and 16.
  const size_t room = 48 - hdrlen - 1;
  const bool was_empty = queue.empty();
  for (size_t off = 0; off < body.size(); off += room) {
    const size_t part = body.size() - off < room ? body.size() - off : room;
    std::vector<uint8_t> c = {static_cast<uint8_t>(lct << 4 | (lct - 1))};
    for (size_t i = 0; i < lct / 2u; ++i) c.push_back(path[1 + i]);
    c.push_back(static_cast<uint8_t>((broadcast ? 0x80 : 0) | (part + 1)));
    c.push_back(static_cast<uint8_t>((off == 0 ? 0x80 : 0) | (off + part == body.size() ? 0x40 : 0)));
    c.back() |= crc4(c.data(), static_cast<int>(hdrlen * 2 - 1));
    c.insert(c.end(), body.begin() + off, body.begin() + off + part);
    c.push_back(crc8(body.data() + off, static_cast<int>(part)));
    queue.push_back(c);
  }
  // If chunks were already waiting, the front one is still on show and must not be overwritten;
  // its acknowledgement brings up the next.
  if (!was_empty) return;
  if (&queue == &out_)
    present_next();
  else
    present_next_up();
}

void DpMstBranch::show_esi() {
  // The message bits read the same in the DP 1.1 device service vector.
  up_->dpcd[kEsi0] = esi_;
  // Bits other than the two message bits keep their value in this register.
  up_->dpcd[kServiceIrq] = static_cast<uint8_t>((up_->dpcd[kServiceIrq] & ~0x30) | (esi_ & 0x30));
}

void DpMstBranch::present_next() {
  if (out_.empty()) return;
  const std::vector<uint8_t>& c = out_.front();
  // The chunk is in place before the interrupt bit and the callback announce it. It stays at the
  // front of the queue until acknowledged.
  for (size_t i = 0; i < c.size(); ++i) up_->dpcd[kDownRep + i] = c[i];
  esi_ |= 0x10;
  show_esi();
  if (on_attention) on_attention();
}

// Works like present_next for requests going up, with its own window and bit 0x20, so a
// notification and a reply can be pending together.
void DpMstBranch::present_next_up() {
  if (up_out_.empty()) return;
  const std::vector<uint8_t>& c = up_out_.front();
  for (size_t i = 0; i < c.size(); ++i) up_->dpcd[kUpReq + i] = c[i];
  esi_ |= 0x20;
  show_esi();
  if (on_attention) on_attention();
}

}  // namespace sim
