// The mouse as the Light Phaser. The mouse position, sampled once per frame, becomes the
// picture pixel the gun points at, and any mouse button pulls the trigger (player 1 button 1).
//
// The phaser reports where it points as the real one does: its photodiode sees the screen's
// light as the beam draws the picture near the aim, and it then pulls port A's TH input low for
// a moment. The VDP latches its H counter on that falling edge, so a game that polls TH learns
// the line from the V counter and the column from the latched H counter. Dark pixels give the
// sensor no light: aimed at black, the shot misses.
//
// The model, scan line by scan line: the scheduler shows the sensor each picture line of its
// field as the beam starts drawing it, already drawn on the host screen, and the sensor notes
// the first column in its field whose colour is bright enough. A port read then places itself in
// the frame by the scan line and the T-states spent in it, and sees TH low from the moment the
// beam has drawn GUN_DELAY_PIXELS past that column, for GUN_PULSE_TSTATES. Its limits: the
// picture is judged as drawn for the host screen (a change of colour or scroll in the middle of
// a line is not seen until the line is drawn); one pixel bright enough is light, with no slow
// build-up of a real sensor; and the pulse has one length whatever the size of the bright area.
#include "video/lightgun.h"

#include <array>

#include "host/pc.h"
#include "video/display.h"
#include "video/ports.h"
#include "video/scheduler.h"
#include "z80/z80.h"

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
uint8_t crosshair_phase = 0;

constexpr int FIELD_HEIGHT = 2 * GUN_FIELD_LINES + 1;
constexpr int16_t NO_LIGHT = -1;
// The column where each line of the field first showed light in this frame, or NO_LIGHT; index 0
// is line gun_y - GUN_FIELD_LINES. The gun's position only changes at the frame end, which also
// forgets what was seen.
static std::array<int16_t, FIELD_HEIGHT> light_column = [] {
    std::array<int16_t, FIELD_HEIGHT> none;
    none.fill(NO_LIGHT);
    return none;
}();

// A DAC colour the photodiode answers to: components (6 bits each) adding up to at least a
// third of white, so full red, green or blue and every grey from the Master System's middle
// level up are seen, and black, the darkest levels and dark blues are not.
constexpr int BRIGHT_COMPONENT_SUM = 63;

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

void gun_frame_end() {
    light_column.fill(NO_LIGHT);
    read_mouse();
}

bool gun_field_has_line(int line) {
    return line >= 0 && line < PICTURE_LINES && line >= gun_y - GUN_FIELD_LINES &&
           line <= gun_y + GUN_FIELD_LINES;
}

static bool is_bright(uint8_t host_colour) {
    const uint8_t *c = dac_colours[host_colour];
    return c[0] + c[1] + c[2] >= BRIGHT_COMPONENT_SUM;
}

void gun_sense_line(int line) {
    if (!gun_field_has_line(line) || !scr_line[line]) return;
    const uint8_t *pixels = scr_line[line];
    int16_t seen = NO_LIGHT;
    const int last =
        gun_x + GUN_FIELD_COLUMNS < PICTURE_WIDTH ? gun_x + GUN_FIELD_COLUMNS : PICTURE_WIDTH - 1;
    for (int x = gun_x > GUN_FIELD_COLUMNS ? gun_x - GUN_FIELD_COLUMNS : 0; x <= last; ++x) {
        if (is_bright(pixels[x])) {
            seen = static_cast<int16_t>(x);
            break;
        }
    }
    light_column[line - (gun_y - GUN_FIELD_LINES)] = seen;
}

// The H counter's 9-bit count is the picture column the beam draws (0-255 across the picture,
// on to 295 in the right border); it advances three steps every two T-states and is 0 after
// 52/3 T-states of the line. The first T-state at which it has reached `count`:
static int tstate_of_h_count(int count) {
    return (2 * count + 54) / 3;
}

// Where in the frame TH fell on field line `line`: T-states from the start of picture line 0,
// or -1 when the sensor saw no light on that line.
static int fall_time(int line) {
    const int16_t column = light_column[line - (gun_y - GUN_FIELD_LINES)];
    if (column == NO_LIGHT) return -1;
    return line * cycles_per_line + tstate_of_h_count(column + GUN_DELAY_PIXELS);
}

// Now, in T-states from the start of picture line 0 (negative above the picture).
static int beam_time() {
    return beam_picture_line() * cycles_per_line + (cycles_per_line - cycles_left);
}

uint8_t gun_th() {
    const int now = beam_time();
    const int line = beam_picture_line();
    // A pulse that began late in the line before can still be running.
    for (int l = line - 1; l <= line; ++l) {
        if (!gun_field_has_line(l)) continue;
        const int fall = fall_time(l);
        if (fall >= 0 && fall <= now && now < fall + GUN_PULSE_TSTATES) return 0x00;
    }
    return 0x40;
}

bool gun_th_fall_tstate(int *tstate) {
    const int now = beam_time();
    const int beam = beam_picture_line();
    int bottom = gun_y + GUN_FIELD_LINES;
    if (bottom > beam) bottom = beam;
    if (bottom >= PICTURE_LINES) bottom = PICTURE_LINES - 1;
    for (int l = bottom; gun_field_has_line(l); --l) {
        const int fall = fall_time(l);
        if (fall >= 0 && fall <= now) {
            *tstate = fall - l * cycles_per_line;
            return true;
        }
    }
    return false;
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
