#pragma once
namespace pc {
struct VgaCard {};
}
