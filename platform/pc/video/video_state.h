#pragma once
namespace pc {
struct VideoState {};
}
