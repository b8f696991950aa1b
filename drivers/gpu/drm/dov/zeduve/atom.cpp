// The ATOM interpreter.  Every offset taken from the image (master entries,
// table headers, instruction bytes and operands, ID operands, strings, IIO
// programs) is checked against the image size: a command table that would
// run past the image ends with -22, a data table that does not fit counts as
// absent, and a string ends at the image's end.
#include "drivers/gpu/drm/dov/zeduve/atom.h"

#include "include/drm/drm_print.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {

enum : u8 { ARG_REG = 0, ARG_PS, ARG_WS, ARG_FB, ARG_ID, ARG_IMM, ARG_PLL, ARG_MC };

enum : u8 {
  ATOM_WS_QUOTIENT = 0x40, ATOM_WS_REMAINDER, ATOM_WS_DATAPTR, ATOM_WS_SHIFT, ATOM_WS_OR_MASK,
  ATOM_WS_AND_MASK, ATOM_WS_FB_WINDOW, ATOM_WS_ATTRIBUTES, ATOM_WS_REGPTR,
};

constexpr u32 atom_arg_mask[8] = {0xFFFFFFFF, 0xFFFF, 0xFFFF00, 0xFFFF0000, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr int atom_arg_shift[8] = {0, 0, 8, 16, 0, 8, 16, 24};
constexpr int atom_dst_to_src[8][4] = {
    {0, 0, 0, 0}, {1, 2, 3, 0}, {1, 2, 3, 0}, {1, 2, 3, 0},
    {4, 5, 6, 7}, {4, 5, 6, 7}, {4, 5, 6, 7}, {4, 5, 6, 7},
};
constexpr int atom_def_dst[8] = {0, 0, 1, 2, 0, 1, 2, 3};

struct atom_exec_context {
  atom_context* ctx;
  u32* ps;
  u32 ps_size;    // dwords the caller's block holds from ps (~0: not known)
  u32* ws;
  u32 ws_size;    // dwords
  int ps_shift;
  u32 start;
  u32 end;        // one past the table's last byte (bounded by the image)
  u32 last_jump;
  u32 last_jump_jiffies;
  bool abort;
  bool overrun;   // an instruction reached past the table
  bool ps_fault;  // an operand addressed a parameter past the caller's block
};

// A parameter dword, or null (and the run stopped) past the caller's block.
u32* ps_slot(atom_exec_context* e, u32 idx) {
  if (!e->ps || idx >= e->ps_size) {
    e->ps_fault = true;
    return nullptr;
  }
  return &e->ps[idx];
}

// --- Bounded image reads -------------------------------------------------------------

bool in_image(const atom_context* ctx, u32 off, u32 len) {
  return off <= ctx->bios_size && len <= ctx->bios_size - off;
}
u8 img8(const atom_context* ctx, u32 off) { return in_image(ctx, off, 1) ? ctx->bios[off] : 0; }
u16 img16(const atom_context* ctx, u32 off) {
  return in_image(ctx, off, 2) ? static_cast<u16>(ctx->bios[off] | ctx->bios[off + 1] << 8) : 0;
}
u32 img32(const atom_context* ctx, u32 off) {
  if (!in_image(ctx, off, 4)) return 0;
  const u8* p = ctx->bios + off;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24;
}

// Instruction bytes: inside the running table, else the run is stopped.
u8 code8(atom_exec_context* e, u32 off) {
  if (off >= e->end) {
    e->overrun = true;
    return 0;
  }
  return e->ctx->bios[off];
}
u16 code16(atom_exec_context* e, u32 off) { return static_cast<u16>(code8(e, off) | code8(e, off + 1) << 8); }
u32 code32(atom_exec_context* e, u32 off) { return code16(e, off) | static_cast<u32>(code16(e, off + 2)) << 16; }

// --- Indirect IO ------------------------------------------------------------------------

u32 atom_iio_execute(atom_context* ctx, u32 base, u32 index, u32 data) {
  u32 temp = 0xCDCDCDCD;
  for (;;) {
    if (!in_image(ctx, base, 1)) return 0;
    const u8 op = ctx->bios[base];
    const int len = zeduve_atom_iio_len(op);
    if (len == 0 || op == 1 || !in_image(ctx, base, static_cast<u32>(len))) {
      printk(KERN_INFO "zeduve: Unknown IIO opcode\n");
      return 0;
    }
    const u8 b1 = img8(ctx, base + 1), b2 = img8(ctx, base + 2), b3 = img8(ctx, base + 3);
    auto field = [](u8 width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; };
    auto sh = [](u32 v, u8 s) { return s >= 32 ? 0u : v << s; };
    auto shr = [](u32 v, u8 s) { return s >= 32 ? 0u : v >> s; };
    switch (op) {
      case 0: break;
      case 2: temp = ctx->card->reg_read(ctx->card, img16(ctx, base + 1)); break;
      case 3: ctx->card->reg_write(ctx->card, img16(ctx, base + 1), temp); break;
      case 4: temp &= ~sh(field(b1), b2); break;
      case 5: temp |= sh(field(b1), b2); break;
      case 6:
      case 7:
      case 8: {
        const u32 src = op == 6 ? index : op == 7 ? ctx->io_attr : data;
        temp &= ~sh(field(b1), b3);
        temp |= sh(shr(src, b2) & field(b1), b3);
        break;
      }
      case 9: return temp;
    }
    base += static_cast<u32>(len);
  }
}

// --- Operands ---------------------------------------------------------------------------

u32 reg_read_io(atom_exec_context* e, u32 idx) {
  atom_context* ctx = e->ctx;
  idx = (idx + ctx->reg_block) & 0xFFFF;
  switch (ctx->io_mode) {
    case ATOM_IO_MM: return ctx->card->reg_read(ctx->card, idx);
    case ATOM_IO_PCI: printk(KERN_INFO "zeduve: PCI registers are not implemented\n"); return 0;
    case ATOM_IO_SYSIO: printk(KERN_INFO "zeduve: SYSIO registers are not implemented\n"); return 0;
    default:
      if (!(ctx->io_mode & ATOM_IO_IIO)) {
        printk(KERN_INFO "zeduve: Bad IO mode\n");
        return 0;
      }
      if (!ctx->iio[ctx->io_mode & 0x7F]) {
        printk(KERN_INFO "zeduve: Undefined indirect IO read method %d\n", ctx->io_mode & 0x7F);
        return 0;
      }
      return atom_iio_execute(ctx, ctx->iio[ctx->io_mode & 0x7F], idx, 0);
  }
}

void reg_write_io(atom_exec_context* e, u32 idx, u32 val) {
  atom_context* ctx = e->ctx;
  idx = (idx + ctx->reg_block) & 0xFFFF;
  switch (ctx->io_mode) {
    case ATOM_IO_MM:
      if (idx == 0) ctx->card->reg_write(ctx->card, idx, val << 2);
      else ctx->card->reg_write(ctx->card, idx, val);
      return;
    case ATOM_IO_PCI: printk(KERN_INFO "zeduve: PCI registers are not implemented\n"); return;
    case ATOM_IO_SYSIO: printk(KERN_INFO "zeduve: SYSIO registers are not implemented\n"); return;
    default:
      if (!(ctx->io_mode & ATOM_IO_IIO)) {
        printk(KERN_INFO "zeduve: Bad IO mode\n");
        return;
      }
      if (!ctx->iio[ctx->io_mode & 0xFF]) {
        printk(KERN_INFO "zeduve: Undefined indirect IO write method %d\n", ctx->io_mode & 0x7F);
        return;
      }
      atom_iio_execute(ctx, ctx->iio[ctx->io_mode & 0xFF], idx, val);
  }
}

u32 ws_read(atom_exec_context* e, u8 idx) {
  atom_context* ctx = e->ctx;
  switch (idx) {
    case ATOM_WS_QUOTIENT: return ctx->divmul[0];
    case ATOM_WS_REMAINDER: return ctx->divmul[1];
    case ATOM_WS_DATAPTR: return ctx->data_block;
    case ATOM_WS_SHIFT: return ctx->shift;
    case ATOM_WS_OR_MASK: return 1u << (ctx->shift & 31);
    case ATOM_WS_AND_MASK: return ~(1u << (ctx->shift & 31));
    case ATOM_WS_FB_WINDOW: return ctx->fb_base;
    case ATOM_WS_ATTRIBUTES: return ctx->io_attr;
    case ATOM_WS_REGPTR: return ctx->reg_block;
    default: return idx < e->ws_size ? e->ws[idx] : 0;
  }
}

void ws_write(atom_exec_context* e, u8 idx, u32 val) {
  atom_context* ctx = e->ctx;
  switch (idx) {
    case ATOM_WS_QUOTIENT: ctx->divmul[0] = val; return;
    case ATOM_WS_REMAINDER: ctx->divmul[1] = val; return;
    case ATOM_WS_DATAPTR: ctx->data_block = static_cast<u16>(val); return;
    case ATOM_WS_SHIFT: ctx->shift = static_cast<u8>(val); return;
    case ATOM_WS_OR_MASK:
    case ATOM_WS_AND_MASK: return;
    case ATOM_WS_FB_WINDOW: ctx->fb_base = val; return;
    case ATOM_WS_ATTRIBUTES: ctx->io_attr = static_cast<u16>(val); return;
    case ATOM_WS_REGPTR: ctx->reg_block = static_cast<u16>(val); return;
    default:
      if (idx < e->ws_size) e->ws[idx] = val;
  }
}

// The byte offset of an FB dword when it lies wholly inside the scratch buffer.
bool fb_slot(atom_context* ctx, u32 idx, u32* dword) {
  const u64 byte = static_cast<u64>(ctx->fb_base) + 4ull * idx;
  if (!ctx->scratch || byte + 4 > static_cast<u64>(ctx->scratch_size_bytes)) return false;
  *dword = static_cast<u32>(byte / 4);
  return true;
}

// Reads an operand of `kind` with alignment `align`; *ptr is advanced over its
// bytes.  The raw 32-bit value goes to *saved when asked.
u32 get_val(atom_exec_context* e, u8 kind, int align, u32* ptr, u32* saved, bool print_unused = true) {
  (void)print_unused;
  atom_context* ctx = e->ctx;
  u32 val = 0;
  switch (kind) {
    case ARG_REG: {
      const u16 idx = code16(e, *ptr);
      *ptr += 2;
      val = reg_read_io(e, idx);
      break;
    }
    case ARG_PS: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      const u32* slot = ps_slot(e, idx);
      val = slot ? *slot : 0;
      break;
    }
    case ARG_WS: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      val = ws_read(e, idx);
      break;
    }
    case ARG_FB: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      u32 d;
      if (fb_slot(ctx, idx, &d)) {
        val = ctx->scratch[d];
      } else {
        DRM_ERROR("ATOM: fb read beyond scratch region: %d vs. %d\n", static_cast<int>(ctx->fb_base + idx * 4),
                  ctx->scratch_size_bytes);
        val = 0;
      }
      break;
    }
    case ARG_ID: {
      const u16 idx = code16(e, *ptr);
      *ptr += 2;
      val = img32(ctx, static_cast<u32>(ctx->data_block) + idx);
      break;
    }
    case ARG_IMM:
      switch (align) {
        case 0:
          val = code32(e, *ptr);
          *ptr += 4;
          return val;
        case 1:
        case 2:
        case 3:
          val = code16(e, *ptr);
          *ptr += 2;
          return val;
        default:
          val = code8(e, *ptr);
          *ptr += 1;
          return val;
      }
    case ARG_PLL: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      val = ctx->card->pll_read(ctx->card, idx);
      break;
    }
    case ARG_MC: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      val = ctx->card->mc_read(ctx->card, idx);
      break;
    }
  }
  if (saved) *saved = val;
  return (val & atom_arg_mask[align]) >> atom_arg_shift[align];
}

