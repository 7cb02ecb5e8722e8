// DISKSWAP.COM DRIVE: IMAGE... : a resident disk changer for DOSBox, whose
// floppy drive takes one image at a time and whose MOUNT cannot be typed
// while a program runs. It puts the first image into DRIVE (an IMAGE is a
// DOS path on a mounted directory or a host path, as IMGMOUNT takes it),
// stays resident, and each F12 pressed while a program waits for a key
// through INT 16h puts in the next image (after the last, the first again)
// and then gives the program F12 as its key: at an installer's disk prompt
// one press changes the disk and goes on. A beep says the next image could
// not be mounted; the drive then keeps the one it had. DOSBox 0.74 gives
// an image no volume label, so DISKSWAP reads it from the image's root
// directory through the BIOS and answers DOS's label search with it.
// The disk is changed by running DOSBox's Z:\MOUNT.COM and Z:\IMGMOUNT.COM
// from the hook. That is safe because the program called the BIOS, not
// DOS; while DOS is busy (its InDOS flag set) F12 only beeps. DOSBox's
// own shell reads its keys outside DOS, so F12 works at its prompt too.
#include <dos86.h>
#include <dos86call.h>
#include <stdint.h>

#include "platform/dos/entry.h"
#include "platform/hw.h"
#include "platform/interrupts.h"
#include "platform/process.h"

extern "C" {
void diskswap_int16();
void diskswap_int21();
extern uint32_t diskswap_old_int16, diskswap_old_int21;
extern uint16_t diskswap_find_attributes, diskswap_find_offset, diskswap_find_segment;
int diskswap_label();
extern char __bss_end[];
int diskswap_exec(const char* path, void* block);
void diskswap_next();
void diskswap_set_dta(uint16_t offset, uint16_t segment);
int diskswap_int13(cc86_regs* r);
[[noreturn]] void diskswap_on_stack(void (*f)());
}

namespace {

constexpr int kMaxImages = 8;
constexpr uint16_t kMark0 = 'D' | 'S' << 8, kMark1 = 'W' | 'P' << 8;

char tail[128];
const char* images[kMaxImages];
int imageCount = 0;
int current = 0;
char drive = 'A';
uint16_t ownPsp;
uint16_t inDosSeg, inDosOff;
char label[13];  // as DOS gives it: up to 8 characters, a dot, up to 3
uint8_t sector[512];

DosRegs dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) { return dos_int21(ax, bx, cx, dx); }

