// A rig for the SMU-driven DCN clock managers (2.1, 3.0, 3.01, 3.1): the
// clock rig of clk_fixture.h with an SMU behind both display mailboxes
// that answers per message, GPU memory for the SMU's tables (which the SMU
// reads and writes through the address messages), a DMUB inbox that keeps
// what it is sent, links whose DIG state a test sets, and a video BIOS
// with integrated information.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/clk_mgr_apu.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/dcn21_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn30/dcn30_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn301/dcn301_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn31/dcn31_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "include/kernel/slab.h"
#include "tests/dc/clk_fixture.h"
#include "tests/dc/dc_machine.h"

namespace clk2x {

namespace r = orv::regs::clk;

enum class Gen { dcn21, dcn30, dcn301, dcn31 };

inline const char* gen_name(Gen g) {
  switch (g) {
    case Gen::dcn21: return "dcn21";
    case Gen::dcn30: return "dcn30";
    case Gen::dcn301: return "dcn301";
    case Gen::dcn31: return "dcn31";
  }
  return "?";
}

struct Rig2;
inline Rig2* g_rig2 = nullptr;

struct Rig2 : clkfix::Rig {
  // The SMU: a reply and a result per message; the default reply is the
  // parameter, the default result 1 (OK).
  std::function<orv::u32(orv::u32 id, orv::u32 param)> reply;
  std::function<orv::u32(orv::u32 id, orv::u32 param)> result;
  int smu30_busy_reads = 0;
  int busy_after_msg = 0;   // response reads that stay busy after each message
  // What the SMU writes on "transfer table SMU to memory".
  std::vector<orv::u8> dpm_table;
  orv::u32 addr_hi = 0, addr_lo = 0;
  // What the SMU read on "transfer table memory to SMU".
  std::vector<orv::u8> wm_table_read;

  // GPU memory.
  struct Buf {
    std::vector<orv::u8> bytes;
    orv::u64 gpu;
    int type;
  };
  std::vector<std::unique_ptr<Buf>> bufs;
  int alloc_fail_at = 0;   // the nth allocation (1-based) fails
  int allocs = 0;
  std::vector<std::string> frees;
  orv::clk_mgr_gpu_mem_ops gpu_mem{};

  // Links: DIG state per link (-1: cannot tell).
  int dig[2] = {0, 0};

  // DMUB inbox.
  orv::dmub_srv dmub{};
  orv::dc_dmub_srv dc_dmub{};
  std::vector<orv::u8> inbox = std::vector<orv::u8>(64 * 8);
  std::vector<std::vector<orv::u8>> dmub_cmds;

  // Video BIOS.
  orv::dc_bios bios{};
  orv::bios_integrated_info info{};

  // Power bridge version 3 (DCN 2.1).
  orv::pp_smu_funcs pp3{};
  orv::smu_apu_dpm_clocks apu_table{};
  orv::pp_smu_status apu_table_status = orv::PP_SMU_RESULT_OK;
  orv::pp_smu_wm_range_sets wm_sent{};

  // Pipes with DPPs and timing generators.
  orv::dpp dpps[6]{};
  orv::timing_generator tgs[6]{};
  orv::timing_generator_funcs tg_funcs{};

