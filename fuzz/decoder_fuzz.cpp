// The terminal's byte decoder under arbitrary input. Two properties:
// - any bytes, in any pieces: every step takes bytes it has or waits for
//   more, key texts keep their form, and the driver its ranges;
// - bytes made of known pieces (characters, keys of the table, mouse
//   reports in both forms with coordinate bytes up to 255, undecodable
//   bytes, unknown sequences, control strings of every kind and end,
//   sequences too long to be keys), arriving in any pieces: each piece comes
//   out as its own key, character or report, or as nothing where it means
//   nothing, and no piece takes a byte of another; so no byte inside a
//   control string or an over-long sequence comes out as a key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/mouse_driver.h"
#include "console/terminal/input.h"
#include "console/utf8.h"

namespace {

// Names the line of the property that failed.
void require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "decoder_fuzz.cpp:%d: property failed\n", line);
    std::abort();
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
    case TermEvent::cursesMouse:
    case TermEvent::resize: require(false); break;  // only ncurses' own codes give these
    default: break;
    }
}

// A small generator driven by the input, for where the pieces break.
struct Cuts {
    uint32_t state;
    size_t next(size_t most) {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 16) % most;
    }
};

// Decodes bytes that arrive in pieces, as the back end does: each piece is
// decoded until what is left waits for more; after the last, the wait runs out.
std::vector<TermEvent> decodeInPieces(const std::string& bytes, bool utf8, Cuts cuts, HostMouse& host) {
    std::vector<TermEvent> events;
    std::string pending;
    DecoderState state;
    size_t fed = 0;
    for (;;) {
        bool expired = fed == bytes.size();
        bool inside = state.mode != DecoderState::ground;
        DecodeStep step = decodeBytes(state, pending, expired, utf8);
        require(step.used <= pending.size());
        if (step.used == 0) {
            // Once no more comes, nothing waits.
            require(!expired || (pending.empty() && state.mode == DecoderState::ground));
            if (expired) break;
            size_t piece = std::min(cuts.next(16), bytes.size() - fed);
            pending.append(bytes, fed, piece);
            fed += piece;
            continue;
        }
        // Only sequences are longer than a character.
        require(step.used <= 4 || pending[0] == '\x1b' || inside);
        pending.erase(0, step.used);
        check(step.event, host);
        if (step.event.kind != TermEvent::nothing) events.push_back(step.event);
    }
    return events;
}

// One piece: its bytes, and what it must come out as.
struct Piece {
    std::string bytes;
    TermEvent expected;  // kind nothing: no event at all
    bool mouse = false;  // a report: the cell must be the one sent
};

// Whether a report in xterm's button code means anything here: the extra
// buttons and the wheel sideways or released do not.
bool reportMeans(int code, bool release) { return !(code & 128) && !((code & 64) && ((code & 3) > 1 || release)); }

// A control string's introducer and payload, none of whose bytes ends it:
// each byte that would is a Q instead, which would quit were it typed.
std::string controlString(const uint8_t*& data, const uint8_t* end) {
    auto take = [&]() -> uint8_t { return data < end ? *data++ : 0; };
    static const char introducers[] = "]P_^X";
    char introducer = introducers[take() % 5];
    std::string bytes = std::string("\x1b") + introducer;
    for (int n = take() % 48; n > 0; --n) {
        char byte = static_cast<char>(take());
        if (byte == 0x1b || byte == 0x18 || byte == 0x1a || (byte == 0x07 && introducer == ']')) byte = 'Q';
        bytes += byte;
    }
    return bytes;
}

TermEvent keyOf(const std::string& text) {
    TermEvent event;
    if (!text.empty()) {
        event.kind = TermEvent::keyText;
        event.key = text;
    }
    return event;
}

