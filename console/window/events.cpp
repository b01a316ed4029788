// SDL's keys, text, buttons and points in the console's terms.
#include "console/window/events.h"

#include <algorithm>
#include <cmath>

#include "console/cp437.h"
#include "console/pc_keys.h"
#include "console/utf8.h"

namespace {

// The keys that type nothing, by their place on the keyboard, so that no
// layout can move them.
const struct {
    SDL_Scancode code;
    BaseKey base;
} namedKeys[] = {
    {SDL_SCANCODE_UP, BaseKey::up},          {SDL_SCANCODE_DOWN, BaseKey::down},
    {SDL_SCANCODE_LEFT, BaseKey::left},      {SDL_SCANCODE_RIGHT, BaseKey::right},
    {SDL_SCANCODE_HOME, BaseKey::home},      {SDL_SCANCODE_END, BaseKey::end},
    {SDL_SCANCODE_PAGEUP, BaseKey::pageUp},  {SDL_SCANCODE_PAGEDOWN, BaseKey::pageDown},
    {SDL_SCANCODE_INSERT, BaseKey::insert},  {SDL_SCANCODE_DELETE, BaseKey::del},
    {SDL_SCANCODE_F1, BaseKey::f1},          {SDL_SCANCODE_F2, BaseKey::f2},
    {SDL_SCANCODE_F3, BaseKey::f3},          {SDL_SCANCODE_F4, BaseKey::f4},
    {SDL_SCANCODE_F5, BaseKey::f5},          {SDL_SCANCODE_F6, BaseKey::f6},
    {SDL_SCANCODE_F7, BaseKey::f7},          {SDL_SCANCODE_F8, BaseKey::f8},
    {SDL_SCANCODE_F9, BaseKey::f9},          {SDL_SCANCODE_F10, BaseKey::f10},
    {SDL_SCANCODE_F11, BaseKey::f11},        {SDL_SCANCODE_F12, BaseKey::f12},
    {SDL_SCANCODE_RETURN, BaseKey::enter},   {SDL_SCANCODE_RETURN2, BaseKey::enter},
    {SDL_SCANCODE_KP_ENTER, BaseKey::enter}, {SDL_SCANCODE_BACKSPACE, BaseKey::backspace},
    {SDL_SCANCODE_TAB, BaseKey::tab},        {SDL_SCANCODE_ESCAPE, BaseKey::esc},
};

// The keypad's digit keys and its point: with Num Lock off (or Shift
// reversing it) they are the cursor keys, as on the PC, otherwise their
// characters.
const struct {
    SDL_Scancode code;
    BaseKey base;
    char typed;
} keypadKeys[] = {
    {SDL_SCANCODE_KP_0, BaseKey::insert, '0'},   {SDL_SCANCODE_KP_1, BaseKey::end, '1'},
    {SDL_SCANCODE_KP_2, BaseKey::down, '2'},     {SDL_SCANCODE_KP_3, BaseKey::pageDown, '3'},
    {SDL_SCANCODE_KP_4, BaseKey::left, '4'},     {SDL_SCANCODE_KP_5, BaseKey::centre, '5'},
    {SDL_SCANCODE_KP_6, BaseKey::right, '6'},    {SDL_SCANCODE_KP_7, BaseKey::home, '7'},
    {SDL_SCANCODE_KP_8, BaseKey::up, '8'},       {SDL_SCANCODE_KP_9, BaseKey::pageUp, '9'},
    {SDL_SCANCODE_KP_PERIOD, BaseKey::del, '.'},
};

// The PC's variant for the modifiers held; Alt wins over Ctrl over Shift,
// and Ctrl with Alt (or the logo key) has no code. AltGr is no modifier: it
// only types other characters.
Modifier modifierOf(Uint16 mod) {
    bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
    if ((mod & KMOD_GUI) || (ctrl && alt)) return Modifier::none;
    if (alt) return Modifier::alt;
    if (ctrl) return Modifier::ctrl;
    return shift ? Modifier::shift : Modifier::plain;
}

// Ctrl with a key that types a character: the control codes of the PC.
std::string ctrlCharacter(SDL_Keycode sym) {
    if (sym >= 'a' && sym <= 'z') return std::string(1, static_cast<char>(sym - 'a' + 1));
    switch (sym) {
    case '[': return "\x1b";
    case '\\': return "\x1c";
    case ']': return "\x1d";
    case '6': return "\x1e";
    case '-': return "\x1f";
    case ' ': return " ";
    case '2': return extendedKey(0x03);
    default: return "";
    }
}

// The characters of UTF-8 text; false where it is not well-formed.
bool decodeUtf8(const std::string& text, std::vector<char32_t>& chars) {
    chars.clear();
    char32_t ch = 0;
    for (size_t at = 0; at < text.size(); chars.push_back(ch))
        if (!nextUtf8(text, at, ch)) return false;
    return true;
}

bool isControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

}  // namespace

