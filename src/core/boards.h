// Cartridge boards beside the Sega mapper: the Codemasters board (bank registers at 0x0000,
// 0x4000 and 0x8000, on-board RAM at 0xA000), the Korean board (one register at 0xA000), ROM
// without a mapper (SG-1000 cartridges among them), and the choice of board for an image.
#pragma once
#include <cstdint>

#include "core/machine.h" // the board numbers

constexpr uint8_t BOARD_AUTO = 0xFF;    // the "mapper" setting: chosen from the image
constexpr uint8_t BOARD_UNKNOWN = 0xFE; // a name that is no board

// Codemasters: bit 7 of the byte written at 0x4000 puts the on-board RAM at 0xA000-0xBFFF. It
// is kept in bit 7 of mapper_control.
constexpr uint8_t CODEMASTERS_RAM_ENABLE = 0x80;
constexpr uint16_t CODEMASTERS_SLOT0 = 0x0000;
constexpr uint16_t CODEMASTERS_SLOT1 = 0x4000;
constexpr uint16_t CODEMASTERS_SLOT2 = 0x8000;
constexpr uint16_t KOREAN_SLOT2 = 0xA000;

// The board the front end's option asks for, ahead of corvale.ini (BOARD_AUTO: none asked).
extern uint8_t mapper_override;

// "sega", "codemasters", "korean", "none" (any case) give the board, "auto" BOARD_AUTO, any
// other text BOARD_UNKNOWN.
uint8_t board_from_name(const char *name);
// The board's name as the start-up line shows it.
const char *board_name(uint8_t kind);

// Chooses the board for the image just read into rom_pages, named work_path:
// the setting wins, then an SG-1000 / SC-3000 name (no mapper), the Codemasters header, a size
// of 48 KB or less and the "TMR SEGA" header (Sega). An image larger than 48 KB that shows none
// of these starts as a Sega board on probation: the first bank write the program makes settles
// which board it is.
void choose_board(uint8_t setting);
// Prints the board chosen and why, as a start-up line ("Cartridge board : Sega (...)").
void print_board();
// Whether the name is that of an SG-1000 or SC-3000 image (".sg", ".sc").
bool sg_image_name(const char *name);

// The board's part of mapper_write and set_initial_map for every board but a settled Sega one.
void other_board_write(uint16_t address, uint8_t value);
void other_board_initial_map();

// The registers as a snapshot keeps them: the board number and three register bytes, in the
// places the Sega board's control byte, frame 1 and frame 2 have.
struct board_registers {
    uint8_t kind;
    uint8_t reg0, reg1, reg2;
};
board_registers save_board_registers();
// Puts the board and its registers back; a kind the program does not know is a Sega board.
void restore_board_registers(const board_registers &saved);
