// Placeholder until the browser and the file-name prompt are built: both report a cancel.
#include "screens/browser.h"

uint32_t browse_pos;

void build_drive_list() {}
uint8_t file_browser(const char *, const char *, const char *) {
    return 1;
}
uint8_t file_name_prompt(uint8_t, const char *) {
    return 1;
}
