// The PC speaker as the sound output without an OPL chip, and the trace log "log.log".
#pragma once
#include <cstdint>

extern uint8_t sound_log_open;

void psg_speaker_update();
void speaker_tone(uint16_t divisor);
void speaker_off();
void sound_log_create();
void sound_log_close();
