// Every request a program can make of the "DISPLAY" service's DRM file, on
// one live board of each family: each row calls the service entry with its
// record in the program's memory and checks the answer and what the program
// then sees (buffer contents the GPU wrote, fence states, metadata read
// back, the window mask's bytes).  The requests the driver refuses answer
// with their refusal.  Each board boots once; its rows run in one program.
//
// Drawing into the desktop through its name (codes 44, 25, 33) before and
// after a desktop mode change (code 2) is a column of the board matrix
// (sim/fixtures/program_drawing.h), run on every lit boot.
#include <cstring>
#include <functional>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_bo_list.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/kernel/timer.h"
#include "orvgfx/drm_thread_client.h"
#include "runtime/os/orvaleos.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace rows {
namespace {

using sim::fixtures::kDrmDriverCode;
using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;
using sim::fixtures::write_value_ib;

// A live board of one family, booted on one display path.
struct FamilyBoard {
  // The suffix family_name hands to GoogleTest, so it holds letters, digits and underscores and
  // must be unique in the table.
  const char* name;
  uint16_t device;
  int dc;   // the "zeduve.dc" setting: 0 the legacy display block, 1 the Display Core
};
// Device 0x6649 stands here twice, once for each value of dc, so the same chip is booted on both
// display paths; its two names differ because GoogleTest refuses duplicate parameter names.
const FamilyBoard kFamilies[] = {
    {"SI_6798", 0x6798, 0},     {"CIK_6649_legacy", 0x6649, 0}, {"CIK_6649_dc", 0x6649, 1},
    {"VI_7300", 0x7300, 1},     {"SOC15_687F", 0x687F, 1},      {"SOC15_APU_15DD", 0x15DD, 1},
    {"NV_7310", 0x7310, 1},     {"DCN30_73BF", 0x73BF, 1},
};
std::string family_name(const ::testing::TestParamInfo<FamilyBoard>& i) { return i.param.name; }

// Each address gets one page in the test's set-up. They lie 4 MB apart, so the two mappings cannot
// overlap, and above the 0x100000 that the GEM_VA row expects to be refused.
constexpr uint64_t kIbVa = 0x400000, kDataVa = 0x800000;
constexpr uint32_t kPage = 4096;

// Going through uintptr_t, which is unsigned, keeps a 32-bit address from being sign-extended when
// it is widened to 64 bits.
uint64_t addr_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The program's side: records copied into its memory, the service called
// with them there, and the answers copied back.
struct Program {
  // Held by reference, so the machine must outlive the Program.
  sim::Machine& m;
  ProgramGpu g;
  explicit Program(sim::Machine& machine) : m(machine), g(machine) {}

  // T is copied byte for byte, so it must be a plain record, and its size is the length the
  // service is told. The record is copied back whatever the answer was, so a row can also check
  // the fields after a refusal.
  template <typename T>
  int code(uint32_t c, T* rec) {
    auto* u = static_cast<T*>(m.user_alloc(sizeof(T)));
    std::memcpy(u, rec, sizeof(T));
    // No separate output buffer is passed: the service answers inside the input record, which is
    // why the copy back follows.
    const int r = m.call_service("DISPLAY", c, u, sizeof(T), nullptr, 0);
    std::memcpy(rec, u, sizeof(T));
    return r;
  }
  // Driver rows start at kDrmDriverCode, which the row titles write as 64: row(0x10) therefore
  // calls code 80.
  template <typename T>
  int row(uint32_t r, T* rec) {
    return code(kDrmDriverCode + r, rec);
  }
  // Code 61 at `offset`: the mapping's address in *cpu.
  int map(uint64_t offset, uint64_t size, uint32_t** cpu) {
    // The rows pass size 0 to map the whole buffer. *cpu is overwritten from the record even when
    // the call is refused, so callers must check the answer before they use the pointer.
    orv::drm_thread_map_rec rec{offset, size, 0};
    const int r = code(orv::DRM_THREAD_MAP, &rec);
    *cpu = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(rec.address));
    return r;
  }
  // The GFX (or another engine's) job that writes `value` at `va`, put into
  // `ib` (mapped at kIbVa) and submitted; true when it completed within 1 s.
  bool run(uint32_t chip, uint32_t ctx, uint32_t ip, const ProgramBuffer& ib, uint64_t va, uint32_t value,
           const std::vector<uint32_t>& handles, uint64_t* seq_out = nullptr) {
    // Every run overwrites the start of the same IB page. That is sound as long as the earlier job
    // has finished, which the wait at the end gives when it succeeds.
    const std::vector<uint32_t> w = write_value_ib(chip, ip, va, value);
    std::memcpy(ib.cpu, w.data(), w.size() * 4);
    uint64_t seq = 0;
    bool done = false;
    // A refused submission returns here and leaves *seq_out as it was.
    if (g.submit(ctx, ip, 0, kIbVa, uint32_t(w.size() * 4), &seq, handles)) return false;
    if (seq_out) *seq_out = seq;
    // An answer of 0 from the wait says that the question was answered, not that the job finished;
    // done carries that, so both are needed.
    return g.wait(ctx, ip, 0, seq, 1000, &done) == 0 && done;
  }
};

