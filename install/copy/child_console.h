// The confined console window for child programs (archivers): hooks on
// INT 10h and INT 21h while a child runs.
#pragma once

// Puts the saved INT 21h and INT 10h vectors back.
void console_unhook();
