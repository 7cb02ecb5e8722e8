/*
 * Offers two ways of writing over an old file: create_beside opens a temporary file next to the
 * target and put_in_place later moves it over, or create_in_place opens the target itself.
 * fits_in_place tells whether the second way has the space. The create and replace calls are
 * repeated while check_disk_error returns true, and the last DOS error decides the result. An
 * opened handle passes to the caller; put_in_place works on names and closes nothing.
 */
#include "install/copy/replace_file.h"

#include <stdio.h>
#include <string.h>

#include "install/base/lexer.h"
#include "install/base/text.h"
#include "install/copy/disk_error.h"
#include "platform/dos.h"

bool file_exists(const char* path) {
  uint16_t attributes = 0;
  return dos_get_attributes(path, &attributes) == 0 && !(attributes & DOS_ATTR_DIRECTORY);
}

bool create_beside(const char* path, char* temp, size_t capacity, int16_t* handle) {
  const char* slash = strrchr(path, '\\');
  size_t directoryLength = slash ? size_t(slash - path + 1) : 0;
  const char* ownName = path + directoryLength;
  for (int n = 0; n <= 9999; ++n) {
    char name[16];
    snprintf(name, sizeof name, "~PKG%04d.TMP", n);
    // Nothing of the user's is overwritten, the file itself included.
    if (same_word(name, ownName)) continue;
    Text<TEMPORARY_PATH_SIZE> candidate;
    if (!candidate.assign(path, directoryLength) || !candidate.append(name) || candidate.size() >= capacity)
      return false;
    uint16_t attributes = 0;
    if (dos_get_attributes(candidate.c_str(), &attributes) == 0) continue;
    int err;
    while ((err = dos_create(candidate.c_str(), 0, handle)) != 0 && check_disk_error(-1, -1)) {
    }
    if (err != 0) return false;
    memcpy(temp, candidate.c_str(), candidate.size() + 1);
    return true;
  }
  return false;
}

bool create_in_place(const char* path, int16_t* handle, bool mayExist) {
  if (mayExist) dos_set_attributes(path, 0);
  int err;
  while ((err = dos_create(path, 0, handle)) != 0 && check_disk_error(-1, -1)) {
  }
  return err == 0;
}

bool put_in_place(const char* temp, const char* path) {
  dos_set_attributes(path, 0);
  int err;
  while ((err = dos_replace(temp, path, nullptr)) != 0 && check_disk_error(err, 0)) {
  }
  if (err != 0) dos_delete(temp);
  return err == 0;
}

bool fits_in_place(const char* path, uint32_t size) {
  uint8_t drive = 0;
  // Drives count from 1 for A, and 0 means the current drive; the 0x20 folds capitals, so "C:\X"
  // gives 99 - 97 + 1 = 3.
  if (path[0] && path[1] == ':') drive = uint8_t((path[0] | 0x20) - 'a' + 1);
  uint16_t sectorsPerCluster = 0, freeClusters = 0, bytesPerSector = 0, totalClusters = 0;
  if (dos_free_space(drive, &sectorsPerCluster, &freeClusters, &bytesPerSector, &totalClusters) != 0) return true;
  uint32_t cluster = uint32_t(sectorsPerCluster) * bytesPerSector;
  if (cluster == 0) return true;
  int32_t oldSize = 0;
  int16_t handle = -1;
  if (dos_open(path, DOS_OPEN_READ, &handle) == 0) {
    if (dos_seek(handle, 0, DOS_SEEK_END, &oldSize) != 0) oldSize = 0;
    dos_close(handle);
  }
  // Rounds up without adding to bytes first, so sizes near 4 GB cannot overflow: 5000 bytes in
  // 2048-byte clusters take 2 + 1 = 3.
  auto clusters = [cluster](uint32_t bytes) { return bytes / cluster + (bytes % cluster != 0); };
  return clusters(size) <= uint32_t(freeClusters) + clusters(uint32_t(oldSize));
}
