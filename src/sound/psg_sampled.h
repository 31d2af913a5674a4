// The sampled output: the PSG synthesised as the chip makes it and played on the PC's sound card
// ("sbclone = yes", "Sampled." on the sound options screen), beside the OPL chip, which keeps
// playing the YM2413.
#pragma once
#include <cstdint>

extern uint8_t psg_sampled_on; // the synthesis runs and feeds the card

// Starts the card at emu_settings.samplerate and the synthesis from the present emulated time
// (the run loop's sound_resume); stop renders what is due and stops the card (sound_silence).
void psg_sampled_start();
void psg_sampled_stop();
// Every byte the Z80 writes to the PSG port, and the Game Gear stereo register, while on.
void psg_sampled_port_byte(uint8_t value);
void psg_sampled_stereo(uint8_t value);
// The end of an emulated frame: what is due goes to the card, so it never runs dry.
void psg_sampled_frame_end();
// The chip takes its registers from psg_regs (machine reset, a loaded snapshot); the next start
// does it too when the synthesis did not follow the game's writes in between.
void psg_sampled_load_registers();
// The console switched on (program start, a cartridge loaded): the chip starts from its
// power-on state and takes psg_regs.
void psg_sampled_power_on();
