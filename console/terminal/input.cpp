// Key and mouse decoding, by tables: PC scan codes for the keys ncurses names,
// the Alt letters, and the escape sequences ncurses does not know.
#include "console/terminal/input.h"

#include <curses.h>

#include <algorithm>
#include <unordered_map>

#include "console/console.h"

namespace {

std::unordered_map<int, KeyRef>& boundCodes() {
    static std::unordered_map<int, KeyRef> codes;
    return codes;
}

KeyRef ref(BaseKey base, Modifier mod = Modifier::plain) { return KeyRef{base, mod, 0}; }

KeyRef fKey(int n, Modifier mod) { return ref(static_cast<BaseKey>(static_cast<int>(BaseKey::f1) + n - 1), mod); }

KeyRef standardKeyRef(int code) {
    using B = BaseKey;
    using M = Modifier;
    if (code >= KEY_F(1) && code <= KEY_F(63)) {
        int n = code - KEY_F0 - 1;  // 0..62: twelve keys a modifier
        static const M order[] = {M::plain, M::shift, M::ctrl, M::ctrl, M::alt, M::alt};
        return fKey(n % 12 + 1, order[n / 12]);
    }
    switch (code) {
    case KEY_UP: return ref(B::up);
    case KEY_DOWN: return ref(B::down);
    case KEY_LEFT: return ref(B::left);
    case KEY_RIGHT: return ref(B::right);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND: return ref(B::home);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT: return ref(B::end);
    case KEY_PPAGE:
    case KEY_A3: return ref(B::pageUp);
    case KEY_NPAGE:
    case KEY_C3: return ref(B::pageDown);
    case KEY_IC: return ref(B::insert);
    case KEY_DC: return ref(B::del);
    case KEY_B2:
    case KEY_BEG: return ref(B::centre);
    case KEY_BTAB: return ref(B::tab, M::shift);
    case KEY_ENTER: return ref(B::enter);
    case KEY_BACKSPACE: return ref(B::backspace);
    case KEY_SR: return ref(B::up, M::shift);
    case KEY_SF: return ref(B::down, M::shift);
    case KEY_SLEFT: return ref(B::left, M::shift);
    case KEY_SRIGHT: return ref(B::right, M::shift);
    case KEY_SHOME: return ref(B::home, M::shift);
    case KEY_SEND: return ref(B::end, M::shift);
    case KEY_SPREVIOUS: return ref(B::pageUp, M::shift);
    case KEY_SNEXT: return ref(B::pageDown, M::shift);
    case KEY_SIC: return ref(B::insert, M::shift);
    case KEY_SDC: return ref(B::del, M::shift);
    default: return KeyRef{};
    }
}

TermEvent keyEvent(const std::string& text) {
    TermEvent event;
    if (!text.empty()) {
        event.kind = TermEvent::keyText;
        event.key = text;
    }
    return event;
}

TermEvent characterEvent(int ch) {
    if (ch == 10) return keyEvent("\r");
    if (ch == 127) return keyEvent("\b");
    return ch < 0 ? TermEvent{} : keyEvent(typedKeyText(static_cast<char32_t>(ch)));
}

TermEvent keyCodeEvent(int code, bool alt) {
    TermEvent event;
    if (code == KEY_MOUSE) {
        event.kind = TermEvent::cursesMouse;
        return event;
    }
    if (code == KEY_RESIZE) {
        event.kind = TermEvent::resize;
        return event;
    }
    KeyRef key = keyCodeRef(code);
    if (key.base == BaseKey::focusIn || key.base == BaseKey::focusOut) {
        event.kind = key.base == BaseKey::focusIn ? TermEvent::focusIn : TermEvent::focusOut;
        return event;
    }
    if (alt) key.mod = key.mod == Modifier::plain || key.mod == Modifier::shift ? Modifier::alt : Modifier::none;
    return keyEvent(keyRefText(key));
}

int parameter(const std::string& text, size_t& at) {
    long value = 0;
    bool any = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = std::min(value * 10 + (text[at++] - '0'), 100000L);
        any = true;
    }
    return any ? static_cast<int>(value) : -1;
}

