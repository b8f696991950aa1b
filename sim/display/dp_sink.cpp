#include "sim/display/dp_sink.h"

#include <string.h>

namespace sim {

void DpSink::load(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size() && address + i < kDpcdSize; ++i) dpcd[address + i] = bytes[i];
}

int DpSink::count_requests(uint8_t request) const {
  int n = 0;
  for (const Transaction& t : trace) n += t.request == request;
  return n;
}

long DpSink::native(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, size_t limit) {
  const size_t n = size < limit ? size : limit;
  if (address + n > kDpcdSize) return -1;  // answered as NACK by the caller
  for (size_t i = 0; i < n; ++i) {
    if (request == kNativeRead) {
      uint8_t v = dpcd[address + i];
      if (on_read) on_read(address + static_cast<uint32_t>(i), &v);
      buffer[i] = v;
    } else {
      dpcd[address + i] = buffer[i];
      if (on_write) on_write(address + static_cast<uint32_t>(i), buffer[i]);
    }
  }
  return static_cast<long>(n);
}

long DpSink::i2c(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, size_t limit, uint8_t* reply) {
  const bool mot = request & kI2cMot;
  const uint8_t kind = request & 0x3;
  const bool read = kind == kI2cRead;
  const bool status_update = kind == kI2cWriteStatusUpdate;
  // A new address or direction starts a new I2C transaction (repeated start).
  if (!open_ || open_address_ != address || (open_read_ != read && !status_update)) {
    auto it = i2c_.find(static_cast<uint16_t>(address));
    if (open_) open_->stop();
    open_ = nullptr;
    if (it == i2c_.end() || !it->second->address(read)) {
      *reply = kI2cNack;
      return 0;
    }
    open_ = it->second;
    open_address_ = static_cast<uint16_t>(address);
    open_read_ = read;
  }
  size_t n = 0;
  if (size) {
    const size_t cap = read ? (i2c_read_limit < limit ? i2c_read_limit : limit)
                            : (i2c_write_limit < limit ? i2c_write_limit : limit);
    n = size < cap ? size : cap;
    for (size_t i = 0; i < n; ++i) {
      if (read)
        buffer[i] = open_->read();
      else if (!open_->write(buffer[i])) {
        n = i;
        *reply = kI2cNack;
        return static_cast<long>(n);
      }
    }
  }
  if (!mot) {
    open_->stop();
    open_ = nullptr;
  }
  *reply = kAck;
  return static_cast<long>(n);
}

long DpSink::transfer(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, uint8_t* reply) {
  Step step;
  if (!script.empty()) {
    step = script.front();
    if (--script.front().repeat <= 0) script.pop_front();
  }
  Transaction t{request, address, size, 0, 0, clock ? clock() : 0, {}};
  if (!(request & 0x8) && request != kNativeRead) {
    // I2C writes carry their data on the request.
    if (!(request & kI2cRead) && buffer) t.data.assign(buffer, buffer + size);
  } else if (request == kNativeWrite && buffer) {
    t.data.assign(buffer, buffer + size);
  }
  long result = 0;
  uint8_t code = kAck;
  const size_t limit = step.fault == Fault::kShort ? static_cast<size_t>(step.short_len) : 16;
  switch (step.fault) {
    case Fault::kNativeDefer: code = kNativeDefer; break;
    case Fault::kNativeNack: code = kNativeNack; break;
    case Fault::kTimeout: result = -110; break;
    case Fault::kBusy: result = -16; break;
    case Fault::kError: result = step.error; break;
    case Fault::kI2cDefer: code = kI2cDefer; break;
    case Fault::kI2cNack: code = kI2cNack; break;
    case Fault::kInvalidNative: code = 0x3; break;
    case Fault::kInvalidI2c: code = 0xc; break;
    case Fault::kNone:
    case Fault::kShort:
      if (request & 0x8) {
        result = native(request, address, buffer, size, limit);
        if (result < 0) {
          result = 0;
          code = kNativeNack;
        }
      } else {
        result = i2c(request, address, buffer, size, limit, &code);
      }
      break;
  }
  *reply = code;
  t.reply = code;
  t.result = result;
  if (request == kNativeRead && result > 0) t.data.assign(buffer, buffer + result);
  if ((request & 0x3) == kI2cRead && !(request & 0x8) && result > 0) t.data.assign(buffer, buffer + result);
  trace.push_back(std::move(t));
  return result;
}

}  // namespace sim
