// CONFIG.SYS editing, with its backup and the optional question.
#pragma once

void edit_config_sys();