KeyPress decodeKeyDown(const SDL_Keysym& keysym) {
    KeyPress press;
    Uint16 mod = keysym.mod;
    Modifier variant = modifierOf(mod);
    press.dropText = (mod & (KMOD_CTRL | KMOD_ALT)) != 0;
    SDL_Scancode code = keysym.scancode;
    bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_RETURN2 || code == SDL_SCANCODE_KP_ENTER;
    if (enter && variant == Modifier::alt) {
        press.toggleFullScreen = true;
        return press;
    }
    for (const auto& key : namedKeys)
        if (key.code == code) {
            press.key = keyRefText(KeyRef{key.base, variant});
            return press;
        }
    for (const auto& key : keypadKeys)
        if (key.code == code) {
            bool numLock = (mod & KMOD_NUM) != 0, shift = (mod & KMOD_SHIFT) != 0;
            // Alt with the keypad made a character from its code on the PC:
            // nothing here. With Num Lock on, digits come as typed text; with
            // Shift reversing it, from the key itself, since layouts type
            // nothing there or something else, and the text is dropped.
            if (variant == Modifier::ctrl) {
                press.key = keyRefText(KeyRef{key.base, Modifier::ctrl});
            } else if ((variant == Modifier::plain || variant == Modifier::shift) && numLock == shift) {
                press.key = keyRefText(KeyRef{key.base, Modifier::plain});
            } else if (variant == Modifier::shift) {
                press.key = std::string(1, key.typed);
                press.dropText = true;
            }
            return press;
        }
    if (code == SDL_SCANCODE_PRINTSCREEN && variant == Modifier::ctrl) {
        press.key = extendedKey(0x72);
        return press;
    }
    // A key that types a character: plain or with Shift its text comes as
    // typed text; with Ctrl or Alt it is the PC's code for the character the
    // layout puts there, as a terminal sends it.
    SDL_Keycode sym = keysym.sym;
    if (sym < 0x20 || sym == 0x7F || (sym & SDLK_SCANCODE_MASK)) return press;
    if (sym >= 'A' && sym <= 'Z') sym += 'a' - 'A';
    if (variant == Modifier::ctrl) press.key = ctrlCharacter(sym);
    // Ctrl+Shift+Z redoes in desktop programs: it is the editor's redo key
    // (Ctrl+Y), where the PC would give Ctrl+Z.
    if (variant == Modifier::ctrl && sym == 'z' && (mod & KMOD_SHIFT)) press.key.assign(1, 0x19);
    if (variant == Modifier::alt && sym < 0x80) press.key = altKeyText(static_cast<int>(sym));
    return press;
}

std::vector<std::string> decodeTextInput(const char* utf8) {
    std::vector<std::string> keys;
    std::vector<char32_t> chars;
    if (!decodeUtf8(utf8, chars)) return keys;
    for (char32_t ch : chars) {
        if (isControl(ch)) continue;
        std::string key = typedKeyText(ch);
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

int pcButton(int sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

int pcButtons(Uint32 sdlMask) {
    return (sdlMask & SDL_BUTTON_LMASK ? 1 : 0) | (sdlMask & SDL_BUTTON_RMASK ? 2 : 0) |
           (sdlMask & SDL_BUTTON_MMASK ? 4 : 0);
}

PictureRect pictureRect(int outputWidth, int outputHeight) {
    PictureRect rect;
    if (outputWidth <= 0 || outputHeight <= 0) return rect;
    // Whole pixels only: a scale between two would draw some pixel lines
    // one output pixel thicker than others. Below 1 nothing is scaled
    // down, as it would drop lines; the picture then starts at the edge.
    int scale = std::max(1, std::min(outputWidth / screenWidth, outputHeight / screenHeight));
    rect.w = screenWidth * scale;
    rect.h = screenHeight * scale;
    rect.x = std::max(0, (outputWidth - rect.w) / 2);
    rect.y = std::max(0, (outputHeight - rect.h) / 2);
    return rect;
}

void pointToPicture(const PictureRect& rect, double pixelsPerPointX, double pixelsPerPointY, int pointX, int pointY,
                    int& x, int& y) {
    double px = pointX * pixelsPerPointX - rect.x, py = pointY * pixelsPerPointY - rect.y;
    x = static_cast<int>(std::floor(px * screenWidth / rect.w));
    y = static_cast<int>(std::floor(py * screenHeight / rect.h));
}

int openingScale(int roomWidth, int roomHeight) {
    return std::max(1, std::min(roomWidth / screenWidth, roomHeight / screenHeight));
}

int openingScaleFramed(int roomWidth, int roomHeight, int frameWidth, int frameHeight) {
    return openingScale(roomWidth - std::max(0, frameWidth), roomHeight - std::max(0, frameHeight));
}

std::vector<std::string> pasteKeys(const char* utf8) {
    std::string text = utf8 ? utf8 : "";
    return decodeTextInput(text.substr(0, text.find_first_of("\r\n")).c_str());
}

std::string windowTitle(const std::string& name, bool changed, const std::string& note) {
    return titleOf(name, changed, note, true);
}

std::string titleText(const std::string& name) { return displayGlyphs(name, true); }

int largestWindowPoints(int points, int pixels) {
    if (points <= 0 || pixels <= 0) return largestWindowPixels;
    return static_cast<int>(static_cast<long long>(largestWindowPixels) * points / pixels);
}

bool boundWindowSize(int& pointWidth, int& pointHeight, int pixelWidth, int pixelHeight) {
    bool within = pixelWidth <= largestWindowPixels && pixelHeight <= largestWindowPixels;
    if (pixelWidth > largestWindowPixels) pointWidth = largestWindowPoints(pointWidth, pixelWidth);
    if (pixelHeight > largestWindowPixels) pointHeight = largestWindowPoints(pointHeight, pixelHeight);
    return !within;
}