  Rig2() {
    g_rig2 = this;
    cgs.ops = &kOps2;
    regs[r::mmMP1_SMN_C2PMSG_91] = 1;   // the SMU is idle after boot
    regs[r::mmDCN30_SMU_RESP] = 1;
    reply = [](orv::u32, orv::u32 p) { return p; };
    result = [](orv::u32, orv::u32) { return 1u; };

    gpu_mem.alloc = [](orv::dc_context*, int type, size_t size, orv::u64* addr) -> void* {
      Rig2* g = g_rig2;
      if (++g->allocs == g->alloc_fail_at) return nullptr;
      auto b = std::make_unique<Buf>();
      b->bytes.assign(size, 0xA5);   // GPU memory is not cleared for the caller
      b->gpu = 0x0000001200000000ull + 0x10000ull * g->bufs.size();
      b->type = type;
      *addr = b->gpu;
      g->bufs.push_back(std::move(b));
      return g->bufs.back()->bytes.data();
    };
    gpu_mem.free = [](orv::dc_context*, int, void* p) {
      for (auto& b : g_rig2->bufs)
        if (b->bytes.data() == p) {
          g_rig2->frees.push_back(std::to_string(b->gpu));
          return;
        }
      g_rig2->frees.push_back("unknown");
    };
    dccg_ops.link_dig_enabled = [](orv::dc_link* l) { return g_rig2->dig[l->link_index]; };
    dccg_ops.set_dtbclk_ref = [](orv::dccg*, int khz) { g_rig2->trace.push_back("dtbclk_ref " + std::to_string(khz)); };

    dc.link_count = 2;
    dc.links[0] = &links[0];
    dc.links[1] = &links[1];

    dmub.hw_init = true;
    dmub.inbox1_rb.base_address = inbox.data();
    dmub.inbox1_rb.capacity = static_cast<orv::u32>(inbox.size());
    dmub.hw_funcs.set_inbox1_wptr = [](orv::dmub_srv* d, orv::u32 wptr) {
      // The firmware takes every command at once.
      Rig2* g = g_rig2;
      while (d->inbox1_rb.rptr != wptr) {
        const orv::u8* c = g->inbox.data() + d->inbox1_rb.rptr;
        g->dmub_cmds.emplace_back(c, c + 64);
        d->inbox1_rb.rptr = (d->inbox1_rb.rptr + 64) % d->inbox1_rb.capacity;
      }
    };
    dmub.hw_funcs.get_inbox1_rptr = [](orv::dmub_srv* d) { return d->inbox1_rb.rptr; };
    dc_dmub.dmub = &dmub;
    dc_dmub.ctx = &ctx;

    bios.integrated_info = &info;
    ctx.dc_bios = &bios;

    pp3.ctx.ver = orv::PP_SMU_VER_3;
    pp3.v3.get_dpm_clock_table = [](orv::pp_smu*, orv::smu_apu_dpm_clocks* t) {
      *t = g_rig2->apu_table;
      return g_rig2->apu_table_status;
    };
    pp3.v3.set_watermark_ranges = [](orv::pp_smu*, orv::pp_smu_wm_range_sets* s) {
      g_rig2->wm_sent = *s;
      g_rig2->trace.push_back("wm_ranges " + std::to_string(s->num_reader_wm_sets));
      return orv::PP_SMU_RESULT_OK;
    };

    tg_funcs.immediate_disable_crtc = [](orv::timing_generator* tg) {
      g_rig2->trace.push_back("otg off " + std::to_string(tg->inst));
      return true;
    };
    tg_funcs.enable_crtc = [](orv::timing_generator* tg) {
      g_rig2->trace.push_back("otg on " + std::to_string(tg->inst));
      return true;
    };
    for (int i = 0; i < 6; i++) {
      dpps[i].inst = 5 - i;   // DPP instances differ from pipe indices
      pool.dpps[i] = &dpps[i];
      tgs[i].inst = i;
      tgs[i].funcs = &tg_funcs;
      current->res_ctx.pipe_ctx[i].stream_res.tg = &tgs[i];
    }
  }
  ~Rig2() { g_rig2 = nullptr; }

  Buf* buf_at(orv::u64 gpu) {
    for (auto& b : bufs)
      if (b->gpu == gpu) return b.get();
    return nullptr;
  }

  static orv::u32 read2(orv::zeduve_cgs_device* d, orv::u32 off) {
    if (off == r::mmDCN30_SMU_RESP && g_rig2->smu30_busy_reads > 0) {
      g_rig2->smu30_busy_reads--;
      return 0;
    }
    return Rig::read(d, off);
  }

  static void write2(orv::zeduve_cgs_device* d, orv::u32 off, orv::u32 v) {
    Rig2* g = g_rig2;
    if (off == r::mmMP1_SMN_C2PMSG_67) {
      const orv::u32 param = g->regs[r::mmMP1_SMN_C2PMSG_83];
      g->trace.push_back("smu " + std::to_string(v) + " " + std::to_string(param));
      g->regs[off] = v;
      // The DCN 3.01 and 3.1 table messages.
      if (v == 14) g->addr_hi = param;
      if (v == 15) g->addr_lo = param;
      const orv::u64 addr = static_cast<orv::u64>(g->addr_hi) << 32 | g->addr_lo;
      if (v == 16 && param == 4) {
        if (Buf* b = g->buf_at(addr)) std::memcpy(b->bytes.data(), g->dpm_table.data(), std::min(b->bytes.size(), g->dpm_table.size()));
      }
      if (v == 17 && param == 1) {
        if (Buf* b = g->buf_at(addr)) g->wm_table_read = b->bytes;
      }
      g->regs[r::mmMP1_SMN_C2PMSG_91] = g->result(v, param);
      g->regs[r::mmMP1_SMN_C2PMSG_83] = g->reply(v, param);
      g->smu_busy_reads = g->busy_after_msg;
      return;
    }
    if (off == r::mmDCN30_SMU_MSG) {
      const orv::u32 arg = g->regs[r::mmDCN30_SMU_ARG];
      std::string t = "smu " + std::to_string(v) + " ";
      if (v >= 9 && v <= 12)
        t += std::to_string(arg >> 16) + "/" + std::to_string(arg & 0xFFFF);
      else
        t += std::to_string(arg);
      g->trace.push_back(t);
      g->regs[off] = v;
      if (v == 5) g->addr_hi = arg;
      if (v == 6) g->addr_lo = arg;
      const orv::u64 addr = static_cast<orv::u64>(g->addr_hi) << 32 | g->addr_lo;
      if (v == 8 && arg == 1) {
        if (Buf* b = g->buf_at(addr)) g->wm_table_read = b->bytes;
      }
      g->regs[r::mmDCN30_SMU_RESP] = g->result(v, arg);
      g->regs[r::mmDCN30_SMU_ARG] = g->reply(v, arg);
      g->smu30_busy_reads = g->busy_after_msg;
      return;
    }
    if (off == r::mmDCN30_SMU_ARG || off == r::mmDCN30_SMU_RESP) {
      g->regs[off] = v;
      return;
    }
    Rig::write(d, off, v);
  }
  static constexpr orv::zeduve_cgs_ops kOps2 = {.read_register = read2, .write_register = write2};

