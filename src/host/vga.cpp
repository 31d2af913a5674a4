// The VGA as the program sees it: mode 0x13's 64,000 bytes of display memory, the 256-entry DAC
// with 6-bit components (write index 0x3C8, read index 0x3C7, data 0x3C9), the overscan colour,
// the BIOS mode set, and the picture the program publishes for the front end to show. Its beam
// follows the program's drawing, so each row of a picture keeps the colours it was drawn with.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "host/pc.h"
#include "host/pc_internal.h"

constexpr uint16_t VGA_PORT_DAC_READ_INDEX = 0x3C7;
constexpr int VGA_SCREEN_BYTES = PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT;

static uint8_t screen[VGA_SCREEN_BYTES];
static uint8_t dac[256][3];
static uint8_t write_index = 0, write_component = 0;
static uint8_t read_index = 0, read_component = 0;
static uint8_t overscan = 0;
static uint8_t mode = 0x03;
static bool graphics_mode_set = false;

static std::mutex published_mutex;
static pc_picture published;

// --- The beam ----------------------------------------------------------------------------------
// A real VGA shows a DAC write from the row its beam is on. Here the beam is where the program
// draws: each row drawn notes how many colour changes had been made when it was drawn, and
// the changes made since the picture's first drawn row are kept in order, so that publishing
// can give every row its own colours. A picture whose colours never changed while it was drawn
// logs nothing and costs nothing more than a single DAC.
struct colour_change {
    uint8_t entry;
    uint8_t component; // 0-2: red, green, blue of entry; CHANGE_OVERSCAN: the overscan register
    uint8_t value;
};
constexpr uint8_t CHANGE_OVERSCAN = 3;
constexpr int CHANGE_LOG_SIZE = 1 << 15; // more than a Z80 can write in a frame

static colour_change changes[CHANGE_LOG_SIZE];
static int change_count = 0;
static pc_row_colours before_changes; // the colours the first logged change found
// Per row: 1 + the number of changes made when the row was last drawn in this picture; 0 for a
// row not drawn since the last publication.
static int row_mark[PC_SCREEN_HEIGHT];
static bool rows_drawn = false;

static void forget_rows() {
    change_count = 0;
    if (rows_drawn) std::memset(row_mark, 0, sizeof row_mark);
    rows_drawn = false;
}

// Before any row of the picture is drawn, a change needs no record: every row will show it.
static void log_change(uint8_t entry, uint8_t component, uint8_t value) {
    if (!rows_drawn) return;
    if (change_count == CHANGE_LOG_SIZE) {
        // A program that never stops changing colours: the rows drawn so far take the colours
        // as they are now, and the log starts again.
        for (int &mark : row_mark)
            if (mark) mark = 1;
        change_count = 0;
    }
    if (change_count == 0) {
        std::memcpy(before_changes.dac, dac, sizeof dac);
        before_changes.overscan = overscan;
    }
    changes[change_count++] = {entry, component, value};
}

static void apply_change(pc_row_colours *colours, const colour_change &c) {
    if (c.component == CHANGE_OVERSCAN)
        colours->overscan = c.value;
    else
        colours->dac[c.entry][c.component] = c.value;
}

void host_row_drawn(int row) {
    if (row < 0 || row >= PC_SCREEN_HEIGHT) return;
    row_mark[row] = change_count + 1;
    rows_drawn = true;
}

// Each row's colours for the picture being published. Rows the program did not draw take the
// colours of the nearest drawn row above them (the first drawn row's for those above it): the
// border above the picture is drawn just before its first line, that below just after its last.
// Changes made after the last drawn row belong to the next picture.
static void resolve_row_colours(pc_picture *out) {
    out->row_colours_count = 0;
    int first = 0;
    while (first < PC_SCREEN_HEIGHT && row_mark[first] == 0)
        ++first;
    if (change_count == 0 || first == PC_SCREEN_HEIGHT) {
        std::memcpy(out->dac, dac, sizeof dac);
        out->overscan = overscan;
        return;
    }
    int mark[PC_SCREEN_HEIGHT];
    for (int row = 0; row < PC_SCREEN_HEIGHT; ++row)
        mark[row] = row <= first ? row_mark[first] : row_mark[row] ? row_mark[row] : mark[row - 1];

    int distinct[PC_SCREEN_HEIGHT];
    std::copy(mark, mark + PC_SCREEN_HEIGHT, distinct);
    std::sort(distinct, distinct + PC_SCREEN_HEIGHT);
    int distinct_count =
        static_cast<int>(std::unique(distinct, distinct + PC_SCREEN_HEIGHT) - distinct);

    // One walk through the log, keeping the colours at each mark; a mark whose colours equal the
    // last kept ones (a colour changed and put back) shares them.
    pc_row_colours colours = before_changes;
    uint8_t set_of_mark[PC_SCREEN_HEIGHT];
    int applied = 0, count = 0;
    for (int k = 0; k < distinct_count; ++k) {
        for (; applied < distinct[k] - 1; ++applied)
            apply_change(&colours, changes[applied]);
        if (count == 0 || std::memcmp(&out->row_colours[count - 1], &colours, sizeof colours) != 0)
            out->row_colours[count++] = colours;
        set_of_mark[k] = static_cast<uint8_t>(count - 1);
    }
    for (int row = 0; row < PC_SCREEN_HEIGHT; ++row)
        out->row_set[row] =
            set_of_mark[std::lower_bound(distinct, distinct + distinct_count, mark[row]) -
                        distinct];

    const pc_row_colours &last = out->row_colours[out->row_set[PC_SCREEN_HEIGHT - 1]];
    std::memcpy(out->dac, last.dac, sizeof dac);
    out->overscan = last.overscan;
    if (count > 1) out->row_colours_count = static_cast<uint8_t>(count);
}

