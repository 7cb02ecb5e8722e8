// Start-up of the PC's DOS: drives and disk sets from the description, the
// disk changer, the environment, and the default INT 21h and INT 24h
// handlers in the vector table.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/dos/volume.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

using dos::upper;

// Zero-based index of a drive letter in either case, so 'c' gives 2, and -1 for anything that is
// not a letter. Callers must test for -1 before indexing drives.
int drive_index(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

// Shows one character through BIOS function 0Eh of INT 10h, on page 0 with colour 7.
void teletype(uint8_t c) {
  Regs r;
  r.ax = uint16_t(0x0E00 | c);
  r.bx = 0x0007;
  call_interrupt(0x10, r);
}

// The DOS function dispatcher as far as programs on this PC need it: the
// character output functions (which a child console hook passes on), the
// version, and writes to handles.
void dos_int21(Regs& r) {
  Machine& m = current();
  // Carry is cleared before the dispatch, so a function reports success simply by returning; only
  // the failing paths set bit 0 again.
  r.flags &= uint16_t(~1);
  switch (r.ah()) {
    case 0x02:
      teletype(uint8_t(r.dx));
      r.set_al(uint8_t(r.dx));
      return;
    case 0x06:
      // DL = FFh asks for input instead of printing. The answer is always "nothing typed", so a
      // program polling here never blocks.
      if (uint8_t(r.dx) == 0xFF) {
        r.set_al(0);
        r.flags |= 0x40;  // ZF: no character ready
        return;
      }
      teletype(uint8_t(r.dx));
      r.set_al(uint8_t(r.dx));
      return;
    case 0x09: {
      const uint8_t* p = static_cast<const uint8_t*>(r.buffer);
      // The '$' ends the text and is not printed. A null buffer prints nothing, and the count
      // stops a text without '$' after 65535 characters.
      for (uint32_t i = 0; p && i < 0xFFFF && p[i] != '$'; ++i) teletype(p[i]);
      r.set_al('$');
      return;
    }
    case 0x30:
      // Major version goes in AL and minor in AH: 6.22 becomes 1606h.
      r.ax = uint16_t(m.desc.dosMajor | (m.desc.dosMinor << 8));
      r.bx = 0;
      r.cx = 0;
      return;
    case 0x40: {
      uint16_t done = 0;
      // A null buffer is an error only when there are bytes to write; a count of zero still goes
      // to write_handle. On success AX holds the count actually written, on failure the error code
      // with carry set.
      int err = r.cx && !r.buffer ? 5 : dos::write_handle(m, int16_t(r.bx), r.buffer, r.cx, &done);
      if (err) {
        r.ax = uint16_t(err);
        r.flags |= 1;
      } else {
        r.ax = done;
      }
      return;
    }
    // A function not handled above fails with error 1 and carry set.
    default:
      r.ax = 1;
      r.flags |= 1;
      return;
  }
}

// Without a program's own handler every critical error fails the call.
void dos_int24(Regs& r) { r.set_al(3); }

void change_disk(Machine& m, int idx, int inserted) {
  Drive& d = m.dos->drives[idx];
  d.inserted = inserted;
  d.cwd.clear();
  for (Disk& disk : d.disks) {
    disk.rootChecked = false;
    if (disk.volume) disk.volume->forget();
  }
  dos::forget_host_state(*m.dos);
  m.trace_line("disk %c %d", char('A' + idx), inserted + 1);
}

// Limits the disk changer to A: and B:. A fixed drive, an absent one or a bad letter gives
// nullptr, which the callers treat as nothing to do.
Drive* floppy(Machine& m, char letter) {
  int idx = drive_index(letter);
  if (idx < 0 || idx > 1 || !m.dos->drives[idx].present) return nullptr;
  return &m.dos->drives[idx];
}

}  // namespace

DosState::~DosState() {
  for (OpenFile& f : handles) f = OpenFile();
  dos::forget_host_state(*this);
}