void skip_src(u8 kind, int align, u32* ptr) {
  switch (kind) {
    case ARG_REG:
    case ARG_ID: *ptr += 2; break;
    case ARG_PS:
    case ARG_WS:
    case ARG_FB:
    case ARG_PLL:
    case ARG_MC: *ptr += 1; break;
    case ARG_IMM: *ptr += align == 0 ? 4 : align <= 3 ? 2 : 1; break;
  }
}

void skip_dst(u8 kind, u32* ptr) { skip_src(kind, 0, ptr); }   // IMM is never a destination kind here

u32 get_src(atom_exec_context* e, u8 attr, u32* ptr) { return get_val(e, attr & 7, (attr >> 3) & 7, ptr, nullptr); }
u32 get_src_direct(atom_exec_context* e, int align, u32* ptr) {
  u32 val;
  switch (align) {
    case 0:
      val = code32(e, *ptr);
      *ptr += 4;
      break;
    case 1:
    case 2:
    case 3:
      val = code16(e, *ptr);
      *ptr += 2;
      break;
    default:
      val = code8(e, *ptr);
      *ptr += 1;
  }
  return val;
}
int dst_align(u8 attr) { return atom_dst_to_src[(attr >> 3) & 7][(attr >> 6) & 3]; }
u32 get_dst(atom_exec_context* e, int arg, u8 attr, u32* ptr, u32* saved) {
  return get_val(e, static_cast<u8>(arg), dst_align(attr), ptr, saved);
}