// Only the rows' colours in use are copied: a picture of one DAC copies what it did before rows
// had colours of their own.
static void copy_picture(pc_picture *out, const pc_picture &in) {
    std::memcpy(out, &in,
                offsetof(pc_picture, row_colours) + in.row_colours_count * sizeof(pc_row_colours));
}

void vga_reset() {
    std::memset(screen, 0, sizeof screen);
    std::memset(dac, 0, sizeof dac);
    write_index = write_component = read_index = read_component = 0;
    overscan = 0;
    mode = 0x03;
    graphics_mode_set = false;
    rows_drawn = true; // clears every row's mark
    forget_rows();
    std::lock_guard<std::mutex> lock(published_mutex);
    std::memset(&published, 0, sizeof published);
    published.mode = 0x03;
}

void vga_port_write(uint16_t port, uint8_t value) {
    switch (port) {
    case PC_PORT_DAC_WRITE_INDEX:
        write_index = value;
        write_component = 0;
        break;
    case VGA_PORT_DAC_READ_INDEX:
        read_index = value;
        read_component = 0;
        break;
    case PC_PORT_DAC_DATA:
        value &= 0x3F;
        if (dac[write_index][write_component] != value) {
            log_change(write_index, write_component, value);
            dac[write_index][write_component] = value;
        }
        if (++write_component == 3) {
            write_component = 0;
            ++write_index; // wraps at 256 like the DAC
        }
        break;
    }
}

uint8_t vga_port_read(uint16_t port) {
    if (port != PC_PORT_DAC_DATA) return 0xFF;
    uint8_t v = dac[read_index][read_component];
    if (++read_component == 3) {
        read_component = 0;
        ++read_index;
    }
    return v;
}

void bios_set_video_mode(uint8_t new_mode) {
    mode = new_mode;
    if (new_mode == 0x13 || new_mode == 0x0D) {
        graphics_mode_set = true;
        std::memset(screen, 0, sizeof screen); // the BIOS clears display memory
    }
    if (new_mode == 0x03) host_publish_screen(); // text mode ends the picture
}

void bios_set_overscan(uint8_t dac_index) {
    if (overscan == dac_index) return;
    log_change(0, CHANGE_OVERSCAN, dac_index);
    overscan = dac_index;
}
uint8_t *display_memory() {
    return screen;
}
bool vga_graphics_mode_was_set() {
    return graphics_mode_set;
}

void host_publish_screen() {
    {
        std::lock_guard<std::mutex> lock(published_mutex);
        // Text mode keeps the last picture for a final screen dump; the window shows black.
        if (mode == 0x13 || mode == 0x0D) {
            std::memcpy(published.pixels, screen, sizeof screen);
            resolve_row_colours(&published);
        }
        published.mode = mode;
        ++published.generation;
    }
    forget_rows();
    if (pc_core.on_publish) pc_core.on_publish();
}

uint64_t pc_published_generation() {
    std::lock_guard<std::mutex> lock(published_mutex);
    return published.generation;
}

void pc_read_published(pc_picture *out) {
    std::lock_guard<std::mutex> lock(published_mutex);
    copy_picture(out, published);
}

void host_shown_picture(pc_picture *out) {
    pc_read_published(out);
}

void pc_read_current(pc_picture *out) {
    std::memcpy(out->pixels, screen, sizeof screen);
    std::memcpy(out->dac, dac, sizeof dac);
    out->overscan = overscan;
    out->mode = mode;
    out->row_colours_count = 0;
    std::lock_guard<std::mutex> lock(published_mutex);
    out->generation = published.generation;
}

uint8_t pc_dac_8bit(uint8_t six_bit) {
    six_bit &= 0x3F;
    return (uint8_t)(six_bit << 2 | six_bit >> 4);
}

void pc_picture_rgb(const pc_picture &picture, uint8_t *rgb) {
    for (int row = 0; row < PC_SCREEN_HEIGHT; ++row) {
        const uint8_t(*row_dac)[3] = pc_row_dac(picture, row);
        for (int i = row * PC_SCREEN_WIDTH; i < (row + 1) * PC_SCREEN_WIDTH; ++i) {
            const uint8_t *c = row_dac[picture.pixels[i]];
            rgb[3 * i] = pc_dac_8bit(c[0]);
            rgb[3 * i + 1] = pc_dac_8bit(c[1]);
            rgb[3 * i + 2] = pc_dac_8bit(c[2]);
        }
    }
}
