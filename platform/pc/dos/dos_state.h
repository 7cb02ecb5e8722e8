#pragma once
namespace pc {
struct DosState {};
}
