// Port stand-in for tests: see port_bus.h.
#include "support/port_bus.h"

#include "host/pc.h"
#include "host/port_watch.h"

namespace {

struct bus_state {
    bool opl_present = true;
    uint8_t index[2] = {0, 0};
    uint8_t status = 0;
    uint8_t gate = 0;
    std::vector<bus_opl_write> opl;
    std::vector<bus_access> accesses;
};
bus_state bus;

void bus_write(uint16_t port, uint8_t value) {
    bus.accesses.push_back({true, port, value});
    switch (port) {
    case PC_PORT_OPL_INDEX:
        bus.index[0] = value;
        break;
    case PC_PORT_OPL_INDEX2:
        bus.index[1] = value;
        break;
    case PC_PORT_OPL_DATA:
    case PC_PORT_OPL_DATA2: {
        const int bank = port == PC_PORT_OPL_DATA2 ? 1 : 0;
        const uint16_t reg = static_cast<uint16_t>(bank * 0x100 + bus.index[bank]);
        bus.opl.push_back({reg, value});
        // Timer control: bit 7 resets the flags; starting unmasked timer 1 sets IRQ and
        // timer 1 at once (the test's delay is longer than its 80 us anyway).
        if (reg == 0x04) {
            if (value & 0x80)
                bus.status = 0;
            else if ((value & 0x01) && !(value & 0x40))
                bus.status = 0xC0;
        }
        break;
    }
    case PC_PORT_SPEAKER_GATE:
        bus.gate = value;
        break;
    default:
        break;
    }
}

uint8_t bus_read(uint16_t port, uint8_t value) {
    if (port == PC_PORT_OPL_INDEX || port == PC_PORT_OPL_INDEX2)
        value = bus.opl_present ? bus.status : 0xFF;
    else if (port == PC_PORT_SPEAKER_GATE)
        value = bus.gate;
    bus.accesses.push_back({false, port, value});
    return value;
}

} // namespace

void bus_watch_start(bool opl_present) {
    bus = bus_state{};
    bus.opl_present = opl_present;
    pc_port_write_watch = bus_write;
    pc_port_read_watch = bus_read;
}

void bus_watch_stop() {
    pc_port_write_watch = nullptr;
    pc_port_read_watch = nullptr;
}

void bus_clear_logs() {
    bus.opl.clear();
    bus.accesses.clear();
}

const std::vector<bus_opl_write> &bus_opl_writes() {
    return bus.opl;
}
const std::vector<bus_access> &bus_accesses() {
    return bus.accesses;
}

std::vector<uint8_t> bus_port_writes(uint16_t port) {
    std::vector<uint8_t> out;
    for (const auto &a : bus.accesses)
        if (a.write && a.port == port) out.push_back(a.value);
    return out;
}

uint8_t bus_speaker_gate() {
    return bus.gate;
}

void PrintTo(const bus_opl_write &w, std::ostream *os) {
    const auto flags = os->flags();
    *os << std::hex << "0x" << w.reg << "=0x" << int(w.value);
    os->flags(flags);
}
