// Firmware loading: each firmware folder in turn, or the folder of option f
// alone, is asked for "<folder>/<name>" through the OS file service.
#include "include/kernel/firmware.h"

#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// Null selects the built-in list. The pointer is used at each load, so the string must stay valid.
constinit const char* firmware_folder = nullptr;

namespace {

constexpr const char* kFirmwareFolders[] = {
    "/orvaleos/drivers/gpu/firmware",
    "/orvaleos/drivers/orvgfx/firmware",
    "/sys/drivers/firmware",
};

int load_firmware(const firmware** result, const char* name, bool report) {
  if (!result) return -EINVAL;
  *result = nullptr;
  if (!name) return -EINVAL;
  const char* const* folders = kFirmwareFolders;
  size_t count = sizeof(kFirmwareFolders) / sizeof(kFirmwareFolders[0]);
  if (firmware_folder) {
    // Replaces the built-in list entirely; a file missing from this folder is not looked for
    // elsewhere.
    folders = &firmware_folder;
    count = 1;
  }
  for (size_t i = 0; i < count; ++i) {
    char path[256];
    // Paths longer than 255 characters are cut to fit.
    snprintf(path, sizeof(path), "%s/%s", folders[i], name);
    uint32_t size = 0;
    void* data = LoadFile(path, &size);
    const uintptr_t marker = reinterpret_cast<uintptr_t>(data);
    // LoadFile's failure shows as null or as a marker value; either one moves on to the next
    // folder.
    if (marker == 0 || marker == os::kLoadFileFailed) continue;
    auto* fw = static_cast<firmware*>(kzalloc(sizeof(firmware), GFP_KERNEL));
    if (!fw) {
      // The file's memory came from the OS, so it goes back through KernelFree, not kfree.
      KernelFree(data);
      return -ENOMEM;
    }
    fw->size = size;
    fw->data = static_cast<const u8*>(data);
    *result = fw;
    // The caller now owns both the record and the data, and returns them with release_firmware.
    return 0;
  }
  if (report) printk("\0013orvdrm: firmware %s not found\n", name);
  return -ENOENT;
}

}  // namespace

int request_firmware(const firmware** fw, const char* name, device*) { return load_firmware(fw, name, true); }
// The quiet variants differ only in printing nothing when the file is absent.
int request_firmware_direct(const firmware** fw, const char* name, device*) { return load_firmware(fw, name, false); }
int firmware_request_nowarn(const firmware** fw, const char* name, device*) { return load_firmware(fw, name, false); }

void release_firmware(const firmware* fw) {
  if (!fw) return;
  KernelFree(const_cast<u8*>(fw->data));
  kfree(fw);
}

}  // namespace orv
