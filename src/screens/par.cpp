// The Pro Action Replay code table: up to eight codes, each a 16-bit address and a byte that
// the scheduler pokes into the machine at the end of every frame while the code is on.
#include "screens/par.h"

#include <cstring>

char par_text[PAR_ENTRIES][10];
uint16_t par_addr[PAR_ENTRIES];
uint8_t par_value[PAR_ENTRIES];
uint8_t par_on[PAR_ENTRIES];
uint8_t par_count;

void par_clear() {
    for (int n = 0; n < PAR_ENTRIES; ++n) {
        std::memcpy(par_text[n], "0000-0000", 10);
        par_addr[n] = 0;
        par_value[n] = 0;
        par_on[n] = 0;
    }
    par_count = 0;
}

// A code is "XXXX-XXXX" or "XXXXXXXX" in hex: the third to sixth digits are the address, the
// last two the value; the first two are not used.
uint8_t par_store(uint8_t entry, const char *text) {
    if (entry >= PAR_ENTRIES) return 0;
    size_t length = std::strlen(text);
    char code[10];
    if (length >= 5 && text[4] == '-') {
        if (length < 9) return 0;
        std::memcpy(code, text, 9);
    } else {
        if (length < 8) return 0;
        std::memcpy(code, text, 4);
        code[4] = '-';
        std::memcpy(code + 5, text + 4, 4);
    }
    code[9] = 0;

    uint8_t digit[9] = {};
    for (int i = 0; i < 9; ++i) {
        char c = code[i];
        if (i == 4 && c == '-') continue;
        if (c >= '0' && c <= '9') {
            digit[i] = static_cast<uint8_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit[i] = static_cast<uint8_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit[i] = static_cast<uint8_t>(c - 'a' + 10);
            code[i] = static_cast<char>(c - 'a' + 'A');
        } else {
            return 0;
        }
    }
    std::memcpy(par_text[entry], code, 10);
    par_addr[entry] =
        static_cast<uint16_t>(digit[2] << 12 | digit[3] << 8 | digit[5] << 4 | digit[6]);
    par_value[entry] = static_cast<uint8_t>(digit[7] << 4 | digit[8]);
    return 1;
}

// Placeholder until the code screen is built: it returns at once.
void par_screen() {}
