// The keyboard side of the PC: the queue of set-1 bytes from the keyboard, the controller's data
// latch at port 0x60, the BIOS's own keyboard handler with its shift states and key buffer, and
// the BIOS key services. Key names for scripts live here too.
#include <cctype>
#include <deque>
#include <mutex>

#include "host/pc.h"
#include "host/pc_internal.h"

static std::mutex queue_mutex;
static std::deque<uint8_t> queue;
static uint8_t latch = 0;

// BIOS state: the ring of 16 words holds at most 15 keys, as on the PC.
constexpr int BIOS_BUFFER_WORDS = 16;
static uint16_t bios_buffer[BIOS_BUFFER_WORDS];
static int bios_head = 0, bios_tail = 0;
static bool bios_e0 = false;
static bool shift_left = false, shift_right = false, ctrl = false, alt = false, caps = false;

constexpr uint8_t SC_ESCAPE = 0x01, SC_CTRL = 0x1D, SC_LSHIFT = 0x2A, SC_RSHIFT = 0x36,
                  SC_ALT = 0x38, SC_CAPSLOCK = 0x3A;

// ASCII for make codes 0x00-0x39 of a US keyboard, plain and shifted; 0 where the key gives none.
static const char ascii_plain[0x3A] = {0,   27,  '1', '2', '3',  '4', '5', '6',  '7', '8', '9', '0',
                                       '-', '=', 8,   9,   'q',  'w', 'e', 'r',  't', 'y', 'u', 'i',
                                       'o', 'p', '[', ']', 13,   0,   'a', 's',  'd', 'f', 'g', 'h',
                                       'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z', 'x', 'c', 'v',
                                       'b', 'n', 'm', ',', '.',  '/', 0,   '*',  0,   ' '};
static const char ascii_shift[0x3A] = {0,   27,  '!', '@', '#', '$', '%', '^', '&', '*', '(', ')',
                                       '_', '+', 8,   9,   'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I',
                                       'O', 'P', '{', '}', 13,  0,   'A', 'S', 'D', 'F', 'G', 'H',
                                       'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z', 'X', 'C', 'V',
                                       'B', 'N', 'M', '<', '>', '?', 0,   '*', 0,   ' '};

void keyboard_reset() {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        queue.clear();
    }
    latch = 0;
    bios_head = bios_tail = 0;
    bios_e0 = false;
    shift_left = shift_right = ctrl = alt = caps = false;
}

void pc_keyboard_byte(uint8_t byte) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        queue.push_back(byte);
    }
    pc_irq_pending.store(true);
    pc_wake();
}

void pc_key(uint8_t scan_code, bool grey, bool released) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        if (grey) queue.push_back(0xE0);
        queue.push_back((scan_code & 0x7F) | (released ? 0x80 : 0x00));
    }
    pc_irq_pending.store(true);
    pc_wake();
}

bool keyboard_take_byte(uint8_t *byte) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    if (queue.empty()) return false;
    *byte = queue.front();
    queue.pop_front();
    return true;
}

bool keyboard_has_bytes() {
    std::lock_guard<std::mutex> lock(queue_mutex);
    return !queue.empty();
}

uint8_t keyboard_latch() {
    return latch;
}
void keyboard_set_latch(uint8_t byte) {
    latch = byte;
}
bool bios_buffer_empty() {
    return bios_head == bios_tail;
}

static void bios_store(uint8_t scan, uint8_t ascii) {
    int next = (bios_tail + 1) % BIOS_BUFFER_WORDS;
    if (next == bios_head) return; // full: the PC beeps and drops the key
    bios_buffer[bios_tail] = (uint16_t)(scan << 8 | ascii);
    bios_tail = next;
}