void put_dst(atom_exec_context* e, int arg, u8 attr, u32* ptr, u32 val, u32 saved) {
  // An instruction whose operands ran past the table stores nothing: the
  // value is made of bytes the table does not hold.
  if (e->overrun) return;
  atom_context* ctx = e->ctx;
  const int align = dst_align(attr);
  const u32 old_val = val;
  (void)old_val;
  val <<= atom_arg_shift[align];
  val &= atom_arg_mask[align];
  saved &= ~atom_arg_mask[align];
  val |= saved;
  switch (arg) {
    case ARG_REG: {
      const u16 idx = code16(e, *ptr);
      *ptr += 2;
      reg_write_io(e, idx, val);
      break;
    }
    case ARG_PS: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      if (u32* slot = ps_slot(e, idx)) *slot = val;
      break;
    }
    case ARG_WS: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      ws_write(e, idx, val);
      break;
    }
    case ARG_FB: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      u32 d;
      if (fb_slot(ctx, idx, &d)) ctx->scratch[d] = val;
      else
        DRM_ERROR("ATOM: fb write beyond scratch region: %d vs. %d\n", static_cast<int>(ctx->fb_base + idx * 4),
                  ctx->scratch_size_bytes);
      break;
    }
    case ARG_PLL: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      ctx->card->pll_write(ctx->card, idx, val);
      break;
    }
    case ARG_MC: {
      const u8 idx = code8(e, *ptr);
      *ptr += 1;
      ctx->card->mc_write(ctx->card, idx, val);
      break;
    }
    default: skip_dst(static_cast<u8>(arg), ptr);
  }
}

// --- Opcodes -------------------------------------------------------------------------

using op_fn = void (*)(atom_exec_context*, u32*, int);

enum class alu { AND, OR, XOR, ADD, SUB };
template <alu K>
void op_alu(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  u32 saved;
  const u32 dptr = *ptr;
  u32 dst = get_dst(e, arg, attr, ptr, &saved);
  const u32 src = get_src(e, attr, ptr);
  switch (K) {
    case alu::AND: dst &= src; break;
    case alu::OR: dst |= src; break;
    case alu::XOR: dst ^= src; break;
    case alu::ADD: dst += src; break;
    case alu::SUB: dst -= src; break;
  }
  u32 p = dptr;
  put_dst(e, arg, attr, &p, dst, saved);
}

void op_move(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  u32 saved;
  const u32 dptr = *ptr;
  if (((attr >> 3) & 7) != 0) {
    get_dst(e, arg, attr, ptr, &saved);
  } else {
    skip_dst(static_cast<u8>(arg), ptr);
    saved = 0xCDCDCDCD;
  }
  const u32 src = get_src(e, attr, ptr);
  u32 p = dptr;
  put_dst(e, arg, attr, &p, src, saved);
}

