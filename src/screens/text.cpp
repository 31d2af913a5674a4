// Placeholder until the text grid and font are built: the font is not loaded.
#include "screens/text.h"

void font_load() {}
