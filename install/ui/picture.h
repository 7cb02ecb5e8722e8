// The INTROSCREEN picture shown before the first page.
#pragma once

// Shows the picture and waits; returns with the start-up video mode.
void show_intro_picture();