uint16_t far_word(uint16_t seg, uint16_t off) {
  return uint16_t(far_peek(seg, off) | far_peek(seg, uint16_t(off + 1)) << 8);
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// One sector of the floppy in BIOS drive unit, by its number from 0.
bool read_sector(uint8_t unit, uint16_t lba, uint16_t perTrack, uint16_t heads) {
  uint16_t cylinder = uint16_t(lba / (perTrack * heads)), head = uint16_t(lba / perTrack % heads);
  uint16_t cx = uint16_t((cylinder & 0xFF) << 8 | (cylinder >> 2 & 0xC0) | (lba % perTrack + 1));
  cc86_regs r = {0x0201, unsigned(uintptr_t(sector)), cx, unsigned(head << 8 | unit), 0, 0, __cc86_ds(), 0, 0};
  return !diskswap_int13(&r);
}

// The volume label in the root directory of the image in the drive.
void read_label() {
  label[0] = 0;
  uint8_t unit = uint8_t(drive - 'A');
  if (unit > 1 || !read_sector(unit, 0, 1, 1)) return;
  uint16_t perTrack = le16(sector + 0x18), heads = le16(sector + 0x1A);
  uint16_t root = uint16_t(le16(sector + 0x0E) + sector[0x10] * le16(sector + 0x16));
  uint16_t rootSectors = uint16_t((le16(sector + 0x11) * 32 + 511) / 512);
  if (le16(sector + 0x0B) != 512 || perTrack == 0 || heads == 0) return;
  for (uint16_t i = 0; i < rootSectors; ++i) {
    if (!read_sector(unit, uint16_t(root + i), perTrack, heads)) return;
    for (int e = 0; e < 512; e += 32) {
      const uint8_t* entry = sector + e;
      if (entry[0] == 0) return;
      if (entry[0] == 0xE5 || entry[11] == 0x0F || !(entry[11] & 0x08)) continue;
      int n = 0;
      for (int k = 0; k < 11; ++k) {
        if (k == 8) {
          while (n > 0 && label[n - 1] == ' ') --n;
          if (entry[8] != ' ' || entry[9] != ' ' || entry[10] != ' ') label[n++] = '.';
        }
        label[n++] = char(entry[k]);
      }
      while (n > 0 && (label[n - 1] == ' ' || label[n - 1] == '.')) --n;
      label[n] = 0;
      return;
    }
  }
}

void beep() {
  Regs r;
  r.ax = 0x0E07;
  video_bios(r);
}

uint16_t own_segment() { return uint16_t(__cc86_ds()); }

// Runs one of DOSBox's drive programs with the tail given, its output
// thrown away so that it does not write over the program's screen.
void run_dosbox_program(const char* path, const char* a, const char* b, const char* c) {
  static uint8_t childTail[128];
  static uint16_t block[7];
  const char* parts[] = {a, b, c};
  int len = 0;
  for (const char* part : parts) {
    if (!part) continue;
    childTail[1 + len++] = ' ';
    for (const char* p = part; *p && len < 125; ++p) childTail[1 + len++] = uint8_t(*p);
  }
  childTail[0] = uint8_t(len);
  childTail[1 + len] = '\r';
  uint16_t seg = own_segment();
  block[0] = 0;
  block[1] = uint16_t(uintptr_t(childTail)), block[2] = seg;
  block[3] = 0x5C, block[4] = seg;
  block[5] = 0x6C, block[6] = seg;
  // Handles 0 to 2 of our PSP, which the child inherits, go to NUL for
  // the run. Once resident we hold no handles of our own (a redirected
  // file of the command that loaded us would stay open), so there is
  // nothing to put back then.
  static const char nul[] = "NUL";
  int saved[3];
  for (uint16_t h = 0; h < 3; ++h) {
    DosRegs d = dos(0x4500, h);
    saved[h] = d.carry ? -1 : d.ax;
  }
  DosRegs n = dos(0x3D02, 0, 0, uint16_t(uintptr_t(nul)));
  if (!n.carry)
    for (uint16_t h = 0; h < 3; ++h)
      if (h != n.ax) dos(0x4600, n.ax, h);
  if (!n.carry && n.ax > 2) dos(0x3E00, n.ax);
  diskswap_exec(path, block);
  for (uint16_t h = 0; h < 3; ++h) {
    if (saved[h] < 0) {
      dos(0x3E00, h);
      continue;
    }
    dos(0x4600, uint16_t(saved[h]), h);
    dos(0x3E00, uint16_t(saved[h]));
  }
}

// Takes the drive's image out and puts image i in; true when the drive is
// there afterwards. Runs with our PSP current, so that the drive programs
// are our children and use our handles, and gives the program back its
// PSP, DTA and current drive (MOUNT -u makes Z: current when it removes
// the current drive).
bool put_in(int i) {
  static char driveArg[2] = "A";
  driveArg[0] = drive;
  uint16_t psp = dos(0x6200).bx;
  uint8_t currentDrive = uint8_t(dos(0x1900).ax);
  DosRegs dta = dos(0x2F00);
  dos(0x5000, ownPsp);
  run_dosbox_program("Z:\\MOUNT.COM", "-u", driveArg, nullptr);
  run_dosbox_program("Z:\\IMGMOUNT.COM", driveArg, images[i], "-t floppy");
  // Free space fails (AX = FFFFh) for a drive that does not exist.
  bool mounted = dos(0x3600, 0, 0, uint16_t(drive - 'A' + 1)).ax != 0xFFFF;
  if (mounted) read_label();
  dos(0x5000, psp);
  diskswap_set_dta(dta.bx, dta.es);
  dos(0x0E00, 0, 0, currentDrive);
  return mounted;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

[[noreturn]] void fail(const char* text) {
  write_stdout(text);
  end_process(1);
}

const char kUsage[] =
    "usage: DISKSWAP DRIVE: IMAGE IMAGE...\n"
    "  puts the first floppy image into DRIVE and stays resident; F12 at a\n"
    "  key prompt puts in the next image (DOSBox's IMGMOUNT does the mount)\n";

// Runs on our own stack: the one DOS gave the .COM lies in memory that we
// give back before the first mount.
[[noreturn]] void load() {
  dos_command_tail(tail);
  char* p = tail;
  char* d = dos_next_word(p);
  if (!d || !is_letter(d[0]) || d[1] != ':' || d[2]) fail(kUsage);
  drive = char(d[0] & ~0x20);
  while (char* w = dos_next_word(p)) {
    if (imageCount == kMaxImages) fail("DISKSWAP: at most 8 images\n");
    images[imageCount++] = w;
  }
  if (imageCount == 0) fail(kUsage);

  DosRegs old16 = dos(0x3516);
  uint16_t oldOff = old16.bx, oldSeg = old16.es;
  if (far_word(oldSeg, uint16_t(oldOff - 4)) == kMark0 && far_word(oldSeg, uint16_t(oldOff - 2)) == kMark1)
    fail("DISKSWAP is already loaded\n");

  ownPsp = dos(0x6200).bx;
  DosRegs inDos = dos(0x3400);
  inDosOff = inDos.bx, inDosSeg = inDos.es;
  // We keep the image and its data (the stack among them); the rest goes
  // back to DOS.
  uint16_t paragraphs = uint16_t((uintptr_t(__bss_end) + 15) >> 4);
  dos(0x4A00, paragraphs);
  if (!put_in(0)) {
    write_stdout("DISKSWAP: cannot mount ");
    write_stdout(images[0]);
    fail("\n");
  }
  current = 0;
  diskswap_old_int16 = uint32_t(oldSeg) << 16 | oldOff;
  DosRegs old21 = dos(0x3521);
  diskswap_old_int21 = uint32_t(old21.es) << 16 | old21.bx;
  dos(0x2516, 0, 0, uint16_t(uintptr_t(&diskswap_int16)));
  dos(0x2521, 0, 0, uint16_t(uintptr_t(&diskswap_int21)));
  static char message[] = "DISKSWAP: A: holds ";
  message[10] = drive;
  write_stdout(message);
  write_stdout(images[0]);
  write_stdout("; F12 at a key prompt puts in the next disk.\n");
  for (uint16_t h = 0; h < 20; ++h) dos(0x3E00, h);
  dos(0x3100, 0, 0, paragraphs);
  for (;;) {
  }
}

}  // namespace

// Called by the hook on our stack when F12 was taken.
extern "C" void diskswap_next() {
  if (far_peek(inDosSeg, inDosOff) != 0) {
    beep();
    return;
  }
  int next = (current + 1) % imageCount;
  if (put_in(next)) {
    current = next;
    return;
  }
  beep();
  put_in(current);
}

// Called by the INT 21h hook when DOS found no label: 1 when we put the
// image's label into the caller's DTA.
extern "C" int diskswap_label() {
  if ((diskswap_find_attributes & 0xFF) != 0x08 || !label[0]) return 0;
  uint16_t seg = diskswap_find_segment, off = diskswap_find_offset;
  char first = char(far_peek(seg, off) & ~0x20);
  uint8_t currentDrive = uint8_t(dos(0x1900).ax);
  bool ours = far_peek(seg, uint16_t(off + 1)) == ':' ? first == drive : currentDrive == drive - 'A';
  if (!ours) return 0;
  DosRegs dta = dos(0x2F00);
  far_poke(dta.es, uint16_t(dta.bx + 0x15), 0x08);
  for (int i = 0x16; i < 0x1E; ++i) far_poke(dta.es, uint16_t(dta.bx + i), 0);
  for (int i = 0; i < 13; ++i) far_poke(dta.es, uint16_t(dta.bx + 0x1E + i), uint8_t(label[i]));
  return 1;
}

int dos_program_main(int, char**) { diskswap_on_stack(&load); }