template <bool Left>
void op_shift(atom_exec_context* e, u32* ptr, int arg) {
  u8 attr = code8(e, (*ptr)++);
  attr = static_cast<u8>((attr & 0x38) | atom_def_dst[(attr >> 3) & 7] << 6);
  u32 saved;
  const u32 dptr = *ptr;
  u32 dst = get_dst(e, arg, attr, ptr, &saved);
  const u32 shift = get_src_direct(e, 4, ptr) & 31;
  dst = Left ? dst << shift : dst >> shift;
  u32 p = dptr;
  put_dst(e, arg, attr, &p, dst, saved);
}

template <bool Left>
void op_shx(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  u32 saved;
  const u32 dptr = *ptr;
  get_dst(e, arg, attr, ptr, &saved);
  const u32 shift = get_src(e, attr, ptr) & 31;
  u32 dst = Left ? saved << shift : saved >> shift;
  const int align = dst_align(attr);
  dst = (dst & atom_arg_mask[align]) >> atom_arg_shift[align];
  u32 p = dptr;
  put_dst(e, arg, attr, &p, dst, saved);
}

void op_mul(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  const u32 dst = get_dst(e, arg, attr, ptr, nullptr);
  const u32 src = get_src(e, attr, ptr);
  e->ctx->divmul[0] = dst * src;
}
void op_div(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  const u32 dst = get_dst(e, arg, attr, ptr, nullptr);
  const u32 src = get_src(e, attr, ptr);
  if (src) {
    e->ctx->divmul[0] = dst / src;
    e->ctx->divmul[1] = dst % src;
  } else {
    e->ctx->divmul[0] = 0;
    e->ctx->divmul[1] = 0;
  }
}
void op_mul32(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  const u64 dst = get_dst(e, arg, attr, ptr, nullptr);
  const u64 src = get_src(e, attr, ptr);
  const u64 v = dst * src;
  e->ctx->divmul[0] = static_cast<u32>(v);
  e->ctx->divmul[1] = static_cast<u32>(v >> 32);
}
void op_div32(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  const u32 lo = get_dst(e, arg, attr, ptr, nullptr);
  const u32 src = get_src(e, attr, ptr);
  if (src) {
    const u64 v = (static_cast<u64>(e->ctx->divmul[1]) << 32 | lo) / src;
    e->ctx->divmul[0] = static_cast<u32>(v);
    e->ctx->divmul[1] = static_cast<u32>(v >> 32);
  } else {
    e->ctx->divmul[0] = 0;
    e->ctx->divmul[1] = 0;
  }
}

void op_compare(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  const u32 dst = get_dst(e, arg, attr, ptr, nullptr);
  const u32 src = get_src(e, attr, ptr);
  e->ctx->cs_equal = dst == src;
  e->ctx->cs_above = dst > src;
}
void op_test(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  const u32 dst = get_dst(e, arg, attr, ptr, nullptr);
  const u32 src = get_src(e, attr, ptr);
  e->ctx->cs_equal = (dst & src) == 0;
}

void op_clear(atom_exec_context* e, u32* ptr, int arg) {
  u8 attr = code8(e, (*ptr)++);
  attr = static_cast<u8>((attr & 0x38) | atom_def_dst[(attr >> 3) & 7] << 6);
  u32 saved;
  const u32 dptr = *ptr;
  get_dst(e, arg, attr, ptr, &saved);
  u32 p = dptr;
  put_dst(e, arg, attr, &p, 0, saved);
}

void op_mask(atom_exec_context* e, u32* ptr, int arg) {
  const u8 attr = code8(e, (*ptr)++);
  u32 saved;
  const u32 dptr = *ptr;
  u32 dst = get_dst(e, arg, attr, ptr, &saved);
  const u32 mask = get_src_direct(e, (attr >> 3) & 7, ptr);
  const u32 src = get_src(e, attr, ptr);
  dst = (dst & mask) | src;
  u32 p = dptr;
  put_dst(e, arg, attr, &p, dst, saved);
}

void op_setport(atom_exec_context* e, u32* ptr, int arg) {
  switch (arg) {
    case ATOM_IO_MM: {
      const u16 port = code16(e, *ptr);
      e->ctx->io_mode = port ? ATOM_IO_IIO | port : ATOM_IO_MM;
      *ptr += 2;
      break;
    }
    case ATOM_IO_PCI:
      e->ctx->io_mode = ATOM_IO_PCI;
      *ptr += 1;
      break;
    case ATOM_IO_SYSIO:
      e->ctx->io_mode = ATOM_IO_SYSIO;
      *ptr += 1;
      break;
  }
}
void op_setregblock(atom_exec_context* e, u32* ptr, int) {
  e->ctx->reg_block = code16(e, *ptr);
  *ptr += 2;
}
void op_setfbbase(atom_exec_context* e, u32* ptr, int) {
  const u8 attr = code8(e, (*ptr)++);
  e->ctx->fb_base = get_src(e, attr, ptr);
}

void op_setdatablock(atom_exec_context* e, u32* ptr, int) {
  const u8 idx = code8(e, (*ptr)++);
  atom_context* ctx = e->ctx;
  if (idx == 0) ctx->data_block = 0;
  else if (idx == 255) ctx->data_block = static_cast<u16>(e->start);
  else ctx->data_block = img16(ctx, ctx->data_table + 4 + 2 * idx);
}