  // Messages of the trace only ("smu ..."), joined.
  std::string smu() const {
    std::string s;
    for (const std::string& t : trace)
      if (t.rfind("smu ", 0) == 0) s += (s.empty() ? "" : ", ") + t;
    return s;
  }
  // The trace without the SMU's messages.
  std::string hw() const {
    std::string s;
    for (const std::string& t : trace)
      if (t.rfind("smu ", 0) != 0) s += (s.empty() ? "" : ", ") + t;
    return s;
  }
};

// A manager built the way creation builds it, with the rig's GPU memory
// and DCCG hooks in place before construction.
class ClkRigTest : public dctest::DcMachineTest {
 protected:
  Rig2 rig;
  orv::clk_mgr* mgr = nullptr;
  Gen gen = Gen::dcn21;
  orv::u32 rev = 0;   // 0: the generation's first revision
  orv::clk_mgr_internal* in() { return orv::TO_CLK_MGR_INTERNAL(mgr); }
  orv::clk_mgr_vq* vq() { return orv::TO_CLK_MGR_VQ(in()); }

  void SetUp() override { DcMachineTest::SetUp(); }
  void TearDown() override { destroy(); }

  void build(Gen g) {
    destroy();
    gen = g;
    rig.trace.clear();
    static constexpr orv::u32 kFamily[] = {142, 143, 144, 146};
    static constexpr orv::u32 kRev[] = {145, 40, 1, 1};
    rig.ctx.asic_id.chip_family = kFamily[static_cast<int>(g)];
    rig.ctx.asic_id.hw_internal_rev = rev ? rev : kRev[static_cast<int>(g)];
    machine.run_program([&] {
      auto* m = static_cast<orv::clk_mgr_internal*>(orv::kzalloc(sizeof(orv::clk_mgr_vq), orv::GFP_KERNEL));
      ASSERT_NE(m, nullptr);
      m->gpu_mem = &rig.gpu_mem;
      m->dccg_ops = &rig.dccg_ops;
      switch (g) {
        case Gen::dcn21: orv::vz_clk_mgr_construct(&rig.ctx, m, &rig.pp3, nullptr); break;
        case Gen::dcn30: orv::dcn3_clk_mgr_construct(&rig.ctx, m, &rig.pp, nullptr); break;
        case Gen::dcn301: orv::vq_clk_mgr_construct(&rig.ctx, orv::TO_CLK_MGR_VQ(m), &rig.pp, nullptr); break;
        case Gen::dcn31: orv::dcn31_clk_mgr_construct(&rig.ctx, orv::TO_CLK_MGR_VQ(m), &rig.pp, nullptr); break;
      }
      mgr = &m->base;
    });
  }
  void destroy() {
    if (!mgr) return;
    machine.run_program([&] { orv::dc_destroy_clk_mgr(mgr); });
    mgr = nullptr;
  }
  void init() {
    machine.run_program([&] { mgr->funcs->init_clocks(mgr); });
  }
  void update(bool safe_to_lower) {
    rig.trace.clear();
    machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), safe_to_lower); });
  }
  std::string update_board(bool safe_to_lower) {
    rig.trace.clear();
    return on_board([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), safe_to_lower); });
  }
};

inline orv::u16 le16(const std::vector<orv::u8>& b, size_t at) { return static_cast<orv::u16>(b[at] | b[at + 1] << 8); }
inline void put32(std::vector<orv::u8>& b, size_t at, orv::u32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<orv::u8>(v >> (8 * i));
}

}  // namespace clk2x
