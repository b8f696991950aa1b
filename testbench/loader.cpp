// Links the relocatable driver image against this kernel's services and
// returns its entry.  Any relocation it does not know, and any undefined
// symbol that is not one of the OrvaleOS services, stops the boot.
#include "testbench/kernel.h"

namespace tb {

namespace {
// The loader casts file bytes straight to these structs, so field order and widths must match the
// ELF32 layout with no padding: 52 bytes here, then 40 for a section header, 16 for a symbol and 8
// for a relocation.
struct elf_header {
  uint8_t ident[16];
  uint16_t type, machine;
  uint32_t version, entry, phoff, shoff, flags;
  uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};
struct section_header {
  uint32_t name, type, flags, addr, offset, size, link, info, addralign, entsize;
};
struct elf_symbol {
  uint32_t name, value, size;
  uint8_t info, other;
  uint16_t shndx;
};
struct elf_rel {
  uint32_t offset, info;
};
constexpr uint32_t kShtSymtab = 2, kShtRela = 4, kShtNobits = 8, kShtRel = 9;
constexpr uint32_t kShfAlloc = 2;
constexpr uint16_t kShnUndef = 0, kShnAbs = 0xFFF1, kShnCommon = 0xFFF2;
constexpr uint32_t kR386None = 0, kR38632 = 1, kR386Pc32 = 2, kR386Plt32 = 4, kR386GotOff = 9,
                   kR386GotPc = 10;

struct import {
  const char* name;
  uint32_t address;
};
// Every name of the service list is bound to an entry that checks the
// caller's stack alignment and goes on to this kernel's function of that
// name.  Compiled i386 code keeps the stack 16-byte aligned at each call; a
// call from a misaligned stack means a stack switch that did not round its
// top, and fails the boot here rather than at the first aligned SSE access.
}  // namespace
// Has C linkage because the stubs below call it by its plain name. It must not return, as a stub
// has no code after the call. For a return address outside the image the symbol is left blank and
// the offset prints as 0.
extern "C" [[noreturn]] void tb_misaligned_call(const char* service, uint32_t return_address) {
  uint32_t off = 0;
  const char* sym = symbol_near(return_address, &off);
  fail("%s called on a stack that is not 16-byte aligned, from %08x%s%s+%x", service, return_address,
       sym ? " in " : "", sym ? sym : "", sym ? off : 0);
}
// A caller aligned to 16 before its call leaves esp at 12 mod 16 on entry, and saving eax makes
// that 8, the value compared. popl leaves the flags alone, so jne still sees the result. The jmp
// keeps the return address and arguments in place, so the service sees an ordinary call. On
// failure the pushed name and the return address already on the stack become the two arguments of
// tb_misaligned_call.
#define SERVICE(n)                                              \
  extern "C" void tb_entry_##n();                               \
  __asm__(".text\n"                                             \
          "tb_entry_" #n ":\n\t"                                 \
          "pushl %eax\n\t"                                       \
          "movl %esp, %eax\n\t"                                  \
          "andl $15, %eax\n\t"                                   \
          "cmpl $8, %eax\n\t"                                    \
          "popl %eax\n\t"                                        \
          "jne 1f\n\t"                                           \
          "jmp " #n "\n"                                         \
          "1:\n\t"                                               \
          "pushl $tb_name_" #n "\n\t"                            \
          "call tb_misaligned_call\n"                           \
          ".section .rodata\n"                                   \
          "tb_name_" #n ":\n\t"                                  \
          ".asciz \"" #n "\"\n"                                  \
          ".text\n");
#include "services.inc"
#undef SERVICE
namespace {
// The second expansion of the same list pairs each name with its stub, so a new entry in
// services.inc gets both.
#define SERVICE(n) {#n, reinterpret_cast<uint32_t>(&tb_entry_##n)},
const import kImports[] = {
#include "services.inc"
};
#undef SERVICE

// What symbol_near needs after loading.
constinit const elf_symbol* symbols = nullptr;
constinit uint32_t symbol_count = 0;
constinit const char* names = nullptr;
constinit uint32_t* section_base = nullptr;  // load address of each section, 0 when not loaded
// The range is half open: image_hi is the first byte past the image.
constinit uint32_t image_lo = 0, image_hi = 0;
constinit uint16_t section_count = 0;

// Needs section_base and image_lo filled in first. Failure is told by ok alone, since 0 can also
// be the value of an absolute symbol.
uint32_t symbol_address(const elf_symbol& s, const char* strtab, bool* ok) {
  *ok = true;
  if (s.shndx == kShnUndef) {
    const char* name = strtab + s.name;
    if (!str_cmp(name, "_GLOBAL_OFFSET_TABLE_")) return image_lo;  // see R_386_GOTPC below
    for (const import& i : kImports)
      if (!str_cmp(i.name, name)) return i.address;
    *ok = false;
    return 0;
  }
  // Has to precede the range test, which would reject this reserved index as a section number.
  if (s.shndx == kShnAbs) return s.value;
  if (s.shndx >= section_count || !section_base[s.shndx]) {
    *ok = false;
    return 0;
  }
  return section_base[s.shndx] + s.value;
}
}  // namespace

// Works in a fixed order: place the sections, check the symbols, patch the relocations, find the
// entry. The symbol and name tables are used in place, so the elf buffer must stay intact for as
// long as symbol_near may be called.
entry_fn load_image(const uint8_t* elf, uint32_t size) {
  const auto* eh = reinterpret_cast<const elf_header*>(elf);
  if (size < sizeof(elf_header) || memcmp(eh->ident, "\177ELF\1\1", 6) || eh->type != 1 || eh->machine != 3)
    fail("load error: the module is no relocatable i386 ELF object");
  // The sum is taken in 64 bits so that a huge shoff cannot wrap round to a small one and pass.
  if (eh->shentsize != sizeof(section_header) || uint64_t(eh->shoff) + uint64_t(eh->shnum) * sizeof(section_header) > size)
    fail("load error: bad section table");
  const auto* sh = reinterpret_cast<const section_header*>(elf + eh->shoff);
  section_count = eh->shnum;
  const char* shnames = reinterpret_cast<const char*>(elf + sh[eh->shstrndx].offset);

  // Lay the allocated sections out in one block.
  uint32_t total = 0;
  for (uint32_t i = 0; i < eh->shnum; ++i) {
    if (!(sh[i].flags & kShfAlloc) || !sh[i].size) continue;
    const char* n = shnames + sh[i].name;
    // Nothing here runs constructors, so an image that relies on them is refused. The 12 is the
    // length of ".init_array.", which catches the variants with a suffix.
    if (!str_cmp(n, ".init_array") || !str_cmp(n, ".ctors") || !str_ncmp(n, ".init_array.", 12))
      fail("load error: the image has dynamic initialisers (%s)", n);
    // A NOBITS section takes up memory but has no bytes in the file, so its offset is not checked;
    // the memset below supplies its zeros.
    if (sh[i].type != kShtNobits && uint64_t(sh[i].offset) + sh[i].size > size)
      fail("load error: section %s lies outside the file", n);
    uint32_t a = sh[i].addralign ? sh[i].addralign : 1;
    // Rounds up to a power-of-two alignment: 0x123 with alignment 0x10 gives 0x130. The placing
    // loop below must skip and round in just the same way, or the sections would outgrow the
    // block.
    total = (total + a - 1) & ~(a - 1);
    total += sh[i].size;
  }
  auto* block = static_cast<uint8_t*>(heap_alloc(total < 4096 ? 4096 : total));
  if (!block) fail("load error: no memory for %u bytes of image", total);
  memset(block, 0, total);
  // Zeroed, because a zero entry marks a section that was not loaded.
  section_base = static_cast<uint32_t*>(heap_zalloc(eh->shnum * 4));
  uint32_t at = 0;
  for (uint32_t i = 0; i < eh->shnum; ++i) {
    if (!(sh[i].flags & kShfAlloc) || !sh[i].size) continue;
    uint32_t a = sh[i].addralign ? sh[i].addralign : 1;
    at = (at + a - 1) & ~(a - 1);
    section_base[i] = reinterpret_cast<uint32_t>(block + at);
    if (sh[i].type != kShtNobits) memcpy(block + at, elf + sh[i].offset, sh[i].size);
    at += sh[i].size;
  }
  image_lo = reinterpret_cast<uint32_t>(block);
  image_hi = image_lo + total;

  // The symbol table; every undefined symbol must be a service.
  const section_header* symtab = nullptr;
  for (uint32_t i = 0; i < eh->shnum; ++i)
    if (sh[i].type == kShtSymtab) symtab = &sh[i];
  if (!symtab) fail("load error: no symbol table");
  symbols = reinterpret_cast<const elf_symbol*>(elf + symtab->offset);
  symbol_count = symtab->size / sizeof(elf_symbol);
  // The link field of a symbol table holds the index of its string table.
  names = reinterpret_cast<const char*>(elf + sh[symtab->link].offset);
  uint32_t imported = 0;
  // Entry 0 is ELF's reserved null symbol, which is undefined and would be refused as an unknown
  // service.
  for (uint32_t i = 1; i < symbol_count; ++i) {
    const elf_symbol& s = symbols[i];
    // The layout above reserved no room for common symbols.
    if (s.shndx == kShnCommon) fail("load error: common symbol %s", names + s.name);
    if (s.shndx != kShnUndef) continue;
    bool ok;
    // Only ok matters here; the address is looked up again for each relocation.
    symbol_address(s, names, &ok);
    if (!ok) fail("load error: undefined symbol %s is no OrvaleOS service", names + s.name);
    if (str_cmp(names + s.name, "_GLOBAL_OFFSET_TABLE_")) ++imported;
  }

  // Relocations of the allocated sections.
  uint32_t applied = 0;
  for (uint32_t i = 0; i < eh->shnum; ++i) {
    if (sh[i].type == kShtRela) fail("load error: RELA relocations in %s", shnames + sh[i].name);
    // info is the section to patch. Relocations for sections that were not loaded, such as debug
    // data, are skipped.
    if (sh[i].type != kShtRel || sh[i].info >= eh->shnum || !section_base[sh[i].info]) continue;
    const auto* rel = reinterpret_cast<const elf_rel*>(elf + sh[i].offset);
    uint32_t target = section_base[sh[i].info];
    for (uint32_t r = 0; r < sh[i].size / sizeof(elf_rel); ++r) {
      // The low byte is the type and the rest the symbol index: 0x502 is type 2 against symbol 5.
      uint32_t type = rel[r].info & 0xFF, sym = rel[r].info >> 8;
      if (rel[r].offset + 4 > sh[sh[i].info].size) fail("load error: relocation outside its section");
      auto* where = reinterpret_cast<uint32_t*>(target + rel[r].offset);
      uint32_t p = reinterpret_cast<uint32_t>(where);
      if (sym >= symbol_count) fail("load error: relocation names symbol %u of %u", sym, symbol_count);
      bool ok = true;
      // A NONE entry may name symbol 0, which does not resolve, so it skips the lookup.
      uint32_t s = type == kR386None ? 0 : symbol_address(symbols[sym], names, &ok);
      if (!ok) fail("load error: relocation against %s, which is not loaded", names + symbols[sym].name);
      uint32_t got = image_lo;  // no entries are needed: only its address is used
      // REL entries keep their addend in the patched word, hence += throughout. For a call at p =
      // 0x1000 to s = 0x2000 with addend -4, the word becomes 0xFFC, which counted from the next
      // instruction at 0x1004 reaches 0x2000. GOTPC gives code the address of got and GOTOFF gives
      // distances from it, so both must use the same base.
      switch (type) {
        case kR386None: break;
        case kR38632: *where += s; break;
        case kR386Pc32:
        case kR386Plt32: *where += s - p; break;
        case kR386GotOff: *where += s - got; break;
        case kR386GotPc: *where += got - p; break;
        default:
          fail("load error: unknown relocation type %u in %s at offset %x", type, shnames + sh[i].name,
               rel[r].offset);
      }
      ++applied;
    }
  }

  for (uint32_t i = 1; i < symbol_count; ++i) {
    const elf_symbol& s = symbols[i];
    // Binding 1 is global, so a file-local driver_entry does not count.
    if (s.shndx != kShnUndef && (s.info >> 4) == 1 && !str_cmp(names + s.name, "driver_entry")) {
      bool ok;
      uint32_t a = symbol_address(s, names, &ok);
      if (!ok) break;
      say("image: %u bytes at %x, %u relocations, %u services imported, driver_entry at %x", total, image_lo,
          applied, imported, a);
      return reinterpret_cast<entry_fn>(a);
    }
  }
  fail("load error: the image defines no driver_entry");
}

// Scans the whole table for the highest symbol start not above the address. Symbol sizes are not
// consulted, so an address in the padding after a function still gets that function's name. offset
// is written only when a name is found.
const char* symbol_near(uint32_t address, uint32_t* offset, bool functions_only) {
  if (!symbols || address < image_lo || address >= image_hi) return nullptr;
  const char* best = nullptr;
  uint32_t best_at = 0;
  for (uint32_t i = 1; i < symbol_count; ++i) {
    const elf_symbol& s = symbols[i];
    uint32_t type = s.info & 0xF;
    // Type 2 is a function and type 1 an object. The index tests also keep reserved section
    // numbers from indexing section_base.
    if ((type != 2 && (functions_only || type != 1)) || s.shndx == kShnUndef || s.shndx >= section_count || !section_base[s.shndx])
      continue;
    uint32_t a = section_base[s.shndx] + s.value;
    // With >=, the later of two symbols at one address wins.
    if (a <= address && a >= best_at) {
      best_at = a;
      best = names + s.name;
    }
  }
  if (best) *offset = address - best_at;
  return best;
}

}  // namespace tb