// The loop watches, for every taken jump (JUMP and SWITCH cases): the same
// target for more than 20 s, or any jump more than 20 s after the
// outermost run began, stops the run.
void taken_jump(atom_exec_context* e, u32 dest) {
  atom_context* ctx = e->ctx;
  jiffies_update();
  const u32 now = jiffies;
  if (e->last_jump == dest) {
    if (time_after(e->last_jump_jiffies, now)) {
      e->last_jump_jiffies = now;   // the tick counter wrapped
    } else if (jiffies_to_msecs(now - e->last_jump_jiffies) > ATOM_LOOP_WATCH_MS) {
      DRM_ERROR("atomrom stuck in loop for more than %dsecs aborting\n", ATOM_LOOP_WATCH_MS / 1000);
      e->abort = true;
    }
  } else {
    e->last_jump = dest;
    e->last_jump_jiffies = now;
  }
  // A loop between different targets would otherwise hold the context for ever.
  if (!e->abort && jiffies_to_msecs(now - ctx->run_start_jiffies) > ATOM_LOOP_WATCH_MS) {
    DRM_ERROR("atomrom stuck in loop for more than %dsecs aborting\n", ATOM_LOOP_WATCH_MS / 1000);
    e->abort = true;
  }
}

void op_jump(atom_exec_context* e, u32* ptr, int arg) {
  atom_context* ctx = e->ctx;
  bool execute = false;
  switch (arg) {
    case 0: execute = true; break;
    case 1: execute = ctx->cs_equal; break;
    case 2: execute = !ctx->cs_above && !ctx->cs_equal; break;   // below
    case 3: execute = ctx->cs_above; break;
    case 4: execute = !ctx->cs_above; break;                      // below or equal
    case 5: execute = ctx->cs_above || ctx->cs_equal; break;      // above or equal
    case 6: execute = !ctx->cs_equal; break;
  }
  const u16 target = code16(e, *ptr);
  *ptr += 2;
  if (!execute) return;
  taken_jump(e, e->start + target);
  *ptr = e->start + target;
}

void op_switch(atom_exec_context* e, u32* ptr, int) {
  const u8 attr = code8(e, (*ptr)++);
  const u32 src = get_src(e, attr, ptr);
  for (;;) {
    if (e->overrun) return;
    if (code16(e, *ptr) == 0x5A5A) {
      *ptr += 2;
      return;
    }
    if (code8(e, *ptr) == 0x63) {
      *ptr += 1;
      const u32 val = get_src_direct(e, (attr >> 3) & 7, ptr);
      const u16 target = code16(e, *ptr);
      if (val == src) {
        taken_jump(e, e->start + target);
        *ptr = e->start + target;
        return;
      }
      *ptr += 2;
    } else {
      printk(KERN_INFO "zeduve: Bad case\n");
      return;
    }
  }
}

void op_delay(atom_exec_context* e, u32* ptr, int arg) {
  const u8 count = code8(e, (*ptr)++);
  if (arg == 0) {   // microseconds
    udelay(count);
    return;
  }
  if (in_irq() || !(cpu::save_flags() & 0x200)) {
    for (u8 i = 0; i < count; i++) udelay(1000);
  } else {
    msleep(count);
  }
}

int execute_table_locked(atom_context* ctx, int index, u32* params, u32 ps_size);

void op_calltable(atom_exec_context* e, u32* ptr, int) {
  const u8 idx = code8(e, (*ptr)++);
  atom_context* ctx = e->ctx;
  if (img16(ctx, ctx->cmd_table + 4 + 2 * idx)) {
    const u32 shift = static_cast<u32>(e->ps_shift);
    const int r = execute_table_locked(ctx, idx, e->ps && shift <= e->ps_size ? e->ps + shift : nullptr,
                                       e->ps && shift <= e->ps_size ? e->ps_size - shift : 0);
    if (r) e->abort = true;
  }
}

void op_repeat(atom_exec_context*, u32*, int) { printk(KERN_INFO "zeduve: unimplemented!\n"); }
void op_nop(atom_exec_context*, u32*, int) {}
void op_eot(atom_exec_context*, u32*, int) {}
void op_skip1(atom_exec_context*, u32* ptr, int) { *ptr += 1; }
void op_beep(atom_exec_context*, u32*, int) { printk(KERN_INFO "ATOM BIOS beeped!\n"); }
void op_processds(atom_exec_context* e, u32* ptr, int) {
  const u16 n = code16(e, *ptr);
  *ptr += 2u + n;
}

struct opcode_row {
  op_fn fn;
  int arg;
};

#define ATOM_FAMILY(fn) {fn, ARG_REG}, {fn, ARG_PS}, {fn, ARG_WS}, {fn, ARG_FB}, {fn, ARG_PLL}, {fn, ARG_MC}

