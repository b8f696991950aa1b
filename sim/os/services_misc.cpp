// Kernel services: the debug board and the service registry.
#include <stdio.h>
#include <string.h>

#include "sim/os/kernel.h"

using namespace sim;

namespace {
constexpr size_t kBoardFifo = 64 * 1024;  // what the board keeps unread
}

extern "C" {

void SysMsgBoardStr(const char* text) {
  Kernel& k = service();
  if (!text) return;
  size_t n = strlen(text);
  if (n) k.board_writes.push_back({k.board.size(), k.now});
  k.board.append(text, n);
  for (size_t i = 0; i < n; ++i) {
    if (k.board_fifo.size() == kBoardFifo) k.board_fifo.pop_front();
    k.board_fifo.push_back(uint8_t(text[i]));
  }
  if (k.config.echo_board) {
    fwrite(text, 1, n, stderr);
    fflush(stderr);
  }
}

uint32_t GetService(const char* name) {
  Kernel& k = service();
  if (!name) return 0;
  for (const Service& s : k.services)
    if (s.name == name) return s.handle;
  return 0;
}

uint32_t RegService(const char* name, orv::os::service_handler handler) {
  Kernel& k = service();
  if (!name || !*name || !handler) return 0;
  for (const Service& s : k.services)
    if (s.name == name) return 0;
  // The handle is the kernel's record of the service: its name and entry.
  char* rec = static_cast<char*>(k.kzalloc(32));
  if (!rec) return 0;
  strncpy(rec, name, 15);
  memcpy(rec + 16, &handler, sizeof handler);
  k.services.push_back({name, handler, addr32(rec)});
  return addr32(rec);
}

}  // extern "C"

namespace orv::os {
int sys_debug_board_read(uint8_t* byte) {
  Kernel& k = service();
  if (k.board_fifo.empty()) {
    *byte = 0;
    return 0;
  }
  *byte = k.board_fifo.front();
  k.board_fifo.pop_front();
  return 1;
}
}  // namespace orv::os