// The BIOS's handler on vector 9: modifier states, then one buffer word per key press.
void bios_keyboard_handler() {
    uint8_t byte = inb(PC_PORT_KBD_DATA);
    if (byte == 0xE0) {
        bios_e0 = true;
        outb(PC_PORT_PIC_COMMAND, 0x20);
        return;
    }
    bool grey = bios_e0;
    bios_e0 = false;
    uint8_t key = byte & 0x7F;
    bool released = (byte & 0x80) != 0;
    switch (key) {
    case SC_LSHIFT:
        if (!grey) shift_left = !released; // E0 2A is a grey key's fake shift
        break;
    case SC_RSHIFT:
        if (!grey) shift_right = !released;
        break;
    case SC_CTRL:
        ctrl = !released;
        break;
    case SC_ALT:
        alt = !released;
        break;
    case SC_CAPSLOCK:
        if (!released) caps = !caps;
        break;
    default:
        if (released) break;
        uint8_t ascii = 0;
        if (grey) {
            if (key == 0x1C)
                ascii = 13; // grey Enter
            else if (key == 0x35)
                ascii = '/'; // grey slash
        } else if (key < 0x3A && !alt) {
            bool shift = shift_left || shift_right;
            char c = shift ? ascii_shift[key] : ascii_plain[key];
            if (caps && std::isalpha((unsigned char)c))
                c = shift ? (char)std::tolower((unsigned char)c)
                          : (char)std::toupper((unsigned char)c);
            ascii = (uint8_t)c;
            if (ctrl && std::isalpha((unsigned char)c)) ascii = (uint8_t)(c & 0x1F);
        } else if (key == 0x4A) {
            ascii = '-'; // keypad minus and plus give characters; the rest are cursor keys
        } else if (key == 0x4E) {
            ascii = '+';
        }
        if (key == 0x4C && !grey) break; // keypad 5 without Num Lock gives nothing
        bios_store(key, ascii);
        break;
    }
    outb(PC_PORT_PIC_COMMAND, 0x20);
}

// An empty answer is where a screen's key loop spends its time: the window front end waits a
// little for input there instead of spinning a core; headless, time runs on towards the next
// scripted key.
bool bios_key_available() {
    pc_deliver_interrupts();
    if (!bios_buffer_empty()) return true;
    if (pc_core.headless) {
        headless_idle_poll();
    } else {
        pc_wait_for_event(1000000);
    }
    pc_deliver_interrupts();
    return !bios_buffer_empty();
}

uint16_t bios_read_key() {
    for (;;) {
        pc_deliver_interrupts();
        if (!bios_buffer_empty()) {
            uint16_t word = bios_buffer[bios_head];
            bios_head = (bios_head + 1) % BIOS_BUFFER_WORDS;
            pc_irq_pending.store(true); // let held-back key bytes flow again
            return word;
        }
        if (pc_quit.load()) return (uint16_t)(SC_ESCAPE << 8 | 27);
        if (pc_core.headless) {
            if (!headless_wait_for_key()) {
                pc_request_quit();
                return (uint16_t)(SC_ESCAPE << 8 | 27);
            }
        } else {
            pc_wait_for_event(10000000);
        }
    }
}

// --- Key names ---------------------------------------------------------------------------------
struct key_name {
    const char *name;
    uint8_t code;
    bool grey;
};
static const key_name key_names[] = {
    {"escape", 1, false},      {"backspace", 14, false}, {"tab", 15, false},
    {"return", 28, false},     {"capslock", 58, false},  {"leftshift", 42, false},
    {"rightshift", 54, false}, {"ctrl", 29, false},      {"alt", 56, false},
    {"space", 57, false},      {"up", 72, true},         {"down", 80, true},
    {"left", 75, true},        {"right", 77, true},      {"insert", 82, true},
    {"delete", 83, true},      {"home", 71, true},       {"end", 79, true},
    {"pageup", 73, true},      {"pagedown", 81, true},   {"f1", 59, false},
    {"f2", 60, false},         {"f3", 61, false},        {"f4", 62, false},
    {"f5", 63, false},         {"f6", 64, false},        {"f7", 65, false},
    {"f8", 66, false},         {"f9", 67, false},        {"f10", 68, false},
    {"f11", 87, false},        {"f12", 88, false},       {"enter", 28, false},
    {"esc", 1, false},         {"rightctrl", 29, true},  {"rightalt", 56, true},
    {"kpenter", 28, true},     {"kp8", 72, false},       {"kp2", 80, false},
    {"kp4", 75, false},        {"kp6", 77, false},
};
// One-character names, as the configuration file spells them.
static const char one_char_keys[] = "1234567890-=qwertyuiop[]asdfghjkl;(`#zxcvbnm,./";
static const uint8_t one_char_codes[] = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
    30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};

bool pc_key_from_name(const std::string &name, uint8_t *scan_code, bool *grey) {
    std::string lower;
    for (char c : name)
        lower += (char)std::tolower((unsigned char)c);
    if (lower.size() == 1) {
        for (size_t i = 0; one_char_keys[i]; ++i) {
            if (one_char_keys[i] == lower[0]) {
                *scan_code = one_char_codes[i];
                *grey = false;
                return true;
            }
        }
        return false;
    }
    for (const key_name &k : key_names) {
        if (lower == k.name) {
            *scan_code = k.code;
            *grey = k.grey;
            return true;
        }
    }
    return false;
}
