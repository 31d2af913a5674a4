// PCX screen dumps of the host screen (320 x 200, 256 colours).
#pragma once
#include <cstdint>

// 1 = written, 0 = declined or not created. The name is in work_path.
uint8_t pcx_save();
