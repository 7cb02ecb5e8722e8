// AUTOEXEC.BAT editing, with its backup and the optional question.
#pragma once

void edit_autoexec_bat();