// What every row gets: the booted board and the program's GPU set-up (an IB
// buffer mapped at kIbVa, a data buffer at kDataVa, a context).
struct RowEnv {
  // The test fills this struct by position, so a change in the order of the members has to be made
  // there too.
  ProgramBoard& b;
  Program& p;
  uint16_t device;
  uint32_t chip;
  // All rows share these two buffers. Each check in the data page uses a word of its own (0x1C,
  // 0x24, 0x40, 0x80, 0xC0, 0xC4, 0x100, 0x140, 0x200), so a value left by one row cannot satisfy
  // another; a new row should take a free offset.
  ProgramBuffer ib, data;
  uint32_t ctx = 0;
};

// One entry of the table. A failing ASSERT in check returns from that lambda alone, so the rows
// after it still run.
struct Row {
  // Shown through SCOPED_TRACE with each failure, which is how a failed check is traced to its
  // row.
  const char* what;
  std::function<void(RowEnv&)> check;
};

// The table of rows: the code (or driver row) and what a program sees.
const Row kRows[] = {
    {"0 version and 1 mode list: the service's own answers",
     [](RowEnv& e) {
       auto* out = static_cast<uint32_t*>(e.p.m.user_alloc(8));
       // A pattern that is not the expected answer, so the comparison below proves that the
       // service wrote the word.
       out[0] = out[1] = 0xA5A5A5A5;
       EXPECT_EQ(e.p.m.call_service("DISPLAY", 0, nullptr, 0, out, 4), 0);
       EXPECT_EQ(out[0], 0x01000200u);
       // The answer is one 4-byte word; an output length of 8 is refused, not partly filled.
       EXPECT_EQ(e.p.m.call_service("DISPLAY", 0, nullptr, 0, out, 8), -1);
       // The count, then the records: the monitor's 1920x1080 among them.
       out[0] = 0;
       // With no record buffer the service gives the number of modes. The second call then passes
       // an array of exactly that many 16-byte records in the input position, and the service
       // fills it there: for 2 modes, 32 bytes.
       ASSERT_EQ(e.p.m.call_service("DISPLAY", 1, nullptr, 0, out, 4), 0);
       const uint32_t n = out[0];
       ASSERT_GE(n, 2u);
       auto* modes = static_cast<uint32_t*>(e.p.m.user_alloc(16 * n));
       out[0] = n;
       ASSERT_EQ(e.p.m.call_service("DISPLAY", 1, modes, 16 * n, out, 4), 0);
       EXPECT_EQ(out[0], n);
       bool fhd = false;
       // A record is four words: width, height, 32 and the refresh rate, so record i starts at
       // word 4 * i.
       for (uint32_t i = 0; i < n; ++i) {
         EXPECT_EQ(modes[4 * i + 2], 32u);
         EXPECT_LE(modes[4 * i], 3840u);
         fhd |= modes[4 * i] == 1920 && modes[4 * i + 1] == 1080 && modes[4 * i + 3] == 60;
       }
       EXPECT_TRUE(fhd);
     }},
    {"20 identity: the board's PCI identity, the zero bytes zero",
     [](RowEnv& e) {
       orv::drm_thread_identity_rec id;
       // Filled with 0xA5 so that the zero fields checked at the end must have been written by the
       // service.
       std::memset(&id, 0xA5, sizeof id);
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_IDENTITY, &id), 0);
       EXPECT_EQ(id.vendor, 0x1002);
       EXPECT_EQ(id.device_id, e.device);
       // ProgramBoard::boot places the GPU at bus 1, device 0, function 0.
       EXPECT_EQ(id.bus, 1);
       EXPECT_EQ(id.device, 0);
       EXPECT_EQ(id.function, 0);
       EXPECT_EQ(id.class_code >> 16, 0x03u);   // a display controller
       EXPECT_EQ(id.revision, e.b.gpu->config().revision);
       // The bytes are ORed together, so a single bit left from the 0xA5 fill in one of them fails
       // the check.
       EXPECT_EQ(id.zero0[0] | id.zero0[1] | id.zero5 | id.zero14[0] | id.zero14[1] | id.zero21[0] | id.zero21[1] |
                     id.zero21[2],
                 0);
     }},
    {"63 version: the driver's numbers and name",
     [](RowEnv& e) {
       orv::drm_thread_version_rec v;
       std::memset(&v, 0xA5, sizeof v);
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_VERSION, &v), 0);
       EXPECT_EQ(v.major, 3u);
       EXPECT_EQ(v.minor, 42u);
       EXPECT_EQ(v.patchlevel, 0u);
       EXPECT_STREQ(v.name, "zeduve");
       // The name has six letters, so bytes 6 to the end of the array must be 0: the terminator
       // and the padding, with nothing of the fill left.
       for (size_t i = std::strlen("zeduve"); i < sizeof v.name; ++i) EXPECT_EQ(v.name[i], 0) << i;
     }},
    {"59 state dump: answered 0 and the dump on the board",
     [](RowEnv& e) {
       // The dump has no record to answer in, so the growth of the board's log is the evidence
       // that it ran.
       const size_t before = e.b.machine->board().size();
       EXPECT_EQ(e.p.m.call_service("DISPLAY", orv::DRM_THREAD_DUMP, nullptr, 0, nullptr, 0), 0);
       EXPECT_GT(e.b.machine->board().size(), before) << "the dump wrote nothing";
     }},
    {"21, 64+10, 64+22, 64+95: -22; 64+21 (the master's row): -13; 45, 58, 160 (no DRM codes): -1",
     [](RowEnv& e) {
       // T becomes the whole array here, so each code receives the same 32-byte record.
       uint32_t rec[8] = {};
       for (uint32_t c : {21u, kDrmDriverCode + 10, kDrmDriverCode + 22, kDrmDriverCode + 95})
         EXPECT_EQ(e.p.code(c, &rec), -22) << "code " << c;
       for (uint32_t c : {45u, 58u, 160u}) EXPECT_EQ(e.p.code(c, &rec), -1) << "code " << c;
       EXPECT_EQ(e.p.code(kDrmDriverCode + 21, &rec), -13);
     }},
    {"22 create, 33 map by handle, 23 close: the buffer holds what the program wrote",
     [](RowEnv& e) {
       // The size field goes in as 5000 and comes back rounded up to whole pages: 5000 needs two,
       // hence 8192.
       orv::drm_thread_create_rec c{5000, 0};
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_CREATE, &c), 0);
       EXPECT_NE(c.handle, 0u);
       EXPECT_EQ(c.size, 8192u);   // two lines of 4096 bytes
       ProgramBuffer b{c.handle, nullptr, 8192};
       ASSERT_EQ(e.p.g.map_cpu(&b), 0);
       for (uint32_t i = 0; i < 2048; ++i) b.cpu[i] = 0xC0FFEE00u + i;
       ProgramBuffer again{c.handle, nullptr, 8192};
       ASSERT_EQ(e.p.g.map_cpu(&again), 0);
       // ASSERT stops at the first wrong word, where EXPECT could report up to 2048 of them.
       for (uint32_t i = 0; i < 2048; ++i) ASSERT_EQ(again.cpu[i], 0xC0FFEE00u + i) << i;
       // Reserved word not 0: -22; an unknown handle: -2.
       orv::drm_thread_map_handle_rec bad{c.handle, 0, 1, 0, 0};
       EXPECT_EQ(e.p.code(orv::DRM_THREAD_MAP_HANDLE, &bad), -22);
       orv::drm_thread_map_handle_rec none{0x7777, 0, 0, 0, 0};
       EXPECT_EQ(e.p.code(orv::DRM_THREAD_MAP_HANDLE, &none), -2);
       // The handle is closed before the mappings are ended, on purpose: the next check reads
       // through one of them.
       EXPECT_EQ(e.p.g.close(c.handle), 0);
       // The mappings keep the buffer until they end.
       EXPECT_EQ(again.cpu[5], 0xC0FFEE05u);
       EXPECT_EQ(e.p.g.unmap_cpu(&again), 0);
       EXPECT_EQ(e.p.g.unmap_cpu(&b), 0);
       EXPECT_EQ(e.p.g.unmap_cpu(&b), -22);   // no mapping there any more
     }},
    {"24 global name, 25 open by it: a second handle to the same buffer; an unknown name -2",
     [](RowEnv& e) {
       orv::drm_gem_flink_rec fl{e.data.handle, 0};
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_FLINK, &fl), 0);
       EXPECT_NE(fl.name, 0u);
       orv::drm_gem_open_rec op{fl.name, 0, 0};
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_OPEN, &op), 0);
       EXPECT_EQ(op.size, kPage);
       ProgramBuffer other{op.handle, nullptr, 0};
       ASSERT_EQ(e.p.g.map_cpu(&other), 0);
       // Written through the first handle's mapping and read through the second's, which shows
       // that both name the same memory and not a copy.
       e.data.cpu[9] = 0x24252425;
       EXPECT_EQ(other.cpu[9], 0x24252425u);
       EXPECT_EQ(e.p.g.unmap_cpu(&other), 0);
       // Closes the second handle alone; e.data.handle has to stay open for the rows that follow.
       EXPECT_EQ(e.p.g.close(op.handle), 0);
       orv::drm_gem_open_rec none{fl.name + 1000, 0, 0};
       EXPECT_EQ(e.p.code(orv::DRM_THREAD_OPEN, &none), -2);
     }},
    {"GEM_MMAP and 61: the whole buffer mapped at its offset; inside the range or one byte long: -22",
     [](RowEnv& e) {
       orv::drm_zeduve_gem_mmap mm{};
       mm.in.handle = e.data.handle;
       ASSERT_EQ(e.p.row(1, &mm), 0);
       // This is not an address the program can read from but the offset that code 61 takes to
       // find the buffer.
       const uint64_t offset = mm.out.addr_ptr;
       EXPECT_EQ(offset % kPage, 0u);
       uint32_t* cpu = nullptr;
       ASSERT_EQ(e.p.map(offset, 0, &cpu), 0);
       cpu[7] = 0x61616161;
       EXPECT_EQ(e.data.cpu[7], 0x61616161u);
       // The data buffer is one page, so this offset begins just past its 4096 bytes, and the next
       // call asks for 4097 bytes from its start. Both calls also overwrite cpu, so it is not used
       // after them.
       EXPECT_EQ(e.p.map(offset + kPage, 0, &cpu), -22);
       EXPECT_EQ(e.p.map(offset, kPage + 1, &cpu), -22);
       orv::drm_zeduve_gem_mmap none{};
       none.in.handle = 0x7777;
       EXPECT_EQ(e.p.row(1, &none), -2);
     }},
    {"178, 179, 180 dumb buffers: made, mapped and written, destroyed",
     [](RowEnv& e) {
       struct orv::drm_mode_create_dumb d{};
       d.width = 300;
       d.height = 40;
       d.bpp = 32;
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_DUMB_CREATE, &d), 0);
       EXPECT_NE(d.handle, 0u);
       // 300 pixels of 4 bytes need 1200 bytes a line; the driver may choose a longer pitch, so
       // the checks below work from d.pitch.
       EXPECT_GE(d.pitch, 1200u);
       EXPECT_EQ(d.size % kPage, 0u);
       EXPECT_GE(d.size, uint64_t(d.pitch) * 40);
       orv::drm_mode_map_dumb m{d.handle, 0, 0};
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_DUMB_MAP, &m), 0);
       uint32_t* cpu = nullptr;
       ASSERT_EQ(e.p.map(m.offset, 0, &cpu), 0);
       // The index counts 32-bit words: with a pitch of 1200 it is 300 * 39 + 299 = 11999, the
       // last word of the 48000 bytes.
       cpu[d.pitch / 4 * 39 + 299] = 0xD0B0D0B0;   // the last pixel
       ProgramBuffer by_handle{d.handle, nullptr, 0};
       ASSERT_EQ(e.p.g.map_cpu(&by_handle), 0);
       EXPECT_EQ(by_handle.cpu[d.pitch / 4 * 39 + 299], 0xD0B0D0B0u);
       // Destroying a dumb buffer takes its handle away, so mapping by that handle now finds
       // nothing and gives -2.
       struct orv::drm_mode_destroy_dumb x{d.handle};
       EXPECT_EQ(e.p.code(orv::DRM_THREAD_DUMB_DESTROY, &x), 0);
       ProgramBuffer gone{d.handle, nullptr, 0};
       EXPECT_EQ(e.p.g.map_cpu(&gone), -2);
     }},
    {"GEM_METADATA: what was set is read back; 257 bytes: -22",
     [](RowEnv& e) {
       orv::drm_zeduve_gem_metadata s{};
       s.handle = e.data.handle;
       s.op = orv::ZEDUVE_GEM_METADATA_OP_SET_METADATA;
       s.data.flags = 0x3;
       // 12 bytes are the three words set on the next line.
       s.data.data_size_bytes = 12;
       s.data.data[0] = 0x11111111, s.data.data[1] = 0x22222222, s.data.data[2] = 0x33333333;
       ASSERT_EQ(e.p.row(6, &s), 0);
       orv::drm_zeduve_gem_metadata g{};
       g.handle = e.data.handle;
       g.op = orv::ZEDUVE_GEM_METADATA_OP_GET_METADATA;
       g.data.data[3] = 0xA5A5A5A5;
       ASSERT_EQ(e.p.row(6, &g), 0);
       EXPECT_EQ(g.data.flags, 0x3u);
       EXPECT_EQ(g.data.tiling_info, 0u);
       EXPECT_EQ(g.data.data_size_bytes, 12u);
       EXPECT_EQ(g.data.data[0], 0x11111111u);
       EXPECT_EQ(g.data.data[1], 0x22222222u);
       EXPECT_EQ(g.data.data[2], 0x33333333u);
       // The rest of the record is the one accepted above, so the size is what gets it refused.
       s.data.data_size_bytes = 257;
       EXPECT_EQ(e.p.row(6, &s), -22);
       // A fresh buffer has none.
       ProgramBuffer fresh;
       ASSERT_EQ(e.p.g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &fresh), 0);
       orv::drm_zeduve_gem_metadata f{};
       f.handle = fresh.handle;
       f.op = orv::ZEDUVE_GEM_METADATA_OP_GET_METADATA;
       // A value the driver must replace: without it, a 0 read back could be the program's own.
       f.data.data_size_bytes = 99;
       ASSERT_EQ(e.p.row(6, &f), 0);
       EXPECT_EQ(f.data.data_size_bytes, 0u);
       EXPECT_EQ(e.p.g.close(fresh.handle), 0);
       g.handle = 0x7777;
       EXPECT_EQ(e.p.row(6, &g), -2);
     }},
    {"GEM_OP: the creation info; a new placement shows in it; op 2: -22",
     [](RowEnv& e) {
       ProgramBuffer b;
       ASSERT_EQ(e.p.g.create(3 * kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &b), 0);
       uint64_t* info = static_cast<uint64_t*>(e.p.m.user_alloc(32));
       // The fill is renewed before each query, so the second one cannot pass on the numbers of
       // the first. The driver writes the information at the address given in the record's last
       // field.
       auto create_info = [&] {
         std::memset(info, 0xA5, 32);
         orv::drm_zeduve_gem_op op{b.handle, orv::ZEDUVE_GEM_OP_GET_GEM_CREATE_INFO, addr_of(info)};
         EXPECT_EQ(e.p.row(0x10, &op), 0);
       };
       create_info();
       EXPECT_EQ(info[0], 3u * kPage);
       EXPECT_EQ(info[1], kPage);
       EXPECT_EQ(info[2], orv::ZEDUVE_GEM_DOMAIN_GTT);
       // The last field has another meaning for this operation: it holds the new domain itself,
       // not an address.
       orv::drm_zeduve_gem_op set{b.handle, orv::ZEDUVE_GEM_OP_SET_PLACEMENT, orv::ZEDUVE_GEM_DOMAIN_VRAM};
       ASSERT_EQ(e.p.row(0x10, &set), 0);
       create_info();
       EXPECT_EQ(info[2], orv::ZEDUVE_GEM_DOMAIN_VRAM);
       orv::drm_zeduve_gem_op other{b.handle, 2, 0};
       EXPECT_EQ(e.p.row(0x10, &other), -22);
       other.handle = 0x7777;
       EXPECT_EQ(e.p.row(0x10, &other), -2);
       EXPECT_EQ(e.p.g.close(b.handle), 0);
     }},
    {"GEM_USERPTR: no user-pointer buffer (-19); without read-only or register -13; unaligned -22",
     [](RowEnv& e) {
       void* mem = e.p.m.user_alloc(2 * kPage);
       // Two pages were allocated so that one aligned page fits wherever the block starts: from
       // 0x5010, at is 0x6000, and its page ends at 0x7000, before the block's end at 0x7010.
       const uint64_t at = (addr_of(mem) + kPage - 1) & ~uint64_t(kPage - 1);
       struct Case {
         uint64_t addr, size;
         uint32_t flags;
         // The first two cases have an accepted address and flags and still end in -19. The others
         // change one thing at a time: neither read-only nor register, an address 4 bytes off, and
         // the flag bit 0x10.
         int answer;
       } cases[] = {
           {at, kPage, orv::ZEDUVE_GEM_USERPTR_READONLY, -19},
           {at, kPage, orv::ZEDUVE_GEM_USERPTR_REGISTER | orv::ZEDUVE_GEM_USERPTR_ANONONLY, -19},
           {at, kPage, orv::ZEDUVE_GEM_USERPTR_ANONONLY, -13},
           {at + 4, kPage, orv::ZEDUVE_GEM_USERPTR_READONLY, -22},
           {at, kPage, 0x10 | orv::ZEDUVE_GEM_USERPTR_READONLY, -22},
       };
       for (const Case& c : cases) {
         orv::drm_zeduve_gem_userptr u{c.addr, c.size, c.flags, 0};
         EXPECT_EQ(e.p.row(0x11, &u), c.answer) << "flags " << c.flags << " at " << c.addr;
         // No handle may come out of a refused call; this can be seen because code() copies the
         // record back after refusals too.
         EXPECT_EQ(u.handle, 0u);
       }
     }},
    {"GEM_WAIT_IDLE: a finished buffer is idle at once; an unknown handle -2",
     [](RowEnv& e) {
       // run() returns true once the job has completed, so the wait below meets a buffer with no
       // work left on it.
       ASSERT_TRUE(e.p.run(e.chip, e.ctx, sim::fixtures::kIpGfx, e.ib, kDataVa + 0x40, 0x1D1E0001,
                           {e.ib.handle, e.data.handle}));
       orv::drm_zeduve_gem_wait_idle w{};
       w.in.handle = e.data.handle;
       // The time-out is a point on the kernel's clock, not a duration: now plus 1000000000 ns,
       // one second ahead.
       w.in.timeout = uint64_t(orv::ktime_get_ns()) + 1000000000ull;
       ASSERT_EQ(e.p.row(7, &w), 0);
       EXPECT_EQ(w.out.status, 0u);
       EXPECT_EQ(w.out.domain, 0u);
       EXPECT_EQ(e.data.cpu[0x40 / 4], 0x1D1E0001u);
       w.in.handle = 0x7777;
       EXPECT_EQ(e.p.row(7, &w), -2);
     }},
    {"BO_LIST: a submission naming a list of the buffers writes into them; a destroyed list is gone",
     [](RowEnv& e) {
       auto* entries = static_cast<orv::drm_zeduve_bo_list_entry*>(e.p.m.user_alloc(2 * 8));
       // Both buffers must be listed: the IB the engine fetches and the data page it writes.
       entries[0] = {e.ib.handle, 0};
       entries[1] = {e.data.handle, 0};
       orv::drm_zeduve_bo_list l{};
       l.in.operation = orv::ZEDUVE_BO_LIST_OP_CREATE;
       l.in.bo_number = 2;
       l.in.bo_info_size = 8;
       l.in.bo_info_ptr = addr_of(entries);
       ASSERT_EQ(e.p.row(3, &l), 0);
       const uint32_t list = l.out.list_handle;
       EXPECT_NE(list, 0u);
       // The submission without a buffer chunk, its buffers from the list.
       const std::vector<uint32_t> w = write_value_ib(e.chip, sim::fixtures::kIpGfx, kDataVa + 0x80, 0xB0115700);
       std::memcpy(e.ib.cpu, w.data(), w.size() * 4);
       // The submission is reached through three levels, all placed in the program's memory
       // because the driver reads them from there: an array of addresses, the chunk it points to,
       // and the IB record the chunk points to. The chunk's length counts 32-bit words, hence
       // sizeof ib / 4.
       orv::drm_zeduve_cs_chunk_ib ib{};
       ib.va_start = kIbVa;
       ib.ib_bytes = uint32_t(w.size() * 4);
       auto* ib_u = static_cast<orv::drm_zeduve_cs_chunk_ib*>(e.p.m.user_alloc(sizeof ib));
       *ib_u = ib;
       auto* chunk = static_cast<orv::drm_zeduve_cs_chunk*>(e.p.m.user_alloc(sizeof(orv::drm_zeduve_cs_chunk)));
       *chunk = {orv::ZEDUVE_CHUNK_ID_IB, sizeof ib / 4, addr_of(ib_u)};
       auto* array = static_cast<uint64_t*>(e.p.m.user_alloc(8));
       *array = addr_of(chunk);
       orv::drm_zeduve_cs cs{};
       cs.in.ctx_id = e.ctx;
       cs.in.bo_list_handle = list;
       cs.in.num_chunks = 1;
       cs.in.chunks = addr_of(array);
       ASSERT_EQ(e.p.row(4, &cs), 0);
       // The listed data buffer carries the submission's fence: busy until
       // the job has run.
       orv::drm_zeduve_gem_wait_idle wi{};
       // The time-out stays 0, so this asks without waiting. It has to come before the wait on the
       // fence, after which the buffer would be idle and the check would show nothing about the
       // list.
       wi.in.handle = e.data.handle;
       ASSERT_EQ(e.p.row(7, &wi), 0);
       EXPECT_EQ(wi.out.status, 1u) << "the list's buffer is not the submission's";
       bool done = false;
       // The submission's answer is its sequence number, and the wait takes it with the context
       // and the ring.
       ASSERT_EQ(e.p.g.wait(e.ctx, sim::fixtures::kIpGfx, 0, cs.out.handle, 1000, &done), 0);
       EXPECT_TRUE(done);
       EXPECT_EQ(e.data.cpu[0x80 / 4], 0xB0115700u);
       orv::drm_zeduve_bo_list d{};
       d.in.operation = orv::ZEDUVE_BO_LIST_OP_DESTROY;
       d.in.list_handle = list;
       EXPECT_EQ(e.p.row(3, &d), 0);
       // Cleared because the earlier answer was copied back into this record. The chunks are the
       // same as before, so the -2 comes from the list that no longer exists.
       cs = {};
       cs.in.ctx_id = e.ctx;
       cs.in.bo_list_handle = list;
       cs.in.num_chunks = 1;
       cs.in.chunks = addr_of(array);
       EXPECT_EQ(e.p.row(4, &cs), -2);
     }},
    {"WAIT_FENCES: two finished submissions, all and any; none in all mode; a future one -22",
     [](RowEnv& e) {
       uint64_t s1 = 0, s2 = 0;
       // Each run waits for its job, so both sequence numbers are already signalled when the waits
       // begin.
       ASSERT_TRUE(e.p.run(e.chip, e.ctx, sim::fixtures::kIpGfx, e.ib, kDataVa + 0xC0, 0xFE0C0001,
                           {e.ib.handle, e.data.handle}, &s1));
       ASSERT_TRUE(e.p.run(e.chip, e.ctx, sim::fixtures::kIpGfx, e.ib, kDataVa + 0xC4, 0xFE0C0002,
                           {e.ib.handle, e.data.handle}, &s2));
       auto* names = static_cast<orv::drm_zeduve_fence*>(e.p.m.user_alloc(2 * sizeof(orv::drm_zeduve_fence)));
       names[0] = {e.ctx, sim::fixtures::kIpGfx, 0, 0, s1};
       names[1] = {e.ctx, sim::fixtures::kIpGfx, 0, 0, s2};
       auto wait = [&](uint32_t count, uint32_t all, orv::drm_zeduve_wait_fences* w) {
         *w = {};
         w->in.fences = addr_of(names);
         w->in.fence_count = count;
         w->in.wait_all = all;
         w->in.timeout_ns = uint64_t(orv::ktime_get_ns()) + 1000000000ull;
         return e.p.row(0x12, w);
       };
       orv::drm_zeduve_wait_fences w;
       ASSERT_EQ(wait(2, 1, &w), 0);
       EXPECT_EQ(w.out.status, 1u);
       ASSERT_EQ(wait(2, 0, &w), 0);
       EXPECT_EQ(w.out.status, 1u);
       // first_signaled is an index into the array passed in; both are done, so it is entry 0.
       EXPECT_EQ(w.out.first_signaled, 0u);
       // With no fences to wait for, "all of them" holds at once, so the status is 1.
       ASSERT_EQ(wait(0, 1, &w), 0);
       EXPECT_EQ(w.out.status, 1u);
       // The context has not given out this number, so the call is refused and does not wait for
       // the deadline.
       names[1].seq_no = s2 + 5;   // not submitted yet
       EXPECT_EQ(wait(2, 1, &w), -22);
       EXPECT_EQ(e.data.cpu[0xC0 / 4], 0xFE0C0001u);
       EXPECT_EQ(e.data.cpu[0xC4 / 4], 0xFE0C0002u);
     }},
    {"WAIT_FENCES and GEM_WAIT_IDLE on a submission not yet run: busy at a past deadline, done after",
     [](RowEnv& e) {
       // Asked at once, with a deadline already past, before the
       // scheduler has run the job: not signalled, the buffer busy.
       const std::vector<uint32_t> w = write_value_ib(e.chip, sim::fixtures::kIpGfx, kDataVa + 0x200, 0x5EC0ED01);
       std::memcpy(e.ib.cpu, w.data(), w.size() * 4);
       // Cleared so that the value found at the end must have come from this job.
       e.data.cpu[0x200 / 4] = 0;
       uint64_t seq = 0;
       // submit() is called directly because run() would wait for the job, and the checks below
       // need it still pending.
       ASSERT_EQ(e.p.g.submit(e.ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(w.size() * 4), &seq,
                              {e.ib.handle, e.data.handle}),
                 0);
       auto* names = static_cast<orv::drm_zeduve_fence*>(e.p.m.user_alloc(sizeof(orv::drm_zeduve_fence)));
       names[0] = {e.ctx, sim::fixtures::kIpGfx, 0, 0, seq};
       orv::drm_zeduve_wait_fences f{};
       f.in.fences = addr_of(names);
       f.in.fence_count = 1;
       f.in.wait_all = 1;
       // 0 lies in the past on the kernel's clock, so the call reports the present state and
       // returns.
       f.in.timeout_ns = 0;
       ASSERT_EQ(e.p.row(0x12, &f), 0);
       EXPECT_EQ(f.out.status, 0u) << "signalled before the job ran";
       // All of it and an earlier finished one: not all done.
       auto* both = static_cast<orv::drm_zeduve_fence*>(e.p.m.user_alloc(2 * sizeof(orv::drm_zeduve_fence)));
       both[0] = names[0];
       // seq - 1 is the job before this one on the same context and ring, which the previous row
       // finished. This row therefore depends on a GFX job having run earlier in the table.
       both[1] = {e.ctx, sim::fixtures::kIpGfx, 0, 0, seq - 1};
       f = {};
       f.in.fences = addr_of(both);
       f.in.fence_count = 2;
       f.in.wait_all = 1;
       f.in.timeout_ns = 0;
       ASSERT_EQ(e.p.row(0x12, &f), 0);
       EXPECT_EQ(f.out.status, 0u) << "all signalled before the job ran";
       orv::drm_zeduve_gem_wait_idle wi{};
       wi.in.handle = e.data.handle;
       wi.in.timeout = 0;
       ASSERT_EQ(e.p.row(7, &wi), 0);
       EXPECT_EQ(wi.out.status, 1u) << "idle before the job ran";
       // Waited for: signalled, idle, the value there.
       f = {};
       f.in.fences = addr_of(names);
       f.in.fence_count = 1;
       f.in.wait_all = 0;
       f.in.timeout_ns = uint64_t(orv::ktime_get_ns()) + 1000000000ull;
       ASSERT_EQ(e.p.row(0x12, &f), 0);
       EXPECT_EQ(f.out.status, 1u);
       EXPECT_EQ(f.out.first_signaled, 0u);
       wi = {};
       wi.in.handle = e.data.handle;
       wi.in.timeout = 0;
       ASSERT_EQ(e.p.row(7, &wi), 0);
       EXPECT_EQ(wi.out.status, 0u);
       EXPECT_EQ(e.data.cpu[0x200 / 4], 0x5EC0ED01u);
     }},
    {"FENCE_TO_HANDLE: a sync object for a submission; as a descriptor -24; what 3 -22",
     [](RowEnv& e) {
       uint64_t seq = 0;
       ASSERT_TRUE(e.p.run(e.chip, e.ctx, sim::fixtures::kIpGfx, e.ib, kDataVa + 0x100, 0xF2110001,
                           {e.ib.handle, e.data.handle}, &seq));
       // Indexed by what: 0 gives a handle, 1 and 2 ask for descriptors and get -24, and 3 is not
       // a known kind.
       const int want[] = {0, -24, -24, -22};
       for (uint32_t what = 0; what < 4; ++what) {
         orv::drm_zeduve_fence_to_handle h{};
         h.in.fence = {e.ctx, sim::fixtures::kIpGfx, 0, 0, seq};
         h.in.what = what;
         EXPECT_EQ(e.p.row(0x14, &h), want[what]) << "what " << what;
         if (what == 0) EXPECT_NE(h.out.handle, 0u);
       }
     }},
    {"VM: releasing the reserved VMID 0; flags or op 3 -22; reserving it, not a privileged file, -13",
     [](RowEnv& e) {
       orv::zeduve_vm_args a{};
       a.in.op = orv::ZEDUVE_VM_OP_UNRESERVE_VMID;
       EXPECT_EQ(e.p.row(0x13, &a), 0);
       a.in.flags = 1;
       EXPECT_EQ(e.p.row(0x13, &a), -22);
       // Starting again from zero drops the flags that were just refused, so op 3 alone is tested
       // here.
       a = {};
       a.in.op = 3;
       EXPECT_EQ(e.p.row(0x13, &a), -22);
       a = {};
       a.in.op = orv::ZEDUVE_VM_OP_RESERVE_VMID;
       EXPECT_EQ(e.p.row(0x13, &a), -13);
     }},
    {"GEM_VA: mapped pages are in reach, unmapped ones not; bad addresses -22",
     [](RowEnv& e) {
       ProgramBuffer far;
       ASSERT_EQ(e.p.g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &far), 0);
       // Far from kIbVa and kDataVa, so no other mapping of this program can take the write once
       // this page is unmapped.
       constexpr uint64_t kFar = 0x40000000;   // at 1 GB of the VM
       far.cpu[0] = 0;
       ASSERT_EQ(e.p.g.map_va(far.handle, kFar, kPage), 0);
       ASSERT_TRUE(e.p.run(e.chip, e.ctx, sim::fixtures::kIpGfx, e.ib, kFar, 0xFA40001, {e.ib.handle, far.handle}));
       EXPECT_EQ(far.cpu[0], 0xFA40001u);
       // The next job writes to the same address again. Whether it completes is left open; what
       // counts is that the buffer keeps 0xFA40001 from the first job.
       ASSERT_EQ(e.p.g.unmap_va(far.handle, kFar, kPage), 0);
       (void)e.p.run(e.chip, e.ctx, sim::fixtures::kIpGfx, e.ib, kFar, 0xFA40002, {e.ib.handle});
       EXPECT_EQ(far.cpu[0], 0xFA40001u) << "written through an unmapped page";
       // One address too low, at 1 MB, and one too high, at 2 to the power 47. The unknown handle
       // after them comes with a good address, so its answer is -2 and not -22.
       EXPECT_EQ(e.p.g.map_va(far.handle, 0x100000, kPage), -22);
       EXPECT_EQ(e.p.g.map_va(far.handle, 0x0000800000000000ull, kPage), -22);
       EXPECT_EQ(e.p.g.map_va(0x7777, kFar, kPage), -2);
       EXPECT_EQ(e.p.g.close(far.handle), 0);
     }},
    {"compute: a job on the kernel compute queue writes the program's buffer",
     [](RowEnv& e) {
       uint32_t mask = 0;
       ASSERT_EQ(e.p.g.rings_of(sim::fixtures::kIpCompute, &mask), 0);
       // Bit 0 stands for ring 0, the ring run() submits to.
       ASSERT_NE(mask & 1, 0u) << "no compute ring offered";
       EXPECT_TRUE(e.p.run(e.chip, e.ctx, sim::fixtures::kIpCompute, e.ib, kDataVa + 0x140, 0xC0F0C0F0,
                           {e.ib.handle, e.data.handle}));
       EXPECT_EQ(e.data.cpu[0x140 / 4], 0xC0F0C0F0u);
     }},
    {"46 window mask: a 400x300 window, a 500-wide request, flags 1",
     [](RowEnv& e) {
       constexpr uint32_t kStride = 512, kRowsAsked = 310;
       // The rectangle's right and bottom edges are inclusive: 100 to 499 is 400 columns, 50 to
       // 349 is 300 rows.
       e.p.m.set_window({100, 50, 100 + 399, 50 + 299});
       auto* mask = static_cast<uint8_t*>(e.p.m.user_alloc(kStride * kRowsAsked));
       std::memset(mask, 0xA5, kStride * kRowsAsked);
       // Asks for 500 by 310, more than the window has; the record comes back with the size cut to
       // the window's 400 by 300.
       orv::drm_thread_mask_rec r{0, 0, 0, 500, kRowsAsked, kStride, uint32_t(addr_of(mask)), 1};
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_MASK, &r), 0);
       EXPECT_EQ(r.width, 400u);
       EXPECT_EQ(r.height, 300u);
       // Checks the whole stride of every row asked for, so columns 400 to 511 and rows 300 to 309
       // must have been cleared from 0xA5 to 0 as well.
       for (uint32_t y = 0; y < kRowsAsked; ++y)
         for (uint32_t x = 0; x < kStride; ++x)
           ASSERT_EQ(mask[y * kStride + x], y < 300 && x < 400 ? 0xFF : 0) << x << "," << y;
       // Flags 0 and no window change since: answered 0, the mask untouched.
       std::memset(mask, 0xA5, kStride * kRowsAsked);
       r = {0, 0, 0, 500, 300, kStride, uint32_t(addr_of(mask)), 0};
       ASSERT_EQ(e.p.code(orv::DRM_THREAD_MASK, &r), 0);
       EXPECT_EQ(mask[0], 0xA5);
       // An area outside the window: 1, and with flags the rows cleared.
       r = {0, 400, 0, 10, 4, kStride, uint32_t(addr_of(mask)), 1};
       EXPECT_EQ(e.p.code(orv::DRM_THREAD_MASK, &r), 1);
       // Four rows of 512 bytes: clearing covers the full stride, not just the 10 columns asked
       // for.
       for (uint32_t i = 0; i < 4 * kStride; ++i) ASSERT_EQ(mask[i], 0) << i;
       // No mask buffer or a stride below the width: -22.
       r = {0, 0, 0, 500, 300, kStride, 0, 1};
       EXPECT_EQ(e.p.code(orv::DRM_THREAD_MASK, &r), -22);
       // A stride of 499 is one byte short of the width of 500.
       r = {0, 0, 0, 500, 300, 499, uint32_t(addr_of(mask)), 1};
       EXPECT_EQ(e.p.code(orv::DRM_THREAD_MASK, &r), -22);
     }},
};

