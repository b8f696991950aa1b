// Entry of the stand-in kernel, interrupt entry stubs and the thread switch.
//
// The boot loader enters at _start in protected mode with paging off.  The
// boot page directory maps physical 0..8 MB twice with 4 MB pages: one to one,
// so the next instructions keep running, and at the kernel base, where the
// kernel is linked.  kmain replaces it with the kernel's page tables.

#define KERNEL_BASE 0x80000000

  .set MB_MAGIC, 0x1BADB002
  .set MB_FLAGS, 0x00000003          // modules page-aligned, memory information
  .section .multiboot, "a"
  .align 4
  .long MB_MAGIC, MB_FLAGS, -(MB_MAGIC + MB_FLAGS)

  .section .boot.text, "ax"
  .globl _start
_start:
  cli
  movl %eax, %esi                    // multiboot magic
  movl %ebx, %edi                    // multiboot information (physical)
  movl %cr4, %ecx
  orl $0x10, %ecx                    // 4 MB pages
  movl %ecx, %cr4
  movl $boot_pd, %ecx
  movl %ecx, %cr3
  movl %cr0, %ecx
  orl $0x80000000, %ecx
  movl %ecx, %cr0
  movl $high_entry, %ecx
  jmp *%ecx

  .section .boot.data, "aw"
  .align 4096
boot_pd:
  .long 0x00000083, 0x00400083
  .fill 510, 4, 0
  .long 0x00000083, 0x00400083
  .fill 510, 4, 0

  .text
high_entry:
  movl $boot_stack_top, %esp
  pushl $0
  pushl $0
  pushl %edi
  pushl %esi
  call kmain
1:
  cli
  hlt
  jmp 1b

// ---------------------------------------------------------------------------
// Interrupt entry: every vector pushes an error code (0 where the processor
// pushes none) and its number, then the general registers.  trap_entry gets
// the frame on a 16-byte aligned stack; it may switch threads and come back
// much later.
// ---------------------------------------------------------------------------
.macro STUB n, has_error
  .globl isr_\n
isr_\n:
  .if \has_error == 0
  pushl $0
  .endif
  pushl $\n
  jmp isr_common
.endm

  STUB 0, 0
  STUB 1, 0
  STUB 2, 0
  STUB 3, 0
  STUB 4, 0
  STUB 5, 0
  STUB 6, 0
  STUB 7, 0
  STUB 8, 1
  STUB 9, 0
  STUB 10, 1
  STUB 11, 1
  STUB 12, 1
  STUB 13, 1
  STUB 14, 1
  STUB 15, 0
  STUB 16, 0
  STUB 17, 1
  STUB 18, 0
  STUB 19, 0
  STUB 20, 0
  STUB 21, 0
  STUB 22, 0
  STUB 23, 0
  STUB 24, 0
  STUB 25, 0
  STUB 26, 0
  STUB 27, 0
  STUB 28, 0
  STUB 29, 0
  STUB 30, 0
  STUB 31, 0
  STUB 32, 0
  STUB 33, 0
  STUB 34, 0
  STUB 35, 0
  STUB 36, 0
  STUB 37, 0
  STUB 38, 0
  STUB 39, 0
  STUB 40, 0
  STUB 41, 0
  STUB 42, 0
  STUB 43, 0
  STUB 44, 0
  STUB 45, 0
  STUB 46, 0
  STUB 47, 0
  STUB 64, 0

isr_common:
  cld
  pushal
  movl %esp, %eax
  movl %esp, %ebx
  andl $-16, %esp
  subl $12, %esp
  pushl %eax
  call trap_entry
  movl %ebx, %esp
  popal
  addl $8, %esp
  iret

// void switch_context(uint32_t* save_sp, uint32_t next_sp)
// Saves the callee-saved registers and the flags word on the current stack,
// stores the stack pointer and continues on the other thread's stack.
  .globl switch_context
switch_context:
  movl 4(%esp), %eax
  movl 8(%esp), %edx
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  pushfl
  movl %esp, (%eax)
  movl %edx, %esp
  popfl
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret

  .section .bss
  .align 16
boot_stack:
  .skip 65536
  .globl boot_stack_top
boot_stack_top:

  .section .note.GNU-stack, "", @progbits
