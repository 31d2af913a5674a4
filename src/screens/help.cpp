// Placeholder until the help screen and quit prompt are built: both return to the game.
#include "screens/help.h"

#include "core/settings.h"

void help_screen() {
    run_state = RUN_EMULATE;
}
uint8_t quit_prompt() {
    return 0;
}
