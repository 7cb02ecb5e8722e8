#pragma once
namespace pc {
struct KeyboardState {};
}
