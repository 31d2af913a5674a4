// The virtual PC the program runs on: the I/O ports, BIOS-like services, interrupt vectors,
// the mouse driver and the stand-ins for DOS, with the same meanings they have on a real PC.
// Hardware interrupts are delivered on the program's own thread at safe points.
#pragma once
#include <cstdint>

// --- I/O ports -------------------------------------------------------------------------
constexpr uint16_t PC_PORT_PIC_COMMAND = 0x20; // write 0x20: end of interrupt
constexpr uint16_t PC_PORT_PIT_CHANNEL0 = 0x40;
constexpr uint16_t PC_PORT_PIT_CHANNEL2 = 0x42;
constexpr uint16_t PC_PORT_PIT_CONTROL = 0x43;
constexpr uint16_t PC_PORT_KBD_DATA = 0x60;     // last scan-code byte from the keyboard
constexpr uint16_t PC_PORT_SPEAKER_GATE = 0x61; // bit 0 gates PIT channel 2, bit 1 the speaker
constexpr uint16_t PC_PORT_GAME = 0x201;
constexpr uint16_t PC_PORT_DAC_CONTROL = 0x220;  // sound card, write bit 0: play (see below)
constexpr uint16_t PC_PORT_DAC_RATE = 0x221;     // 0x221-0x223: rate in Hz, low byte first
constexpr uint16_t PC_PORT_DAC_POSITION = 0x224; // 0x224-0x227 read: play position, low first
constexpr uint16_t PC_PORT_DAC_COUNT = 0x228;    // 0x228, 0x229: frames to queue, low first
constexpr uint16_t PC_PORT_OPL_INDEX = 0x388;    // read: OPL status
constexpr uint16_t PC_PORT_OPL_DATA = 0x389;
constexpr uint16_t PC_PORT_OPL_INDEX2 = 0x38A;
constexpr uint16_t PC_PORT_OPL_DATA2 = 0x38B;
constexpr uint16_t PC_PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PC_PORT_DAC_DATA = 0x3C9;

void outb(uint16_t port, uint8_t value);
uint8_t inb(uint16_t port);

// --- Sampled-sound card ------------------------------------------------------------------------
// A 16-bit stereo DAC beside the OPL chip, mixed with it and the speaker. Its own memory holds a
// ring of PC_DAC_MEMORY_FRAMES frames (left, right) that the program fills; writing a count to
// 0x228 (low byte) and 0x229 (high byte, which queues) plays that many frames of the ring, from
// where the last queued ones ended, one after the other at the card's rate. The card's clock
// runs in emulated time: its play position counts the frames of its rate since the PC started
// (reading 0x224 latches all four bytes). Writing 1 to the control port starts playing: the
// rate written last takes effect and the first frame queued sounds at the play position of that
// moment; 0 stops, once the frames already queued have sounded. Where no frame was queued the
// DAC outputs silence.
constexpr int PC_DAC_MEMORY_FRAMES = 8192;
constexpr uint8_t PC_DAC_PLAY = 0x01;
int16_t *dac_memory(); // PC_DAC_MEMORY_FRAMES * 2 samples

// --- BIOS video and keyboard ------------------------------------------------------------
constexpr int PC_SCREEN_WIDTH = 320;
constexpr int PC_SCREEN_HEIGHT = 200;

void bios_set_video_mode(uint8_t mode);    // 0x13, 0x0D or 0x03 (text: the picture ends)
void bios_set_overscan(uint8_t dac_index); // border colour around the picture
uint8_t *display_memory();                 // 64,000 bytes of mode 0x13, one byte per pixel

// Both are safe points. The BIOS's own keyboard handler (vector 9 until the program installs
// its own) fills a buffer of 15 keys; it takes the next byte from the keyboard only once the
// buffer is empty, so port 0x60 still holds the make code of the key just read.
// An empty answer of bios_key_available waits up to a millisecond for input in the window (a
// key loop does not spin a core); headless, such answers without scan lines in between let
// time run on towards the next scripted key.
bool bios_key_available();
// Waits for a key: scan code in the high byte, ASCII in the low (0 for extended keys: cursor,
// function and grey keys). Returns Escape (0x011B) once the program is asked to end, and
// headless when no scripted key can come any more (it then asks the program to end).
uint16_t bios_read_key();

// --- Interrupt vectors --------------------------------------------------------------------
using interrupt_handler = void (*)();
constexpr int PC_VECTOR_TIMER = 8;
constexpr int PC_VECTOR_KEYBOARD = 9;

// Vectors 8 and 9 start with the BIOS's handlers (non-null), which a program puts back by
// setting what get_vector gave it. Handlers run with interrupts disabled and must send
// end-of-interrupt (0x20 to port 0x20): until they do, the controller holds further
// interrupts. Vector 8 is driven while PIT channel 0 runs at a rate other than the BIOS's
// 18.2 Hz (divisor 0), at 1,193,182 / divisor Hz of host time; ticks that fell due between
// safe points are all delivered at the next one.
interrupt_handler get_vector(int vector);
void set_vector(int vector, interrupt_handler handler);
// cli is a safe point before it disables interrupts; sti one after it enables them.
void cli();
void sti();

