// The terminal's key and mouse decoding under arbitrary input: bytes as they
// come from a terminal, with escapes for what ncurses hands over besides
// characters. Key texts must keep their form and the driver its ranges.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "console/mouse_driver.h"
#include "console/terminal/input.h"

namespace {

// 0xFF lo hi: a key code; 0xFE: the wait ran out; 0xFD b0 b1 b2: a wide
// character; 0xFC b0 b1 b2 b3 col row: an ncurses mouse event. Anything
// else is a character.
constexpr uint8_t keyCodeMark = 0xFF, timeoutMark = 0xFE, wideMark = 0xFD, cursesMouseMark = 0xFC;

void require(bool condition) {
    if (!condition) std::abort();
}

void check(const TermEvent& event, HostMouse& host) {
    switch (event.kind) {
    case TermEvent::keyText:
        // One byte, or byte 0 and a scan code.
        require(event.key.size() == 1 || (event.key.size() == 2 && event.key[0] == '\0' && event.key[1] != '\0'));
        break;
    case TermEvent::mouseReport: {
        int before = host.buttons;
        MouseChange change = applyMouseReport(host, event.mouse);
        require(host.buttons >= 0 && host.buttons <= 7);
        if (change == MouseChange::none) break;
        mouseHostReport(host.buttons, event.mouse.pressed & ~before, (std::clamp(host.col, 1, 80) - 1) * 8,
                        (std::clamp(host.row, 1, 25) - 1) * 14);
        int16_t ax = 3, bx = 0, cx = 0, dx = 0;
        mouseCall(ax, bx, cx, dx);
        require(bx >= 0 && bx <= 7 && cx >= 0 && cx <= 639 && dx >= 0 && dx <= 349);
        require(cx % cellWidth == 0 && dx % cellHeight == 0);
        break;
    }
    default: break;
    }
}

void bindTheTerminalsKeys() {
    int code = 0x7000;
    for (const auto& [name, key] : extendedKeyNames()) bindKeyCode(code++, key);
    for (const auto& [sequence, key] : fallbackKeySequences()) bindKeyCode(code++, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool bound = (bindTheTerminalsKeys(), true);
    (void)bound;
    InputParser parser;
    HostMouse host;
    mouseReset();
    for (size_t i = 0; i < size;) {
        uint8_t byte = data[i++];
        TermEvent event;
        if (byte == keyCodeMark && i + 2 <= size) {
            event = parseInput(parser, TermInput{TermInput::keyCode, data[i] | data[i + 1] << 8});
            i += 2;
        } else if (byte == timeoutMark) {
            event = parserTimeout(parser);
        } else if (byte == wideMark && i + 3 <= size) {
            int ch = data[i] | data[i + 1] << 8 | (data[i + 2] & 0x1F) << 16;
            event = parseInput(parser, TermInput{TermInput::character, ch});
            i += 3;
        } else if (byte == cursesMouseMark && i + 6 <= size) {
            unsigned long bstate = static_cast<unsigned long>(data[i]) | data[i + 1] << 8 | data[i + 2] << 16 |
                                   static_cast<unsigned long>(data[i + 3]) << 24;
            if (mouseFromCurses(bstate, data[i + 4], data[i + 5], event.mouse)) event.kind = TermEvent::mouseReport;
            i += 6;
        } else {
            event = parseInput(parser, TermInput{TermInput::character, byte});
        }
        check(event, host);
        int wait = parserWaitMs(parser);
        require(wait == -1 || wait == 0 || wait == 50);
        require(parser.params.size() <= 65);
        require(parser.state != InputParser::x10 || (parser.x10Count >= 0 && parser.x10Count < 3));
    }
    check(parserTimeout(parser), host);
    require(parser.state == InputParser::ground);
    return 0;
}
