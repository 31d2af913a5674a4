// The PC speaker as the sound output without an OPL chip, and the trace log "log.log".
#pragma once
#include <cstdint>
#include <cstdio>

constexpr uint32_t PIT_CLOCK_HZ = 1193180;
constexpr uint8_t PIT_CH2_SQUARE_WAVE = 0xB6; // channel 2, low then high byte, mode 3
constexpr uint8_t SPEAKER_GATE_BITS = 0x03;   // port 0x61: timer 2 gate and speaker data

extern uint8_t sound_log_open; // 1 while "log.log" is open
extern FILE *sound_log_file;   // the open log, null when closed

void psg_speaker_update();
// f in Hz; 18 Hz or less changes nothing.
void speaker_tone(uint32_t f);
void speaker_off();

void sound_log_create();
void sound_log_close();

// The log's records, written by the scan-line scheduler; each does nothing while the log is
// closed.
void sound_log_frame_mark();                            // one byte 0xFF per emulated frame
void sound_log_line_interrupt(int vline, uint8_t iff1); // "vline=%d,iff1=%d\n", vline - 64
void sound_log_interrupt(uint8_t peek_d000);            // "peek 53248=%d\n"
