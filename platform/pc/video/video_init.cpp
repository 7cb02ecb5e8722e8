/*
 * Gives the machine a default video state; clearing, shutdown and program end do nothing.
 */
#include "platform/pc/video/video_state.h"
#include "platform/pc/machine.h"
namespace pc {
void init_video(Machine& m) { m.video = std::make_unique<VideoState>(); }
void shutdown_video(Machine&) {}
void program_ended(Machine&, int, bool) {}
}
namespace pc {
void video_cls(Machine&) {}
}
