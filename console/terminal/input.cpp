// Key and mouse decoding, by tables: one table of key sequences (the
// terminal's own from terminfo, then the fallbacks), the mouse reports in
// either form, and characters.
#include "console/terminal/input.h"

#include <curses.h>

#include <algorithm>

#include "console/console.h"
#include "console/utf8.h"

namespace {

constexpr char esc = 0x1b;
// Longer than any sequence a terminal sends for a key or a report: a longer
// one is no such thing, and is swallowed to its end as its bytes come.
constexpr size_t longestSequence = 64;
constexpr char bel = 0x07, can = 0x18, sub = 0x1a;

// In their order: of equal sequences, the first counts.
std::vector<std::pair<std::string, KeyRef>> keySequences;

KeyRef ref(BaseKey base, Modifier mod = Modifier::plain) { return KeyRef{base, mod, 0}; }

KeyRef fKey(int n, Modifier mod) { return ref(static_cast<BaseKey>(static_cast<int>(BaseKey::f1) + n - 1), mod); }

TermEvent keyEvent(const std::string& text) {
    TermEvent event;
    if (!text.empty()) {
        event.kind = TermEvent::keyText;
        event.key = text;
    }
    return event;
}

TermEvent characterEvent(char32_t ch) {
    if (ch == 10) return keyEvent("\r");
    if (ch == 127) return keyEvent("\b");
    return keyEvent(typedKeyText(ch));
}

TermEvent refEvent(KeyRef key) {
    TermEvent event;
    if (key.base == BaseKey::focusIn || key.base == BaseKey::focusOut) {
        event.kind = key.base == BaseKey::focusIn ? TermEvent::focusIn : TermEvent::focusOut;
        return event;
    }
    return keyEvent(keyRefText(key));
}

DecodeStep step(size_t used, TermEvent event = TermEvent{}) { return DecodeStep{used, std::move(event)}; }

int parameter(std::string_view text, size_t& at) {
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

TermEvent sgrMouseEvent(std::string_view params, bool release) {
    size_t at = 1;  // past '<'
    int values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = parameter(params, at);
        if (values[i] < 0 || (i < 2 && (at >= params.size() || params[at++] != ';'))) return TermEvent{};
    }
    if (at != params.size()) return TermEvent{};
    return buttonCodeEvent(values[0], values[1], values[2], release);
}

// The table's longest sequence that the bytes begin with (its length, 0 for
// none; the first of equal ones), and whether a longer one might still come.
// A pass over a few hundred short strings: cheaper than keeping them sorted,
// which at start-up cost more than the rest of the table.
size_t findKeySequence(std::string_view bytes, KeyRef& key, bool& longerMayCome) {
    size_t best = 0;
    longerMayCome = false;
    for (const auto& [sequence, found] : keySequences) {
        std::string_view entry = sequence;
        if (entry.size() > bytes.size()) {
            if (!longerMayCome && entry.substr(0, bytes.size()) == bytes) longerMayCome = true;
        } else if (entry.size() > best && bytes.substr(0, entry.size()) == entry) {
            best = entry.size();
            key = found;
        }
    }
    return best;
}

// The legacy report: Esc [ M and three bytes of 32 + the button code, the
// column and the row, each up to 255, whatever character they would be.
DecodeStep legacyMouse(std::string_view bytes, bool expired) {
    size_t have = std::min<size_t>(bytes.size(), 6);
    for (size_t i = 3; i < have; ++i)
        if (static_cast<unsigned char>(bytes[i]) < 32) return step(i);  // cut short: the byte counts on its own
    if (have < 6) return step(expired ? have : 0);
    auto value = [&](size_t i) { return static_cast<unsigned char>(bytes[i]) - 32; };
    // The release code 3 says "all up"; the form cannot tell which.
    return step(6, buttonCodeEvent(value(3), value(4), value(5), false));
}

bool parameterByte(char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool finalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// Esc [ or Esc O, parameter bytes, one final byte: a report or a key that
// the table does not have, swallowed whole. A byte outside the form cuts it
// short and counts on its own. Past the longest one kept, the rest is
// swallowed as it comes.
DecodeStep controlSequence(DecoderState& state, std::string_view bytes, bool expired) {
    bool csi = bytes[1] == '[';
    size_t i = 2;
    for (; i < bytes.size() && parameterByte(bytes[i]); ++i) {
        if (i == longestSequence) {
            state.mode = DecoderState::overlongSequence;
            return step(i);
        }
    }
    if (i == bytes.size()) {
        if (!expired) return step(0);
        // Alt+[ and Alt+O are the bare introducers.
        if (i == 2) return step(2, keyEvent(extendedKey(csi ? 0x1A : 0x18)));
        return step(i);
    }
    char final = bytes[i];
    if (!finalByte(final)) return step(i);
    std::string_view params = bytes.substr(2, i - 2);
    TermEvent event;
    if (csi && params.empty() && final == 'I') event.kind = TermEvent::focusIn;
    if (csi && params.empty() && final == 'O') event.kind = TermEvent::focusOut;
    if (csi && !params.empty() && params[0] == '<' && (final == 'M' || final == 'm'))
        event = sgrMouseEvent(params, final == 'm');
    return step(i + 1, event);
}

// A character that begins here: its length and code point; 0 when more
// bytes may complete it; -1 when none begins here.
int nextCharacter(std::string_view bytes, bool expired, bool utf8, char32_t& ch) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80 || !utf8) {
        ch = lead;
        return 1;
    }
    size_t at = 0;
    if (nextUtf8(bytes, at, ch)) return static_cast<int>(at);
    // Cut short but well begun: the rest may be on its way.
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    bool begun = length > bytes.size();
    for (size_t k = 1; begun && k < bytes.size(); ++k) begun = (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80;
    return begun && !expired ? 0 : -1;
}

// A typed character, ASCII or not: under another character set than UTF-8
// a byte from 0x80 is the code page's byte as it is.
TermEvent typedEvent(char32_t ch, bool utf8) {
    if (ch >= 0x80 && !utf8) return keyEvent(std::string(1, static_cast<char>(ch)));
    return characterEvent(ch);
}

// Esc ] (OSC), Esc P (DCS), Esc _ (APC), Esc ^ (PM), Esc X (SOS).
bool stringIntroducer(char byte) { return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X'; }

// Esc and what follows it: a report, a key of the table, a control string,
// another sequence, or Esc with a key as its Alt variant.
DecodeStep escapeStep(DecoderState& state, std::string_view bytes, bool expired, bool utf8) {
    if (bytes.size() == 1) return step(expired ? 1 : 0, expired ? keyEvent("\x1b") : TermEvent{});
    if (bytes.substr(0, 3) == "\x1b[M") return legacyMouse(bytes, expired);
    KeyRef key;
    bool longerMayCome = false;
    size_t length = findKeySequence(bytes, key, longerMayCome);
    if (longerMayCome && !expired) return step(0);
    if (length > 0) return step(length, refEvent(key));
    if (stringIntroducer(bytes[1])) {
        // Alone once the wait is over: the Alt key, as Esc [ is.
        if (bytes.size() == 2) return expired ? step(2, keyEvent(altKeyText(bytes[1]))) : step(0);
        state.mode = DecoderState::controlString;
        state.belEnds = bytes[1] == ']';
        return step(2);
    }
    if (bytes[1] == '[' || bytes[1] == 'O') return controlSequence(state, bytes, expired);
    if (bytes[1] == esc) {
        // Esc before a key of the table is the key's Alt variant.
        length = findKeySequence(bytes.substr(1), key, longerMayCome);
        if (longerMayCome && !expired) return step(0);
        if (length > 0) {
            key.mod = key.mod == Modifier::plain || key.mod == Modifier::shift ? Modifier::alt : Modifier::none;
            return step(length + 1, refEvent(key));
        }
        if (bytes.size() == 2 && !expired) return step(0);
        // Esc before a string or another sequence begun: that is read on its
        // own, not typed.
        bool sequenceAfter = bytes.size() > 2 &&
                             (stringIntroducer(bytes[2]) || ((bytes[2] == '[' || bytes[2] == 'O') && bytes.size() > 3));
        if (sequenceAfter) return step(1);
        return step(2, keyEvent(altKeyText(esc)));
    }
    // Alt and a character; one with no PC code is dropped with its Esc.
    char32_t ch = 0;
    int used = nextCharacter(bytes.substr(1), expired, utf8, ch);
    if (used == 0) return step(0);
    if (used < 0) return step(2);
    return step(static_cast<size_t>(used) + 1, ch < 0x80 ? keyEvent(altKeyText(static_cast<int>(ch))) : TermEvent{});
}

// Inside a control string or an over-long sequence: how far it goes in
// these bytes, swallowed. Its end goes with it; an Esc that starts something
// else, or a byte outside an over-long sequence's form, ends it and counts
// on its own. An open string waits for its rest as any sequence begun does.
size_t swallowed(DecoderState& state, std::string_view bytes, bool expired) {
    bool inString = state.mode == DecoderState::controlString;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char byte = bytes[i];
        bool ends = inString ? byte == can || byte == sub || (byte == bel && state.belEnds) : finalByte(byte);
        if (ends) {
            state = DecoderState{};
            return i + 1;
        }
        if (inString && byte == esc) {
            // Last: ST's second half may come; once the wait is over the Esc
            // goes with the string.
            if (i + 1 == bytes.size() && !expired) return i;
            state = DecoderState{};
            return i + 1 == bytes.size() ? i + 1 : bytes[i + 1] == '\\' ? i + 2 : i;
        }
        if (!inString && !parameterByte(byte)) {
            state = DecoderState{};
            return i;
        }
    }
    if (expired) state = DecoderState{};
    return bytes.size();
}

}  // namespace

