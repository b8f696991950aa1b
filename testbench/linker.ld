/* The stand-in kernel: a small low part that runs before paging, the rest
   linked at the kernel base and loaded right behind it at 1 MB. */
ENTRY(_start)
KERNEL_BASE = 0x80000000;
SECTIONS
{
  . = 0x100000;
  .boot : {
    KEEP(*(.multiboot))
    *(.boot.text)
    . = ALIGN(4096);
    *(.boot.data)
  }
  . += KERNEL_BASE;
  .text ALIGN(4096) : AT(ADDR(.text) - KERNEL_BASE) { *(.text .text.*) }
  .rodata ALIGN(4096) : AT(ADDR(.rodata) - KERNEL_BASE) { *(.rodata .rodata.*) }
  .data ALIGN(4096) : AT(ADDR(.data) - KERNEL_BASE) { *(.data .data.*) }
  .bss ALIGN(4096) : AT(ADDR(.bss) - KERNEL_BASE) { *(COMMON) *(.bss .bss.*) }
  kernel_end = .;
  /DISCARD/ : { *(.comment) *(.eh_frame) *(.note.*) }
}
