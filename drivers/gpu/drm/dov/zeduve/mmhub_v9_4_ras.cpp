// MM hub v9.4 error counting (Vovudaru): eight EAs over two hub instances,
// three counter registers each, and the EA error statuses (reported, never
// reset here).
#include "drivers/gpu/drm/dov/zeduve/mmhub_ras.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mmea.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

using namespace mmhub_ras_detail;

namespace {

constexpr u32 kEAs = 8;
constexpr u32 kSeg = regs::mmea_v9_4_seg;
// The builders set inst to 0 for every entry, so the EAs of both hub instances are reached through
// these first offsets alone.
constexpr const u32 (&kFirst)[kEAs] = regs::mmea_v9_4_first;

// Seven sub-blocks appear twice: their SEC field lies in register 0 or 1 and their DED field in
// the third register, 0xE. Each row becomes its own field entry under the same name, so the two
// counts are logged from different registers.
constexpr row kRows[] = {
    {"DRAMRD_CMDMEM", 0, 0, 2},      {"DRAMWR_CMDMEM", 0, 4, 6},      {"DRAMWR_DATAMEM", 0, 8, 10},
    {"RRET_TAGMEM", 0, 12, 14},      {"WRET_TAGMEM", 0, 16, 18},      {"DRAMRD_PAGEMEM", 0, 20, -1},
    {"DRAMWR_PAGEMEM", 0, 22, -1},   {"IORD_CMDMEM", 0, 24, -1},      {"IOWR_CMDMEM", 0, 26, -1},
    {"IOWR_DATAMEM", 0, 28, -1},     {"GMIRD_CMDMEM", 1, 0, 2},       {"GMIWR_CMDMEM", 1, 4, 6},
    {"GMIWR_DATAMEM", 1, 8, 10},     {"GMIRD_PAGEMEM", 1, 12, -1},    {"GMIWR_PAGEMEM", 1, 14, -1},
    {"DRAMRD_PAGEMEM", 0xE, -1, 0},  {"DRAMWR_PAGEMEM", 0xE, -1, 2},  {"IORD_CMDMEM", 0xE, -1, 4},
    {"IOWR_CMDMEM", 0xE, -1, 6},     {"IOWR_DATAMEM", 0xE, -1, 8},    {"GMIRD_PAGEMEM", 0xE, -1, 10},
    {"GMIWR_PAGEMEM", 0xE, -1, 12},  {"MAM_D0MEM", 1, 16, 24},        {"MAM_D1MEM", 1, 18, 26},
    {"MAM_D2MEM", 1, 20, 28},        {"MAM_D3MEM", 1, 22, 30},
};
constexpr u32 kRowCount = sizeof(kRows) / sizeof(kRows[0]);
static_assert(kRowCount == 26 && kEAs * kRowCount == 208);

constexpr auto kNames = make_names<kEAs>(kRows);
constexpr auto kFields = make_fields<kEAs>(kNames, kFirst, kRows, kSeg);
// Three registers per EA in the order +0, +1, +0xE, so entry 23 is EA 7's third register.
constexpr auto kCnt = make_counters<kEAs, 3>(kFirst, kSeg);
constexpr auto kStatus = make_status<kEAs>(kFirst, kSeg);
// Spot checks of the offsets: status entry 5 is 0x3386 + 0xB = 0x3391 and counter entry 23 is
// 0x3606 + 0xE = 0x3614. The two bases lie 0x280 apart, twice MMEA_DIST, as expected for EAs 5 and
// 7.
static_assert(kStatus.e[5].reg_offset == 0x3391 && kCnt.e[23].reg_offset == 0x3614);

}  // namespace

// 24 counter registers, 8 status registers and 208 fields; the final false selects clearing by
// read.
const mmhub_ras_lists mmhub_v9_4_ras_lists = {kCnt.e, kEAs * 3, kStatus.e, kEAs, kFields.e, kEAs * kRowCount, false};

namespace {
void query_count(zeduve_device* a, zeduve_ras_err_data* e) { mmhub_ras_query_error_count(a, mmhub_v9_4_ras_lists, e); }
void query_status(zeduve_device* a) { mmhub_ras_query_error_status(a, mmhub_v9_4_ras_lists); }
void reset_count(zeduve_device* a) { mmhub_ras_reset_error_count(a, mmhub_v9_4_ras_lists); }
}  // namespace

const zeduve_mmhub_ras_funcs mmhub_v9_4_ras_funcs = {
    .ras_late_init = zeduve_mmhub_ras_late_init,
    .ras_fini = zeduve_mmhub_ras_fini,
    .query_ras_error_count = query_count,
    .query_ras_error_status = query_status,
    .reset_ras_error_count = reset_count,
    .reset_ras_error_status = nullptr,
};

}  // namespace orv
