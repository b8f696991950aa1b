// Firmware files: read whole from the OS file system, searched in the
// firmware folders (or the folder of option f alone).
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct device;

struct firmware {
  u32 size;         // bytes
  const u8* data;   // the file's contents, as the OS loaded them
  void* priv;       // left 0
};

// The folder given by option f, or null for the built-in folders.
extern constinit const char* firmware_folder;

// 0, -2 (no folder holds the file) or -12; *fw is NULL on failure.
// request_firmware reports a missing file; the other two stay silent.
[[nodiscard]] int request_firmware(const firmware** fw, const char* name, device* dev);
[[nodiscard]] int request_firmware_direct(const firmware** fw, const char* name, device* dev);
[[nodiscard]] int firmware_request_nowarn(const firmware** fw, const char* name, device* dev);
void release_firmware(const firmware* fw);  // NULL is ignored

}  // namespace orv