// --- Mouse driver ---------------------------------------------------------------------------
uint16_t mouse_driver_reset(); // number of buttons, 0 without a mouse
void mouse_driver_hide();
// x 0-639 (two steps per pixel), y 0-199, buttons bit 0 left, bit 1 right, bit 2 middle.
void mouse_driver_position(uint16_t *x, uint16_t *y, uint16_t *buttons);

// --- Stand-ins for DOS ------------------------------------------------------------------------
// Root paths the file browser offers in place of drive letters; returns how many were written.
int dos_drive_roots(char roots[][200], int max_roots);
void dos_install_critical_error_handler();
// The full path of the running program's executable, as DOS keeps it after the environment;
// false when it is not known or does not fit.
bool dos_program_path(char *path, int size);
// Where a player's files start when the configuration names no folder, as a path whose folder
// part is that folder: the named file's own (the cartridge given on the command line), or the
// current folder, with a '/' at the end, when no file is named or its name does not fit. The
// browser page keeps every file in its one folder, the current one.
void dos_start_folder(const char *named_file, char *path, int size);
// The folder Linux keeps the program's settings in, with a '/' at the end:
// $XDG_CONFIG_HOME/corvale/, or ~/.config/corvale/ when that variable is unset, empty or not an
// absolute path. False when neither is known or the path does not fit (and in the browser page).
bool dos_settings_folder(char *path, int size);

// Directory search, one folder at a time, as DOS's find-first and find-next give it: every entry
// with its whole name ("." and ".." included) and whether it is a folder. Links count as what
// they point to; devices, pipes, sockets and dangling links as neither a folder nor a file.
constexpr int DOS_NAME_SIZE = 256; // a Linux name: at most 255 bytes and a zero
enum dos_entry_kind : uint8_t {
    DOS_ENTRY_FILE,
    DOS_ENTRY_DIRECTORY,
    DOS_ENTRY_OTHER,
};
struct dos_directory;
// nullptr when the folder cannot be opened (missing, not a folder, no permission).
dos_directory *dos_open_directory(const char *path);
// The next entry; false at the end of the folder.
bool dos_next_entry(dos_directory *directory, char name[DOS_NAME_SIZE], dos_entry_kind *kind);
void dos_close_directory(dos_directory *directory);

// --- The program's side of the clock and the picture ---------------------------------------------
// A safe point: pending hardware interrupts are delivered here. Called after every emulated
// scan line (with the line's emulated time), in every wait of the program, and by the loops
// that wait for keys. host_scanline costs one flag test when nothing is pending; host_idle
// returns at once (it never sleeps) and lets no headless time pass.
void host_scanline();
void host_idle();
// The end of an emulated frame (scripted keys and frame counts of the headless front end).
void host_frame_end();
// The display memory, the DAC and the overscan colour are complete: show them.
void host_publish_screen();
// The program has just drawn host row `row` (0-199) of the picture it is building. The VGA's
// beam follows the program's drawing: a DAC or overscan write shows from the next row the
// program draws on, as on a real VGA, where a write made while the beam is on a row shows from
// there down. Rows the program does not draw (the border above and below the picture) show the
// colours of the nearest drawn row.
void host_row_drawn(int row);
// A file the program wrote is complete (renamed into place): the browser page stores it.
void host_file_written();
// Closing the window, SIGINT or SIGTERM (or the headless frame count) asks the program to end.
bool host_quit_requested();
// Host time for waits that must not spin a core. Headless (without --realtime) the sleep
// returns at once.
uint64_t host_time_ns();
void host_sleep_until_ns(uint64_t deadline);

// --- The picture on the monitor ------------------------------------------------------------------
// The colours one host row was drawn with: the DAC (6-bit components) and the overscan register.
struct pc_row_colours {
    uint8_t dac[256][3];
    uint8_t overscan;
};

// A picture as the monitor showed it: the display memory, and each row's colours.
struct pc_picture {
    uint8_t pixels[PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT];
    // The colours of the picture's last row; those of every row when row_colours_count is 0.
    uint8_t dac[256][3]; // 6-bit components
    uint8_t overscan;
    uint8_t mode;        // the video mode when it was published
    uint64_t generation; // counts publications; 0: nothing published yet
    // Colours that changed while the picture was drawn: row y shows row_colours[row_set[y]].
    uint8_t row_colours_count; // 0: every row shows dac and overscan
    uint8_t row_set[PC_SCREEN_HEIGHT];
    pc_row_colours row_colours[PC_SCREEN_HEIGHT]; // only the first row_colours_count are valid
};

inline const uint8_t (*pc_row_dac(const pc_picture &picture, int row))[3] {
    return picture.row_colours_count ? picture.row_colours[picture.row_set[row]].dac : picture.dac;
}
inline uint8_t pc_row_overscan(const pc_picture &picture, int row) {
    return picture.row_colours_count ? picture.row_colours[picture.row_set[row]].overscan
                                     : picture.overscan;
}

// The picture last published (the one the monitor shows), copied whole into out.
void host_shown_picture(pc_picture *out);
// A 6-bit DAC component at 8 bits, as the monitor shows it: the top bits repeated (31 -> 125).
uint8_t pc_dac_8bit(uint8_t six_bit);
