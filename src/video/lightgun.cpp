// The mouse as the Light Phaser. The mouse position, sampled once per frame, becomes the
// picture pixel the gun points at; the port map reports it through the H and V counters and
// the TH line of port A, and any mouse button pulls the trigger (player 1 button 1).
#include "video/lightgun.h"

#include "host/pc.h"
#include "video/ports.h"

// Where the Master System picture sits on the 320 x 200 host screen.
constexpr int PICTURE_HOST_COLUMN = 32;
constexpr int PICTURE_HOST_ROW = 4;
constexpr uint8_t HOST_WHITE = 65;
constexpr uint8_t HOST_BLACK = 66;
constexpr uint8_t PAD_TRIGGER = 0x10; // port 0xDC bit 4

uint8_t mouse_present = 0;
uint16_t mouse_x, mouse_y, mouse_buttons;
uint16_t gun_x = 128;
uint16_t gun_y = 100;
uint8_t gun_th = 0x40;
uint8_t crosshair_phase = 0;

uint8_t mouse_reset() {
    const uint16_t buttons = mouse_driver_reset();
    return buttons > 0xFF ? 0xFF : static_cast<uint8_t>(buttons);
}

void mouse_hide() {
    mouse_driver_hide();
}

void mouse_to_gun() {
    if (mouse_y < PICTURE_HOST_ROW)
        gun_y = 0;
    else if (mouse_y >= PICTURE_HOST_ROW + 192)
        gun_y = 191;
    else
        gun_y = mouse_y - PICTURE_HOST_ROW;

    const uint16_t column = mouse_x >> 1;
    if (column < PICTURE_HOST_COLUMN)
        gun_x = 0;
    else if (column >= PICTURE_HOST_COLUMN + 256)
        gun_x = 255;
    else
        gun_x = column - PICTURE_HOST_COLUMN;

    // The pad byte is shared with the keyboard handler: change it in one step.
    cli();
    if (mouse_buttons & 0x07)
        port_dc &= static_cast<uint8_t>(~PAD_TRIGGER);
    else
        port_dc |= PAD_TRIGGER;
    sti();
}

void read_mouse() {
    if (mouse_present == 0) return;
    mouse_driver_position(&mouse_x, &mouse_y, &mouse_buttons);
    mouse_to_gun();
}

void draw_crosshair(uint16_t picture_line) {
    // The mark is placed in the Master System layout also under a Game Gear picture; it is laid
    // over the host screen only, so it is never part of the emulated picture.
    if (gun_x > 255 || gun_y > 191) return; // only a position inside the picture is marked
    uint8_t *o = display_memory() + (gun_x & 0xFE) + PICTURE_HOST_COLUMN;
    if (picture_line == gun_y) {
        uint8_t *p = o + (gun_y + PICTURE_HOST_ROW) * PC_SCREEN_WIDTH;
        p[0] = p[1] = static_cast<uint8_t>(HOST_WHITE + crosshair_phase);
    } else if (picture_line == gun_y + 1) {
        uint8_t *p = o + (gun_y + PICTURE_HOST_ROW + 1) * PC_SCREEN_WIDTH;
        p[0] = p[1] = static_cast<uint8_t>(HOST_BLACK - crosshair_phase);
    }
}