constexpr opcode_row opcode_table[127] = {
    {nullptr, 0},
    ATOM_FAMILY(op_move),                 // 1-6
    ATOM_FAMILY(op_alu<alu::AND>),        // 7-12
    ATOM_FAMILY(op_alu<alu::OR>),         // 13-18
    ATOM_FAMILY(op_shift<true>),          // 19-24
    ATOM_FAMILY(op_shift<false>),         // 25-30
    ATOM_FAMILY(op_mul),                  // 31-36
    ATOM_FAMILY(op_div),                  // 37-42
    ATOM_FAMILY(op_alu<alu::ADD>),        // 43-48
    ATOM_FAMILY(op_alu<alu::SUB>),        // 49-54
    {op_setport, ATOM_IO_MM},             // 55
    {op_setport, ATOM_IO_PCI},            // 56
    {op_setport, ATOM_IO_SYSIO},          // 57
    {op_setregblock, 0},                  // 58
    {op_setfbbase, 0},                    // 59
    ATOM_FAMILY(op_compare),              // 60-65
    {op_switch, 0},                       // 66
    {op_jump, 0}, {op_jump, 1}, {op_jump, 2}, {op_jump, 3}, {op_jump, 4}, {op_jump, 5}, {op_jump, 6},  // 67-73
    ATOM_FAMILY(op_test),                 // 74-79
    {op_delay, 1},                        // 80
    {op_delay, 0},                        // 81
    {op_calltable, 0},                    // 82
    {op_repeat, 0},                       // 83
    ATOM_FAMILY(op_clear),                // 84-89
    {op_nop, 0},                          // 90
    {op_eot, 0},                          // 91
    ATOM_FAMILY(op_mask),                 // 92-97
    {op_skip1, 0},                        // 98 POST_CARD
    {op_beep, 0},                         // 99
    {op_repeat, 0},                       // 100 SAVE_REG
    {op_repeat, 0},                       // 101 RESTORE_REG
    {op_setdatablock, 0},                 // 102
    ATOM_FAMILY(op_alu<alu::XOR>),        // 103-108
    ATOM_FAMILY(op_shx<true>),            // 109-114
    ATOM_FAMILY(op_shx<false>),           // 115-120
    {op_skip1, 0},                        // 121 DEBUG
    {op_processds, 0},                    // 122 CTB_DS
    {op_mul32, ARG_PS}, {op_mul32, ARG_WS},  // 123, 124
    {op_div32, ARG_PS}, {op_div32, ARG_WS},  // 125, 126
};
#undef ATOM_FAMILY
static_assert(sizeof(opcode_table) / sizeof(opcode_table[0]) == 127);

constexpr u8 ATOM_OP_EOT = 91;

int execute_table_locked(atom_context* ctx, int index, u32* params, u32 ps_size) {
  if (index < 0 || index > 0xFF) return -EINVAL;
  // A table that calls itself (directly or round a ring of tables) would
  // exhaust the stack; no board's tables nest this deep.
  if (ctx->run_depth >= ATOM_MAX_CALL_DEPTH) {
    DRM_ERROR("atomrom: table %d nests too deep\n", index);
    return -EINVAL;
  }
  const u32 base = img16(ctx, ctx->cmd_table + 4 + 2 * static_cast<u32>(index));
  if (!base) return -EINVAL;
  if (!in_image(ctx, base, ATOM_CT_CODE_PTR)) {
    DRM_ERROR("atomrom: table %d runs past the image\n", index);
    return -EINVAL;
  }
  const u32 len = img16(ctx, base + ATOM_CT_SIZE_PTR);
  const u32 ws = img8(ctx, base + ATOM_CT_WS_PTR);
  const u32 ps = img8(ctx, base + ATOM_CT_PS_PTR) & ATOM_CT_PS_MASK;
  if (len < ATOM_CT_CODE_PTR || !in_image(ctx, base, len)) {
    DRM_ERROR("atomrom: table %d runs past the image\n", index);
    return -EINVAL;
  }

  atom_exec_context ectx = {};
  ectx.ctx = ctx;
  ectx.ps_shift = static_cast<int>(ps / 4);
  ectx.start = base;
  ectx.end = base + len;
  ectx.ps = params;
  ectx.ps_size = params ? ps_size : 0;
  ectx.ws_size = ws;
  if (ws) {
    ectx.ws = static_cast<u32*>(kcalloc(4, ws, GFP_KERNEL));
    if (!ectx.ws) return -ENOMEM;
    ctx->ws_allocs++;
  }
  if (ctx->run_depth++ == 0) {
    jiffies_update();
    ctx->run_start_jiffies = jiffies;
  }

  int ret = 0;
  u32 ptr = base + ATOM_CT_CODE_PTR;
  for (;;) {
    if (ectx.abort) {
      DRM_ERROR("atomrom stuck executing %04X (len %d, WS %d, PS %d) @ 0x%04X\n", base, len, ws, ps, ptr - 1);
      ret = -EINVAL;
      break;
    }
    if (ectx.overrun) {
      DRM_ERROR("atomrom: table %d runs past the image\n", index);
      ret = -EINVAL;
      break;
    }
    if (ectx.ps_fault) {
      DRM_ERROR("atomrom: table %d addresses a parameter past its block\n", index);
      ret = -EINVAL;
      break;
    }
    if (ptr >= ectx.end) {
      DRM_ERROR("atomrom: table %d runs past the image\n", index);
      ret = -EINVAL;
      break;
    }
    const u8 op = ctx->bios[ptr++];
    if (op == 0) break;
    if (op > 126) {
      DRM_ERROR("atomrom: unknown opcode %d @ 0x%04X\n", op, ptr - 1);
      ret = -EINVAL;
      break;
    }
    ctx->instructions++;
    opcode_table[op].fn(&ectx, &ptr, opcode_table[op].arg);
    if (op == ATOM_OP_EOT) break;
  }
  if (!ret && ectx.overrun) {
    DRM_ERROR("atomrom: table %d runs past the image\n", index);
    ret = -EINVAL;
  } else if (!ret && ectx.ps_fault) {
    DRM_ERROR("atomrom: table %d addresses a parameter past its block\n", index);
    ret = -EINVAL;
  }
  ctx->run_depth--;
  kfree(ectx.ws);
  return ret;
}