// A report in xterm's button code: the low bits name the button (3 none),
// 32 is motion, 64 the wheel (up, down, then sideways), 128 the extra
// buttons; 4, 8 and 16 are the modifiers, which change nothing here.
TermEvent buttonCodeEvent(int code, int col, int row, bool release) {
    TermEvent event;
    if (code < 0 || (code & 128)) return event;
    event.mouse.col = col;
    event.mouse.row = row;
    if (code & 64) {
        if ((code & 3) > 1 || release) return event;
        event.kind = TermEvent::mouseReport;
        event.mouse.wheel = (code & 3) == 0 ? -1 : 1;
        return event;
    }
    static const int pcBit[] = {1, 4, 2, 0};  // left, middle, right, none
    int bit = pcBit[code & 3];
    event.kind = TermEvent::mouseReport;
    if (bit == 0) {
        // No button down, whatever moved: any release that went astray is over.
        event.mouse.released = 7;
    } else if (release) {
        event.mouse.released = bit;
    } else if (!(code & 32)) {
        event.mouse.pressed = bit;
    }
    return event;
}

TermEvent sgrMouseEvent(const std::string& params, bool release) {
    size_t at = 1;  // past '<'
    int values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = parameter(params, at);
        if (values[i] < 0 || (i < 2 && (at >= params.size() || params[at++] != ';'))) return TermEvent{};
    }
    if (at != params.size()) return TermEvent{};
    return buttonCodeEvent(values[0], values[1], values[2], release);
}

TermEvent csiEvent(InputParser& parser, int final) {
    const std::string& params = parser.params;
    TermEvent event;
    if (params.empty()) {
        if (final == 'M') {
            parser.state = InputParser::x10;
            parser.x10Count = 0;
        } else if (final == 'I') {
            event.kind = TermEvent::focusIn;
        } else if (final == 'O') {
            event.kind = TermEvent::focusOut;
        }
        return event;
    }
    if (params[0] == '<' && (final == 'M' || final == 'm')) return sgrMouseEvent(params, final == 'm');
    return event;  // unknown: swallowed whole
}

constexpr size_t longestParams = 64;

}  // namespace

Modifier modifierFromParameter(int parameter) {
    switch (parameter) {
    case 1: return Modifier::plain;
    case 2: return Modifier::shift;
    case 3:
    case 4: return Modifier::alt;
    case 5:
    case 6: return Modifier::ctrl;
    default: return Modifier::none;
    }
}

KeyRef keyCodeRef(int code) {
    auto found = boundCodes().find(code);
    return found != boundCodes().end() ? found->second : standardKeyRef(code);
}

void bindKeyCode(int code, KeyRef key) { boundCodes()[code] = key; }

void clearKeyBindings() { boundCodes().clear(); }

std::vector<std::pair<std::string, KeyRef>> extendedKeyNames() {
    static const std::pair<const char*, BaseKey> keys[] = {
        {"UP", BaseKey::up},     {"DN", BaseKey::down}, {"LFT", BaseKey::left},   {"RIT", BaseKey::right},
        {"HOM", BaseKey::home},  {"END", BaseKey::end}, {"PRV", BaseKey::pageUp}, {"NXT", BaseKey::pageDown},
        {"IC", BaseKey::insert}, {"DC", BaseKey::del},
    };
    std::vector<std::pair<std::string, KeyRef>> names;
    for (const auto& [name, base] : keys) {
        names.push_back({std::string("k") + name, ref(base, Modifier::shift)});
        for (int m = 3; m <= 7; ++m)
            names.push_back({'k' + std::string(name) + char('0' + m), ref(base, modifierFromParameter(m))});
    }
    names.push_back({"kxIN", ref(BaseKey::focusIn)});
    names.push_back({"kxOUT", ref(BaseKey::focusOut)});
    return names;
}

