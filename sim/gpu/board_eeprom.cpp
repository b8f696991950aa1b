/*
 * Emulates the EEPROM's bus side over one flat byte array: a start selects device and direction,
 * the first two written bytes load the pointer, later ones collect in a page buffer, and a stop
 * moves the dirty bytes into the array and the host file. transfer() runs whole message lists
 * through those same calls. After a commit, start() refuses the address until the write cycle has
 * passed.
 */
#include "sim/gpu/board_eeprom.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace sim {

BoardEeprom::BoardEeprom(std::string path) : path_(std::move(path)), mem_(kSize, 0xFF) {
  if (path_.empty()) return;
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return;
  ssize_t got = ::pread(fd, mem_.data(), kSize, 0);
  if (got < static_cast<ssize_t>(kSize)) {
    // A new (or short) file: the rest is erased.
    const size_t from = got > 0 ? static_cast<size_t>(got) : 0;
    // A failed read counts as zero bytes, so the whole image becomes 0xFF; a 100-byte file keeps
    // its 100 bytes and the rest is erased.
    memset(mem_.data() + from, 0xFF, kSize - from);
    (void)!::pwrite(fd, mem_.data(), kSize, 0);
  }
  ::close(fd);
}

void BoardEeprom::save_range(uint32_t addr, uint32_t len) {
  if (path_.empty() || !len) return;
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return;
  (void)!::pwrite(fd, mem_.data() + addr, len, addr);
  ::close(fd);
}

void BoardEeprom::poke(uint32_t addr, const uint8_t* data, uint32_t len) {
  for (uint32_t i = 0; i < len; ++i) mem_[(addr + i) % kSize] = data[i];
  // A range that passes the end wraps to address 0, and then the whole image is saved, since
  // save_range writes one contiguous run.
  if (addr + len <= kSize) save_range(addr, len);
  else save_range(0, kSize);
}

void BoardEeprom::fill(uint32_t addr, uint8_t v, uint32_t len) {
  std::vector<uint8_t> b(len, v);
  poke(addr, b.data(), len);
}

bool BoardEeprom::start(uint8_t addr7, bool read, uint64_t now_ns) {
  if (stuck_) return false;
  // Keeps the top four address bits: 0x50-0x57 pass, 0x58 does not.
  if ((addr7 & 0x78) != 0x50) return false;
  if (now_ns < busy_until_) return false;   // in its write cycle
  // A repeated start ends a pending page write without committing it.
  active_ = true;
  reading_ = read;
  dev_ = addr7 & 7u;
  if (!read) addr_bytes_ = 0;
  ++transactions_;
  return true;
}

bool BoardEeprom::write_byte(uint8_t byte) {
  if (!active_ || reading_ || stuck_) return false;
  if (addr_bytes_ < 2) {
    ptr_ = addr_bytes_ == 0 ? uint32_t{byte} << 8 : (ptr_ & 0xFF00u) | byte;
    ++addr_bytes_;
    if (addr_bytes_ == 2) {
      page_base_ = (dev_ << 16) | (ptr_ & ~(kPage - 1));
      page_bytes_ = 0;
      memset(page_dirty_, 0, sizeof(page_dirty_));
    }
    return true;
  }
  const uint32_t full = (dev_ << 16) | ptr_;
  // The refused byte is neither stored nor counted, and the pointer stays on it.
  if (nak_at_ >= 0 && full == static_cast<uint64_t>(nak_at_)) return false;
  // Writes wrap inside the page, as the device's page buffer does.
  page_buf_[ptr_ & (kPage - 1)] = byte;
  page_dirty_[ptr_ & (kPage - 1)] = true;
  ++page_bytes_;
  // From 0x12FF the pointer goes to 0x1200, not 0x1300, so a long write overwrites its own page's
  // start.
  ptr_ = (ptr_ & ~(kPage - 1)) | ((ptr_ + 1) & (kPage - 1));
  return true;
}

uint8_t BoardEeprom::read_byte() {
  if (!active_ || !reading_ || stuck_) return 0xFF;
  const uint32_t full = (dev_ << 16) | ptr_;
  const uint8_t v = mem_[full];
  ptr_ = (ptr_ + 1) & 0xFFFFu;   // sequential reads roll over inside the device
  return v;
}

void BoardEeprom::commit(uint64_t now_ns) {
  if (!page_bytes_) return;
  // Bytes that were not written in this transaction keep their old contents.
  for (uint32_t i = 0; i < kPage; ++i)
    if (page_dirty_[i]) mem_[page_base_ + i] = page_buf_[i];
  save_range(page_base_, kPage);
  page_writes_.push_back({page_base_, page_bytes_, now_ns});
  // start() compares its time with this, so now_ns must come from one clock.
  busy_until_ = now_ns + kWriteCycleNs;
  page_bytes_ = 0;
  memset(page_dirty_, 0, sizeof(page_dirty_));
}

void BoardEeprom::stop(uint64_t now_ns) {
  if (!active_) return;
  if (!reading_) commit(now_ns);
  active_ = false;
}

void BoardEeprom::abort() {
  active_ = false;
  page_bytes_ = 0;
  memset(page_dirty_, 0, sizeof(page_dirty_));
}

int BoardEeprom::transfer(Msg* msgs, int num, uint64_t now_ns) {
  if (stuck_) return -2;
  int done = 0;
  bool started = false;
  for (int i = 0; i < num; ++i) {
    Msg& m = msgs[i];
    // Consecutive writes to one address continue the same transfer (no
    // restart); anything else is a (repeated) start.
    const bool cont = started && !m.read && !msgs[i - 1].read && msgs[i - 1].addr == m.addr;
    if (!cont && !start(static_cast<uint8_t>(m.addr), m.read, now_ns)) {
      active_ = false;
      page_bytes_ = 0;
      return -1;
    }
    started = true;
    for (uint32_t k = 0; k < m.len; ++k) {
      if (m.read) {
        m.buf[k] = read_byte();
      } else if (!write_byte(m.buf[k])) {
        // A NAKed data byte: the page buffer is dropped, nothing committed.
        active_ = false;
        page_bytes_ = 0;
        return -1;
      }
    }
    ++done;
  }
  stop(now_ns);
  return done;
}

}  // namespace sim