Piece makePiece(const uint8_t*& data, const uint8_t* end, bool utf8) {
    static const std::vector<std::pair<std::string, KeyRef>> table = fallbackKeySequences();
    auto take = [&]() -> uint8_t { return data < end ? *data++ : 0; };
    Piece piece;
    switch (take() % 13) {
    case 0: {  // a printable ASCII character
        char ch = static_cast<char>(0x20 + take() % 0x5F);
        piece.bytes = std::string(1, ch);
        piece.expected = keyOf(piece.bytes);
        break;
    }
    case 1: {  // a control key (not Esc)
        char ch = static_cast<char>(1 + take() % 0x1F);
        if (ch == 0x1b) ch = 0x7F;
        piece.bytes = std::string(1, ch);
        piece.expected = keyOf(ch == '\n' ? "\r" : ch == 0x7F ? "\b" : piece.bytes);
        break;
    }
    case 2: {  // a character from 0x80 up
        char32_t ch = 0x80 + (take() | take() << 8 | (take() & 0x0F) << 16) % 0x10FF80;
        if (ch >= 0xD800 && ch <= 0xDFFF) ch = 0xE9;
        if (utf8) {
            appendUtf8(piece.bytes, ch);
            piece.expected = keyOf(typedKeyText(ch));
        } else {
            piece.bytes = std::string(1, static_cast<char>(0x80 | (ch & 0x7F)));
            piece.expected = keyOf(piece.bytes);  // the code page's byte as it is
        }
        break;
    }
    case 3: {  // a key of the table
        const auto& [sequence, key] = table[take() % table.size()];
        piece.bytes = sequence;
        if (key.base == BaseKey::focusIn || key.base == BaseKey::focusOut)
            piece.expected.kind = key.base == BaseKey::focusIn ? TermEvent::focusIn : TermEvent::focusOut;
        else
            piece.expected = keyOf(keyRefText(key));
        break;
    }
    case 4: {  // an SGR report
        int code = take(), col = take() + 1, row = take() + 1;
        bool release = take() & 1;
        piece.bytes = "\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" + std::to_string(row) +
                      (release ? "m" : "M");
        piece.expected.mouse.col = col;
        piece.expected.mouse.row = row;
        piece.mouse = reportMeans(code, release);
        break;
    }
    case 5: {  // a legacy report: every coordinate byte from 32 to 255
        uint8_t code = 32 + take() % 224, col = 33 + take() % 223, row = 33 + take() % 223;
        piece.bytes = std::string("\x1b[M") + char(code) + char(col) + char(row);
        piece.expected.mouse.col = col - 32;
        piece.expected.mouse.row = row - 32;
        piece.mouse = reportMeans(code - 32, false);
        break;
    }
    case 6: {  // a byte that begins no character, dropped alone
        static const uint8_t bad[] = {0x80, 0x9B, 0xBF, 0xC0, 0xC1, 0xF5, 0xFE, 0xFF};
        // Without UTF-8 every byte is a character: a plain one stands in
        // (not another piece in its place, whose choice could recurse as
        // deep as the input is long).
        if (!utf8) {
            piece.bytes = "a";
            piece.expected = keyOf(piece.bytes);
            break;
        }
        piece.bytes = std::string(1, static_cast<char>(bad[take() % sizeof bad]));
        break;
    }
    case 7: {  // an unknown sequence, swallowed whole
        piece.bytes = "\x1b[" + std::to_string(take()) + ";" + std::to_string(take()) + "X";
        break;
    }
    case 8: {  // Alt and a letter or digit
        static const char keys[] = "abcxyzQW019";
        char ch = keys[take() % (sizeof keys - 1)];
        piece.bytes = std::string("\x1b") + ch;
        piece.expected = keyOf(altKeyText(ch));
        break;
    }
    case 10: {  // a control string, with each of its ends
        piece.bytes = controlString(data, end);
        bool osc = piece.bytes[1] == ']';
        switch (take() % 4) {
        case 0: piece.bytes += "\x1b\\"; break;
        case 1: piece.bytes += osc ? "\x07" : "\x1b\\"; break;
        case 2: piece.bytes += take() & 1 ? "\x18" : "\x1a"; break;
        default: {  // none: the next sequence's Esc ends it, and counts
            const auto& [sequence, key] = table[take() % table.size()];
            piece.bytes += sequence;
            if (key.base == BaseKey::focusIn || key.base == BaseKey::focusOut)
                piece.expected.kind = key.base == BaseKey::focusIn ? TermEvent::focusIn : TermEvent::focusOut;
            else
                piece.expected = keyOf(keyRefText(key));
        }
        }
        break;
    }
    case 11: {  // a sequence longer than any key: parameter bytes, then a final byte
        piece.bytes = "\x1b[";
        for (int n = 61 + take() % 200; n > 0; --n) piece.bytes += static_cast<char>(0x20 + take() % 0x20);
        piece.bytes += static_cast<char>(0x40 + take() % 0x3F);
        break;
    }
    case 12: {  // an SGR report with a field too long to be one
        std::string digits(61 + take() % 40, static_cast<char>('0' + take() % 10));
        piece.bytes = "\x1b[<" + (take() & 1 ? digits + ";5;5" : "0;" + digits + ";5") + (take() & 1 ? "M" : "m");
        break;
    }
    default: {  // the focus reports
        bool in = take() & 1;
        piece.bytes = in ? "\x1b[I" : "\x1b[O";
        piece.expected.kind = in ? TermEvent::focusIn : TermEvent::focusOut;
        break;
    }
    }
    return piece;
}

bool sameEvent(const TermEvent& got, const Piece& piece) {
    if (piece.mouse)
        return got.kind == TermEvent::mouseReport && got.mouse.col == piece.expected.mouse.col &&
               got.mouse.row == piece.expected.mouse.row;
    return got.kind == piece.expected.kind && got.key == piece.expected.key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        // No key of the table begins another: a piece cannot run into the next.
        auto table = fallbackKeySequences();
        for (const auto& [a, keyA] : table)
            for (const auto& [b, keyB] : table) require(a == b || b.compare(0, a.size(), a) != 0);
        setKeySequences(table);
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    bool utf8 = !(data[0] & 1);
    Cuts cuts{data[1] * 2654435761u};
    mouseReset();

    // Any bytes at all.
    HostMouse host;
    std::string raw(reinterpret_cast<const char*>(data) + 2, size - 2);
    decodeInPieces(raw, utf8, cuts, host);

    // Known pieces, one after another; a lone Esc only at the end, where
    // nothing follows to make it something else.
    std::vector<Piece> pieces;
    std::string bytes;
    const uint8_t* at = data + 2;
    const uint8_t* end = data + size;
    while (at < end && pieces.size() < 256) {
        pieces.push_back(makePiece(at, end, utf8));
        bytes += pieces.back().bytes;
    }
    // A lone Esc, or a control string that never ends, only at the end,
    // where nothing follows to make it something else (its introducer alone
    // would be an Alt key).
    bool loneEsc = data[0] & 2;
    if (loneEsc) bytes += '\x1b';
    if (!loneEsc && (data[0] & 4)) {
        const uint8_t* tail = data + 2;
        bytes += controlString(tail, end) + "Q";
    }
    HostMouse pieceHost;
    std::vector<TermEvent> events = decodeInPieces(bytes, utf8, cuts, pieceHost);
    size_t e = 0;
    for (const Piece& piece : pieces) {
        if (!piece.mouse && piece.expected.kind == TermEvent::nothing) continue;
        require(e < events.size() && sameEvent(events[e], piece));
        ++e;
    }
    if (loneEsc) require(e < events.size() && events[e++].key == "\x1b");
    require(e == events.size());
    return 0;
}