std::vector<std::pair<std::string, KeyRef>> fallbackKeySequences() {
    const std::string csi = "\x1b[", ss3 = "\x1bO";
    std::vector<std::pair<std::string, KeyRef>> sequences;
    // xterm's modified forms: the parameter 2 to 6 before the final byte.
    auto modified = [&](const std::string& prefix, const std::string& final, BaseKey base) {
        for (int m = 2; m <= 6; ++m)
            sequences.push_back({prefix + std::to_string(m) + final, ref(base, modifierFromParameter(m))});
    };
    static const std::pair<char, BaseKey> letters[] = {
        {'A', BaseKey::up},   {'B', BaseKey::down}, {'C', BaseKey::right},  {'D', BaseKey::left},
        {'H', BaseKey::home}, {'F', BaseKey::end},  {'E', BaseKey::centre}, {'P', BaseKey::f1},
        {'Q', BaseKey::f2},   {'R', BaseKey::f3},   {'S', BaseKey::f4},
    };
    for (const auto& [letter, base] : letters) {
        std::string final(1, letter);
        sequences.push_back({ss3 + final, ref(base)});
        if (base < BaseKey::f1) sequences.push_back({csi + final, ref(base)});
        modified(csi + "1;", final, base);
    }
    static const std::pair<int, BaseKey> tildes[] = {
        {1, BaseKey::home},     {2, BaseKey::insert}, {3, BaseKey::del},  {4, BaseKey::end},  {5, BaseKey::pageUp},
        {6, BaseKey::pageDown}, {7, BaseKey::home},   {8, BaseKey::end},  {11, BaseKey::f1},  {12, BaseKey::f2},
        {13, BaseKey::f3},      {14, BaseKey::f4},    {15, BaseKey::f5},  {17, BaseKey::f6},  {18, BaseKey::f7},
        {19, BaseKey::f8},      {20, BaseKey::f9},    {21, BaseKey::f10}, {23, BaseKey::f11}, {24, BaseKey::f12},
    };
    for (const auto& [number, base] : tildes) {
        std::string n = std::to_string(number);
        sequences.push_back({csi + n + "~", ref(base)});
        modified(csi + n + ";", "~", base);
    }
    // The Linux console's F1 to F5, and keypad centre as it and PuTTY send it.
    for (int i = 0; i < 5; ++i) sequences.push_back({csi + "[" + char('A' + i), fKey(i + 1, Modifier::plain)});
    sequences.push_back({csi + "G", ref(BaseKey::centre)});
    sequences.push_back({csi + "Z", ref(BaseKey::tab, Modifier::shift)});
    // The keypad in application mode, should a terminal keep it there: the
    // keys as the PC's keypad gives them with Num Lock off.
    static const std::pair<char, BaseKey> keypad[] = {
        {'p', BaseKey::insert}, {'q', BaseKey::end},    {'r', BaseKey::down},  {'s', BaseKey::pageDown},
        {'t', BaseKey::left},   {'u', BaseKey::centre}, {'v', BaseKey::right}, {'w', BaseKey::home},
        {'x', BaseKey::up},     {'y', BaseKey::pageUp}, {'n', BaseKey::del},   {'M', BaseKey::enter},
    };
    for (const auto& [letter, base] : keypad) sequences.push_back({ss3 + letter, ref(base)});
    static const std::pair<char, char> keypadSigns[] = {{'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'o', '/'}};
    for (const auto& [letter, sign] : keypadSigns)
        sequences.push_back({ss3 + letter, KeyRef{BaseKey::literal, Modifier::plain, sign}});
    return sequences;
}

TermEvent parseInput(InputParser& parser, TermInput input) {
    if (input.kind == TermInput::none) return TermEvent{};
    bool isChar = input.kind == TermInput::character;
    int ch = input.value;
    switch (parser.state) {
    case InputParser::ground:
        if (!isChar) return keyCodeEvent(ch, false);
        if (ch == 27) {
            parser.state = InputParser::escape;
            return TermEvent{};
        }
        return characterEvent(ch);
    case InputParser::escape:
        parser.state = InputParser::ground;
        if (!isChar) return keyCodeEvent(ch, true);
        if (ch == '[' || ch == 'O') {
            parser.state = ch == '[' ? InputParser::csi : InputParser::ss3;
            parser.params.clear();
            return TermEvent{};
        }
        // Alt and a character; one with no PC code is dropped with its Esc.
        return keyEvent(altKeyText(ch));
    case InputParser::csi:
    case InputParser::ss3:
        if (isChar && ch >= 0x20 && ch <= 0x3F) {
            if (parser.params.size() <= longestParams) parser.params += static_cast<char>(ch);
            return TermEvent{};
        }
        if (isChar && ch >= 0x40 && ch <= 0x7E) {
            bool wasCsi = parser.state == InputParser::csi;
            parser.state = InputParser::ground;
            if (!wasCsi || parser.params.size() > longestParams) return TermEvent{};
            return csiEvent(parser, ch);
        }
        // Anything else cuts the sequence short, and counts on its own.
        parser.state = InputParser::ground;
        return parseInput(parser, input);
    case InputParser::x10:
        if (!isChar || ch < 32) {
            parser.state = InputParser::ground;
            return parseInput(parser, input);
        }
        parser.x10Values[parser.x10Count++] = ch - 32;
        if (parser.x10Count < 3) return TermEvent{};
        parser.state = InputParser::ground;
        // The release code 3 says "all up"; the form cannot tell which.
        return buttonCodeEvent(parser.x10Values[0], parser.x10Values[1], parser.x10Values[2], false);
    }
    return TermEvent{};
}

TermEvent parserTimeout(InputParser& parser) {
    InputParser::State state = parser.state;
    bool bare = parser.params.empty();
    parser.state = InputParser::ground;
    if (state == InputParser::escape) return keyEvent("\x1b");
    // Alt+[ and Alt+O are the bare introducers.
    if (state == InputParser::csi && bare) return keyEvent(extendedKey(0x1A));
    if (state == InputParser::ss3 && bare) return keyEvent(extendedKey(0x18));
    return TermEvent{};
}

int parserWaitMs(const InputParser& parser) {
    switch (parser.state) {
    case InputParser::ground: return -1;
    case InputParser::escape: return 0;  // ncurses has waited its Esc delay already
    default: return 50;
    }
}

bool mouseFromCurses(unsigned long bstate, int col, int row, MouseReport& report) {
    static const struct {
        unsigned long press, release, click;
        int bit;
    } buttons[] = {
        {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED, 1},
        {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED, 4},
        {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED, 2},
    };
    report = MouseReport{0, 0, col, row};
    if (bstate & (BUTTON4_PRESSED | BUTTON5_PRESSED)) {
        report.wheel = bstate & BUTTON4_PRESSED ? -1 : 1;
        return true;
    }
    for (const auto& b : buttons) {
        if (bstate & (b.press | b.click)) report.pressed |= b.bit;
        // A click is a press and a release in one: the pass still sees it down once.
        if (bstate & (b.release | b.click)) report.released |= b.bit;
    }
    return report.pressed || report.released || (bstate & REPORT_MOUSE_POSITION);
}

MouseChange applyMouseReport(HostMouse& host, const MouseReport& report) {
    int before = host.buttons;
    int beforeCol = host.col, beforeRow = host.row;
    host.buttons = ((host.buttons | report.pressed) & ~report.released) & 7;
    host.col = report.col;
    host.row = report.row;
    bool pressedAndReleased = (report.pressed & report.released) != 0;
    if (host.buttons != before || pressedAndReleased) return MouseChange::buttons;
    if (host.row != beforeRow || host.col != beforeCol) return MouseChange::moved;
    return MouseChange::none;
}