DecodeStep decodeBytes(DecoderState& state, std::string_view bytes, bool expired, bool utf8) {
    if (state.mode != DecoderState::ground) {
        size_t used = swallowed(state, bytes, expired);
        // Ended by what starts the next: that counts at once.
        if (used == 0 && state.mode == DecoderState::ground && !bytes.empty())
            return decodeBytes(state, bytes, expired, utf8);
        return step(used);
    }
    if (bytes.empty()) return step(0);
    if (bytes[0] == esc) return escapeStep(state, bytes, expired, utf8);
    char32_t ch = 0;
    int used = nextCharacter(bytes, expired, utf8, ch);
    if (used == 0) return step(0);
    if (used < 0) return step(1);  // undecodable: this byte alone
    return step(static_cast<size_t>(used), typedEvent(ch, utf8));
}

int decodeWaitMs(const DecoderState& state, std::string_view pending, int escDelay) {
    int begun = std::max(sequenceWaitMs, escDelay);
    if (state.mode != DecoderState::ground) return begun;
    if (pending.empty()) return -1;
    // Esc Esc: Alt+Esc, or Esc and a sequence to come.
    return pending == "\x1b" || pending == "\x1b\x1b" ? escDelay : begun;
}

void setKeySequences(std::vector<std::pair<std::string, KeyRef>> sequences) {
    std::erase_if(sequences, [](const auto& entry) {
        return entry.first.size() < 2 || entry.first.size() > longestSequence || entry.first[0] != esc ||
               entry.first.compare(0, 3, "\x1b[M") == 0 || entry.first.compare(0, 3, "\x1b[<") == 0;
    });
    // Taken over, not copied: at start-up, memory first touched costs more
    // than the rest of the table.
    keySequences = std::move(sequences);
}

