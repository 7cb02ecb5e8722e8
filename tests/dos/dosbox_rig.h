// The DOSBox rig (tools/rig) with this build's RIG.COM, DOSBox, timeout and
// DOSBox-X runner.
#pragma once
#include <string>
#include <vector>

#include "tests/dos/machines.h"
#include "tools/rig/dosbox_rig.h"

namespace dostest {

using rig::bios_keys;
using rig::Disk;
using rig::DiskSets;
using rig::Medium;
using rig::medium_word;
using rig::read_text;
using rig::RigResult;

class DosboxRig : public rig::DosboxRig {
 public:
  DosboxRig() : rig::DosboxRig(rig::RigTools{RIG_COM, DOSBOX_PROGRAM, TIMEOUT_PROGRAM, 120, rig_dosboxx}) {}
};

}  // namespace dostest
