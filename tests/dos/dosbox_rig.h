// The DOSBox rig (tools/rig) with this build's RIG.COM, DOSBox and timeout.
#pragma once
#include <string>
#include <vector>

#include "tools/rig/dosbox_rig.h"

namespace dostest {

using rig::bios_keys;
using rig::Disk;
using rig::DiskSets;
using rig::Machine;
using rig::Medium;
using rig::medium_word;
using rig::read_text;
using rig::RigResult;

class DosboxRig : public rig::DosboxRig {
 public:
  DosboxRig() : rig::DosboxRig(rig::RigTools{RIG_COM, DOSBOX_PROGRAM, TIMEOUT_PROGRAM}) {}
};

#ifdef VCPION_COM
// DOSBox as it starts (XMS and EMS, real mode) and DOSBox in virtual-8086
// mode under its VCPI server with 4, 8, 16 and 64 MB.
inline const std::vector<Machine>& machines() {
  static const std::vector<Machine> all = [] {
    std::vector<Machine> m = {{"dosbox", {}, {}, {}, false}};
    for (int mb : {4, 8, 16, 64})
      m.push_back({"dosbox_vcpi_" + std::to_string(mb) + "mb",
                   {"xms=true", "ems=true", "[dosbox]", "memsize=" + std::to_string(mb)},
                   {"RIGVCPI.COM"},
                   {{VCPION_COM, "RIGVCPI.COM"}},
                   true});
    return m;
  }();
  return all;
}
#endif

}  // namespace dostest
