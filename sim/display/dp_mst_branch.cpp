#include "sim/display/dp_mst_branch.h"

namespace sim {

namespace {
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

void DpMstBranch::on_write(uint32_t address, uint8_t value) {
  if (address == kEsi0) {
    // The source acknowledges the chunk it read; the next one follows.
    if (value & 0x10) {
      up_->dpcd[kEsi0] &= static_cast<uint8_t>(~0x10);
      if (!out_.empty()) out_.pop_front();
      present_next();
    }
    return;
  }
  if (address < kDownReq || address >= kDownReq + 0x200) return;
  const uint32_t off = address - kDownReq;
  if (off == 0) chunk_.clear();
  if (off != chunk_.size()) return;  // out of order: ignored
  chunk_.push_back(value);
  if (chunk_.size() < 3) return;
  const size_t hdrlen = 3 + (chunk_[0] >> 4) / 2;
  if (chunk_.size() < hdrlen) return;
  const size_t total = hdrlen + (chunk_[hdrlen - 2] & 0x3f);
  if (chunk_.size() == total) chunk_done();
}

void DpMstBranch::chunk_done() {
  const int hdrlen = 3 + (chunk_[0] >> 4) / 2;
  if ((chunk_[hdrlen - 1] & 0xf) != crc4(chunk_.data(), hdrlen * 2 - 1)) {
    bad_header_crc++;
    return;
  }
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
  if (!in_message_) return;
  body_.insert(body_.end(), chunk_.begin() + hdrlen, chunk_.begin() + hdrlen + part);
  if (eomt) {
    in_message_ = false;
    handle(body_);
  }
}

void DpMstBranch::handle(const std::vector<uint8_t>& b) {
  requests++;
  last_request = b;
  if (silent) return;
  const uint8_t type = b[0] & 0x7f;
  std::vector<uint8_t> r = {type};
  auto nak = [&](uint8_t reason) {
    std::vector<uint8_t> n = {static_cast<uint8_t>(0x80 | type)};
    n.insert(n.end(), guid, guid + 16);
    n.push_back(reason);
    n.push_back(0);
    reply(n);
  };
  if (nak_all) return nak(4);
  switch (type) {
    case 0x01: {  // LINK_ADDRESS
      r.insert(r.end(), guid, guid + 16);
      r.push_back(static_cast<uint8_t>(ports.size() + 1));
      r.push_back(0x90);  // input port 0: the source
      r.push_back(0x40);
      for (const Port& p : ports) {
        r.push_back(static_cast<uint8_t>((p.peer_device_type & 7) << 4 | (p.number & 0xf)));
        r.push_back(static_cast<uint8_t>((p.mcs ? 0x80 : 0) | (p.ddps ? 0x40 : 0)));
        r.push_back(p.dpcd_revision);
        for (int i = 0; i < 16; ++i) r.push_back(static_cast<uint8_t>(0x40 + p.number));
        r.push_back(0x11);
      }
      return reply(r);
    }
    case 0x10: {  // ENUM_PATH_RESOURCES
      Port* p = port(b[1] >> 4);
      if (!p) return nak(4);
      r.push_back(static_cast<uint8_t>(p->number << 4));
      r.push_back(static_cast<uint8_t>(p->full_pbn >> 8));
      r.push_back(static_cast<uint8_t>(p->full_pbn));
      r.push_back(static_cast<uint8_t>(p->full_pbn >> 8));
      r.push_back(static_cast<uint8_t>(p->full_pbn));
      return reply(r);
    }
    case 0x14:  // CLEAR_PAYLOAD_ID_TABLE
      return reply(r);
    case 0x24:
    case 0x25:  // POWER_UP_PHY, POWER_DOWN_PHY
      r.push_back(static_cast<uint8_t>(b[1] & 0xf0));
      return reply(r);
    case 0x20:
    case 0x21: {  // REMOTE_DPCD_READ, REMOTE_DPCD_WRITE
      Port* p = port(b[1] >> 4);
      if (!p || !p->sink || b.size() < 5) return nak(4);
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
      return reply(r);
    }
    default:
      return nak(4);
  }
}

void DpMstBranch::reply(const std::vector<uint8_t>& body) {
  // Replies come from the primary branch itself: LCT 1, no address.
  const size_t room = 48 - 3 - 1;
  for (size_t off = 0; off < body.size(); off += room) {
    const size_t part = body.size() - off < room ? body.size() - off : room;
    std::vector<uint8_t> c = {0x10, static_cast<uint8_t>(part + 1),
                              static_cast<uint8_t>((off == 0 ? 0x80 : 0) | (off + part == body.size() ? 0x40 : 0))};
    c[2] |= crc4(c.data(), 5);
    c.insert(c.end(), body.begin() + off, body.begin() + off + part);
    c.push_back(crc8(body.data() + off, static_cast<int>(part)));
    out_.push_back(c);
  }
  if (out_.size() == (body.size() + room - 1) / room) present_next();
}

void DpMstBranch::present_next() {
  if (out_.empty()) return;
  const std::vector<uint8_t>& c = out_.front();
  for (size_t i = 0; i < c.size(); ++i) up_->dpcd[kDownRep + i] = c[i];
  up_->dpcd[kEsi0] |= 0x10;
}

}  // namespace sim