std::vector<std::pair<std::string, KeyRef>> terminfoKeyNames() {
    using B = BaseKey;
    using M = Modifier;
    std::vector<std::pair<std::string, KeyRef>> names = {
        {"kcuu1", ref(B::up)},
        {"kcud1", ref(B::down)},
        {"kcub1", ref(B::left)},
        {"kcuf1", ref(B::right)},
        {"khome", ref(B::home)},
        {"ka1", ref(B::home)},
        {"kfnd", ref(B::home)},
        {"kend", ref(B::end)},
        {"kc1", ref(B::end)},
        {"kslt", ref(B::end)},
        {"kpp", ref(B::pageUp)},
        {"ka3", ref(B::pageUp)},
        {"knp", ref(B::pageDown)},
        {"kc3", ref(B::pageDown)},
        {"kich1", ref(B::insert)},
        {"kdch1", ref(B::del)},
        {"kb2", ref(B::centre)},
        {"kbeg", ref(B::centre)},
        {"kcbt", ref(B::tab, M::shift)},
        {"kent", ref(B::enter)},
        {"kri", ref(B::up, M::shift)},
        {"kind", ref(B::down, M::shift)},
    };
    names.reserve(names.size() + 63 + 10 * 6 + 2);
    // kf1 to kf63: twelve keys a modifier, as ncurses counts them.
    static const M order[] = {M::plain, M::shift, M::ctrl, M::ctrl, M::alt, M::alt};
    for (int n = 0; n < 63; ++n) names.push_back({"kf" + std::to_string(n + 1), fKey(n % 12 + 1, order[n / 12])});
    static const std::pair<const char*, BaseKey> keys[] = {
        {"UP", BaseKey::up},     {"DN", BaseKey::down}, {"LFT", BaseKey::left},   {"RIT", BaseKey::right},
        {"HOM", BaseKey::home},  {"END", BaseKey::end}, {"PRV", BaseKey::pageUp}, {"NXT", BaseKey::pageDown},
        {"IC", BaseKey::insert}, {"DC", BaseKey::del},
    };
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
    std::vector<std::pair<std::string, KeyRef>> sequences;
    addFallbackKeySequences(sequences);
    return sequences;
}

void addFallbackKeySequences(std::vector<std::pair<std::string, KeyRef>>& sequences) {
    const std::string csi = "\x1b[", ss3 = "\x1bO";
    sequences.reserve(sequences.size() + 256);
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
}

TermEvent keyCodeEvent(int code) {
    TermEvent event;
    if (code == KEY_MOUSE) event.kind = TermEvent::cursesMouse;
    if (code == KEY_RESIZE) event.kind = TermEvent::resize;
    return event;
}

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
