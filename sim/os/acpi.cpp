// ACPI and the video-BIOS shadow as the firmware publishes them: the root pointer in the BIOS area below
// 1 MB, the RSDT and XSDT and any tables a test adds in reserved RAM at the
// top of memory.
#include <string.h>

#include "sim/fixtures/acpi.h"
#include "sim/os/kernel.h"

namespace sim {

void Kernel::acpi_init() {
  // The legacy video-BIOS shadow, 128 KB from 0xC0000.
  if (config.vbios_shadow.size() > kVbiosShadowSize) fatal("a video-BIOS shadow of %zu bytes exceeds 128 KB", config.vbios_shadow.size());
  memcpy(ram_host + kVbiosShadowPhys, config.vbios_shadow.data(), config.vbios_shadow.size());
  if (config.acpi_absent) return;
  std::vector<std::string> tables = config.acpi_tables;
  uint32_t n = uint32_t(tables.size());
  uint32_t bytes = 0;
  for (auto& t : tables) bytes += (uint32_t(t.size()) + 15) & ~15u;
  bytes += 2 * (36 + 8 * n) + 32;
  uint32_t pages = (bytes + kPage - 1) / kPage;
  uint32_t base = (ram_bytes - pages * kPage) & ~(kPage - 1);
  frame_reserve(base, pages * kPage);
  uint8_t* host = ram_host + base;
  memset(host, 0, pages * kPage);

  uint32_t at = base;
  std::vector<uint32_t> addrs;
  for (auto& t : tables) {
    memcpy(ram_host + at, t.data(), t.size());
    addrs.push_back(at);
    at += (uint32_t(t.size()) + 15) & ~15u;
  }
  std::string rsdt_body, xsdt_body;
  for (uint32_t a : addrs) {
    rsdt_body.append(reinterpret_cast<const char*>(&a), 4);
    uint64_t a64 = a;
    xsdt_body.append(reinterpret_cast<const char*>(&a64), 8);
  }
  std::string rsdt = fixtures::acpi_table("RSDT", rsdt_body);
  std::string xsdt = fixtures::acpi_table("XSDT", xsdt_body);
  uint32_t rsdt_at = at;
  memcpy(ram_host + at, rsdt.data(), rsdt.size());
  at += (uint32_t(rsdt.size()) + 15) & ~15u;
  uint32_t xsdt_at = at;
  memcpy(ram_host + at, xsdt.data(), xsdt.size());

  // Root pointer, revision 2: the first 20 bytes have their own checksum,
  // the whole 36 bytes the extended one.
  uint8_t* r = ram_host + kRsdpPhys;
  memset(r, 0, 36);
  memcpy(r, "RSD PTR ", 8);
  memcpy(r + 9, "ORVSIM", 6);
  r[15] = uint8_t(config.acpi_revision);
  memcpy(r + 16, &rsdt_at, 4);
  uint32_t len = 36;
  memcpy(r + 20, &len, 4);
  uint64_t x = xsdt_at;
  memcpy(r + 24, &x, 8);
  r[8] = uint8_t(0 - fixtures::acpi_sum(r, 20));
  r[32] = uint8_t(0 - fixtures::acpi_sum(r, 36));
  rsdp = orv::layout::kKernelBase + kRsdpPhys;
}

}  // namespace sim

extern "C" uint32_t AcpiGetRootPtr(void) {
  sim::Kernel& k = sim::service();
  return k.rsdp;
}