class Rows : public ::testing::TestWithParam<FamilyBoard> {};

// One boot and one program for each entry of kFamilies. The program makes the shared buffers,
// their mappings and the context first, runs the table in order, and gives up the file last.
TEST_P(Rows, every_program_row_answers_as_the_driver_serves_it) {
  const FamilyBoard fb = GetParam();
  // Set before boot because the driver reads it while starting. It is a global that outlives the
  // test, so each test sets it anew.
  orv::zeduve_dc = fb.dc;
  ProgramBoard b;
  b.boot(fb.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  const uint32_t chip = b.gpu->profile().chip;
  b.machine->run_program([&] {
    Program p(*b.machine);
    RowEnv e{b, p, fb.device, chip, {}, {}, 0};
    // An ASSERT that fails in this set-up leaves the lambda, so no row runs without its buffers or
    // its context.
    ASSERT_EQ(p.g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &e.ib), 0);
    ASSERT_EQ(p.g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &e.data), 0);
    ASSERT_EQ(p.g.map_va(e.ib.handle, kIbVa, kPage), 0);
    ASSERT_EQ(p.g.map_va(e.data.handle, kDataVa, kPage), 0);
    ASSERT_EQ(p.g.ctx_alloc(&e.ctx), 0);
    for (const Row& r : kRows) {
      SCOPED_TRACE(r.what);
      r.check(e);
    }
    // Released: the file and its handles are gone; a second release
    // finds no file.
    EXPECT_EQ(p.g.release(), 0);
    EXPECT_EQ(p.g.release(), -2);
  });
}

INSTANTIATE_TEST_SUITE_P(boards, Rows, ::testing::ValuesIn(kFamilies), family_name);

}  // namespace
}  // namespace rows
}  // namespace programs