// Up to `max` characters of the NUL-terminated string at `off`, bounded by
// the image.
void copy_string(const atom_context* ctx, u32 off, u8* out, u32 max) {
  u32 i = 0;
  for (; i + 1 < max && in_image(ctx, off + i, 1) && ctx->bios[off + i]; i++) out[i] = ctx->bios[off + i];
  out[i] = 0;
}

// The first start offset from 3 to 1024 at which `text` appears, or 0.
u32 atom_find_str_in_rom(const atom_context* ctx, const char* text) {
  const u32 n = static_cast<u32>(strlen(text));
  for (u32 i = 3; i <= 1024; i++)
    if (in_image(ctx, i, n) && memcmp(ctx->bios + i, text, n) == 0) return i;
  return 0;
}

void atom_get_vbios_name(atom_context* ctx) {
  const u8 count = img8(ctx, ATOM_STRING_COUNT_PTR);
  if (count == 0) {
    memcpy(ctx->name, "--N/A--", 8);
    return;
  }
  u32 p = img16(ctx, ATOM_ROM_PART_NUMBER_PTR);
  for (u8 i = 0; i < count; i++) {
    while (in_image(ctx, p, 1) && ctx->bios[p]) p++;
    p++;
  }
  p += 2;
  copy_string(ctx, p, ctx->name, 64);
  for (int i = static_cast<int>(strlen(reinterpret_cast<char*>(ctx->name))) - 1; i >= 0 && ctx->name[i] == ' '; i--)
    ctx->name[i] = 0;
}

void atom_get_vbios_pn(atom_context* ctx) {
  u32 p;
  if (img8(ctx, ATOM_STRING_COUNT_PTR)) p = img16(ctx, ATOM_ROM_PART_NUMBER_PTR);
  else p = ATOM_PART_NUMBER_DEFAULT;
  if (img8(ctx, p) == 0) {
    p = atom_find_str_in_rom(ctx, "ATOMROM");
    if (!p) return;
  }
  if (img8(ctx, p) == 0) p++;
  u32 i = 0;
  for (; i < 43 && in_image(ctx, p + i, 1); i++) {
    const u8 c = ctx->bios[p + i];
    if (c < ' ' || c > 'z') break;
    ctx->vbios_pn[i] = c;
  }
  ctx->vbios_pn[i] = 0;
}

void atom_get_vbios_date(atom_context* ctx) {
  u8* d = ctx->date;
  const u32 b = ATOM_DATE_OFFSET;
  const u8 parts[] = {'2', '0', img8(ctx, b + 6), img8(ctx, b + 7), '/', img8(ctx, b), img8(ctx, b + 1), '/',
                      img8(ctx, b + 3), img8(ctx, b + 4), ' ', img8(ctx, b + 9), img8(ctx, b + 10),
                      img8(ctx, b + 11), img8(ctx, b + 12), img8(ctx, b + 13), 0};
  memcpy(d, parts, sizeof(parts));
}

void atom_get_vbios_version(atom_context* ctx) {
  const u32 p = atom_find_str_in_rom(ctx, "ATOMROMBK-DOV");
  if (p && in_image(ctx, p + 18, 32)) memcpy(ctx->vbios_ver_str, ctx->bios + p + 18, 32);
  else memset(ctx->vbios_ver_str, 0, sizeof(ctx->vbios_ver_str));
}

}  // namespace

int zeduve_atom_iio_len(u8 op) {
  static constexpr u8 len[10] = {1, 2, 3, 3, 3, 3, 4, 4, 4, 3};
  return op < 10 ? len[op] : 0;
}