void init_dos(Machine& m) {
  m.dos = std::make_unique<DosState>();
  DosState& s = *m.dos;
  const Description& desc = m.desc;
  bool startEmpty[26] = {};
  for (const MountSpec& ms : desc.mounts) {
    int idx = drive_index(ms.letter);
    if (idx < 0) continue;
    Disk disk;
    disk.mountPath = ms.path;
    disk.label = upper(ms.label).substr(0, 11);
    disk.readOnly = ms.readOnly;
    disk.freeBytes = ms.freeBytes < 0 ? -1 : ms.freeBytes;
    disk.totalBytes = disk.freeBytes;
    disk.createOnUse = ms.createOnUse;
    struct stat st;
    disk.image = !ms.path.empty() && ::stat(ms.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    Drive& d = s.drives[idx];
    d.present = true;
    // A floppy's mounts make up its disk set; for a fixed drive the last
    // mount counts.
    if (idx >= 2) d.disks.clear();
    d.disks.push_back(disk);
  }
  for (char l : desc.emptyDrives) {
    int idx = drive_index(l);
    if (idx < 0) continue;
    s.drives[idx].present = true;
    startEmpty[idx] = true;
  }
  for (int i = 0; i < 26; ++i) s.drives[i].inserted = s.drives[i].disks.empty() || startEmpty[i] ? -1 : 0;
  // An image's label is its own: read now, for the machine menu too.
  for (Drive& d : s.drives)
    for (Disk& disk : d.disks)
      if (disk.image) dos::volume_of(s, disk)->ready();

  // A: when it exists, else the drive of the first mount.
  s.currentDrive = 0;
  if (!s.drives[0].present) {
    int first = -1;
    for (const MountSpec& ms : desc.mounts)
      if (first < 0) first = drive_index(ms.letter);
    for (char l : desc.emptyDrives)
      if (first < 0) first = drive_index(l);
    if (first >= 0) s.currentDrive = uint8_t(first);
  }
  if (desc.cd.size() >= 2 && desc.cd[1] == ':') {
    int idx = drive_index(desc.cd[0]);
    if (idx >= 0 && s.drives[idx].present) {
      s.currentDrive = uint8_t(idx);
      Drive& d = s.drives[idx];
      dos::DosPath p;
      dos::Volume* v = d.inserted >= 0 ? dos::volume_of(s, d.disks[d.inserted]) : nullptr;
      if (v && v->ready() && dos::parse_path(s, desc.cd.c_str(), false, p) == 0 &&
          v->find_directory(p, p.parts.size()) == 0) {
        std::string cwd = dos::join_parts(p.parts, p.parts.size());
        if (cwd.size() <= 63) d.cwd = cwd;
      }
    }
  }

  for (const auto& e : desc.env) s.env.emplace_back(upper(e.first), e.second);
  auto ensure = [&](const char* name, const char* value) {
    for (const auto& e : s.env)
      if (e.first == name) return;
    s.env.emplace_back(name, value);
  };
  ensure("COMSPEC", "C:\\COMMAND.COM");
  ensure("PATH", "");

  for (int h = 0; h < kFirstFileHandle; ++h) {
    s.handles[h].kind = h <= 2 ? HandleKind::Console : HandleKind::Null;
    s.handles[h].access = DOS_OPEN_READWRITE;
  }
  m.vectors[0x21] = dos_int21;
  m.vectors[0x24] = dos_int24;
  dos::init_keyboard_hooks(s);
}

void disk_swap(Machine& m, char letter) {
  Drive* d = floppy(m, letter);
  if (!d) return;
  int n = int(d->disks.size());
  // Steps round the set: with three disks, index 2 goes to 0. From an empty drive -1 + 1 gives the
  // first disk. An empty set is caught first, as the remainder by zero would be undefined.
  change_disk(m, drive_index(letter), n == 0 ? -1 : (d->inserted + 1) % n);
}

void disk_eject(Machine& m, char letter) {
  if (!floppy(m, letter)) return;
  change_disk(m, drive_index(letter), -1);
}

void disk_insert(Machine& m, char letter, int n) {
  Drive* d = floppy(m, letter);
  if (!d) return;
  // A disk the set does not have leaves the drive empty.
  change_disk(m, drive_index(letter), n >= 1 && n <= int(d->disks.size()) ? n - 1 : -1);
}

std::string host_path_of(Machine& m, const char* dosPath) { return dos::host_path(m, dosPath); }

namespace dos {

std::string host_path(Machine& m, const char* dosPath) {
  DosState& s = *m.dos;
  DosPath p;
  if (parse_path(s, dosPath, false, p) != 0) return "";
  Drive& d = s.drives[p.drive];
  if (d.inserted < 0) return "";
  Volume* v = volume_of(s, d.disks[d.inserted]);
  return v->ready() ? v->host_file(p) : "";
}

}  // namespace dos
}  // namespace pc

void dos_version(uint8_t* major, uint8_t* minor) {
  const pc::Machine& m = pc::current();
  if (major) *major = uint8_t(m.desc.dosMajor);
  if (minor) *minor = uint8_t(m.desc.dosMinor);
}

// The name is matched without regard to case, and the first of duplicate entries wins. The pointer
// belongs to the env entry and is good only until env changes.
const char* dos_getenv(const char* name) {
  if (!name) return nullptr;
  std::string key = pc::dos::upper(name);
  for (const auto& e : pc::current().dos->env)
    if (e.first == key) return e.second.c_str();
  return nullptr;
}

uint16_t dos_psp_segment() { return pc::current().dos->psp; }
