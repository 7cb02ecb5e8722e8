/*
 * Creates a default KeyboardState, with no key source and no pending key.
 */
#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/machine.h"
namespace pc {
void init_keyboard(Machine& m) { m.keyboard = std::make_unique<KeyboardState>(); }
void shutdown_keyboard(Machine&) {}
}