atom_context* zeduve_atom_parse(card_info* card, void* bios, u32 size) {
  auto* ctx = static_cast<atom_context*>(kzalloc(sizeof(atom_context), GFP_KERNEL));
  if (!ctx) return nullptr;
  ctx->card = card;
  ctx->bios = static_cast<u8*>(bios);
  ctx->bios_size = bios ? size : 0;
  mutex_init(&ctx->mutex, "&adev->mode_info.atom_context->mutex");

  if (img16(ctx, 0) != ATOM_BIOS_MAGIC) {
    printk(KERN_INFO "zeduve: Invalid BIOS magic\n");
    kfree(ctx);
    return nullptr;
  }
  if (!in_image(ctx, ATOM_VAV_MAGIC_OFFSET, 10) ||
      memcmp(ctx->bios + ATOM_VAV_MAGIC_OFFSET, " 761295520", 10) != 0) {
    printk(KERN_INFO "zeduve: Invalid VAV magic\n");
    kfree(ctx);
    return nullptr;
  }
  const u32 base = img16(ctx, ATOM_ROM_TABLE_PTR);
  if (!in_image(ctx, base + ATOM_ROM_MAGIC_OFFSET, 4) ||
      memcmp(ctx->bios + base + ATOM_ROM_MAGIC_OFFSET, "ATOM", 4) != 0) {
    printk(KERN_INFO "zeduve: Invalid ATOM magic\n");
    kfree(ctx);
    return nullptr;
  }
  ctx->cmd_table = img16(ctx, base + ATOM_ROM_CMD_PTR);
  ctx->data_table = img16(ctx, base + ATOM_ROM_DATA_PTR);

  ctx->iio = static_cast<u16*>(kcalloc(256, sizeof(u16), GFP_KERNEL));
  if (!ctx->iio) {
    kfree(ctx);
    return nullptr;
  }
  // The IIO index: programs open with 1, id; they end at 9 and two bytes.
  if (ctx->data_table) {
    const u32 table = img16(ctx, ctx->data_table + 4 + 2 * ATOM_DATA_IIO_PTR);
    if (table) {
      u32 p = table + 4;
      while (in_image(ctx, p, 2) && ctx->bios[p] == 1) {
        const u8 id = ctx->bios[p + 1];
        ctx->iio[id] = static_cast<u16>(p + 2);
        p += 2;
        bool ended = false;
        while (in_image(ctx, p, 1)) {
          const u8 op = ctx->bios[p];
          if (op == 9) {
            ended = true;
            break;
          }
          const int l = zeduve_atom_iio_len(op);
          if (l == 0 || op == 1) break;
          p += static_cast<u32>(l);
        }
        if (!ended) break;
        p += 3;
      }
    }
  }

  const u32 strp = img16(ctx, ATOM_ROM_PART_NUMBER_PTR);
  const u32 str = strp ? strp : ATOM_PART_NUMBER_DEFAULT;
  if (img8(ctx, str)) {
    char text[64];
    copy_string(ctx, str, reinterpret_cast<u8*>(text), sizeof(text));
    printk(KERN_INFO "zeduve: ATOM BIOS: %s\n", text);
    copy_string(ctx, str, ctx->vbios_version, sizeof(ctx->vbios_version));
  }
  if (ctx->data_table) {
    const u32 fwi = img16(ctx, ctx->data_table + 4 + 2 * ATOM_DATA_FWI_PTR);
    if (fwi) ctx->version = img32(ctx, fwi + ATOM_FWI_VERSION_PTR);
  }
  atom_get_vbios_name(ctx);
  atom_get_vbios_pn(ctx);
  atom_get_vbios_date(ctx);
  atom_get_vbios_version(ctx);
  return ctx;
}

void zeduve_atom_destroy(atom_context* ctx) {
  if (!ctx) return;
  kfree(ctx->iio);
  kfree(ctx);
}

int zeduve_atom_execute_table(atom_context* ctx, int index, u32* params) {
  return zeduve_atom_execute_table_sized(ctx, index, params, ~0u);
}

int zeduve_atom_execute_table_sized(atom_context* ctx, int index, u32* params, u32 ps_dwords) {
  mutex_lock(&ctx->mutex);
  const int r = zeduve_atom_execute_table_locked(ctx, index, params, ps_dwords);
  mutex_unlock(&ctx->mutex);
  return r;
}

int zeduve_atom_execute_table_locked(atom_context* ctx, int index, u32* params, u32 ps_dwords) {
  ctx->data_block = 0;
  ctx->reg_block = 0;
  ctx->fb_base = 0;
  ctx->divmul[0] = ctx->divmul[1] = 0;
  ctx->io_mode = ATOM_IO_MM;
  return execute_table_locked(ctx, index, params, ps_dwords);
}

bool zeduve_atom_parse_data_header(atom_context* ctx, int index, u16* size, u8* frev, u8* crev, u16* data_start) {
  if (index < 0 || index > 0xFF || !ctx->data_table) return false;
  const u32 off = img16(ctx, ctx->data_table + 4 + 2 * static_cast<u32>(index));
  if (!off || !in_image(ctx, off, 4)) return false;
  const u16 len = img16(ctx, off);
  // A table that does not fit in the image counts as absent.
  if (!in_image(ctx, off, len < 4 ? 4 : len)) return false;
  if (size) *size = len;
  if (frev) *frev = img8(ctx, off + 2);
  if (crev) *crev = img8(ctx, off + 3);
  *data_start = static_cast<u16>(off);
  return true;
}

bool zeduve_atom_parse_cmd_header(atom_context* ctx, int index, u8* frev, u8* crev) {
  if (index < 0 || index > 0xFF) return false;
  const u32 off = img16(ctx, ctx->cmd_table + 4 + 2 * static_cast<u32>(index));
  if (!off || !in_image(ctx, off, 4)) return false;
  if (frev) *frev = img8(ctx, off + 2);
  if (crev) *crev = img8(ctx, off + 3);
  return true;
}

int zeduve_atom_asic_init(atom_context* ctx) {
  u16 hwi;
  if (!zeduve_atom_parse_data_header(ctx, ATOM_DATA_FWI_PTR, nullptr, nullptr, nullptr, &hwi)) return 1;
  u32 ps[16] = {};
  ps[0] = img32(ctx, hwi + ATOM_FWI_DEFSCLK_PTR);
  ps[1] = img32(ctx, hwi + ATOM_FWI_DEFMCLK_PTR);
  if (!ps[0] || !ps[1]) return 1;
  if (!zeduve_atom_parse_cmd_header(ctx, ATOM_CMD_ASIC_INIT, nullptr, nullptr)) return 1;
  return zeduve_atom_execute_table_sized(ctx, ATOM_CMD_ASIC_INIT, ps, 16);
}

}  // namespace orv
