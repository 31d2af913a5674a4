// Placeholder until this part of the machine is built: every routine does nothing.
#include "sound/speaker.h"

uint8_t sound_log_open;
void psg_speaker_update() {}
void speaker_tone(uint16_t) {}
void speaker_off() {}
void sound_log_create() {}
void sound_log_close() {}
