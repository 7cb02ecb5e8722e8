// The held transfers of a plain copy on the emulated PC: the DOS side's
// buffer is one of ours, as large as a copy step.
#include "platform/dos.h"

namespace {

uint8_t held[32768];

}  // namespace

uint16_t dos_held_room() { return uint16_t(sizeof held - 1024); }

int dos_read_held(int16_t handle, uint16_t count, uint16_t* done) {
  return dos_read(handle, held, count < dos_held_room() ? count : dos_held_room(), done);
}

int dos_write_held(int16_t handle, uint16_t count, uint16_t* done) {
  return dos_write(handle, held, count < dos_held_room() ? count : dos_held_room(), done);
}
