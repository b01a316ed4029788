// Watches the editor's window from the X server's side, where a user sees it:
//   window_probe first-frame START-NS [PID]
//                                        ms from START-NS (CLOCK_REALTIME, as
//                                        date +%s%N) until the start screen
//                                        shows; gives up once PID has ended
//   window_probe bare-frame START-NS [PID]
//                                        the same for bench/window/bare_window.cpp:
//                                        until its window shows light blue
//   window_probe keys ROUNDS             ms from a real key press (XTEST) to
//                                        the frame it makes: Down, then Up
// The picture is watched at one pixel: the corner of the catalogue's bar
// one row below the first (picture 12,97 to 12,111), light blue while the
// bar stands on row 8, at whatever whole scale the window shows it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

Display* display = nullptr;

long long nowNs() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void pause1ms() {
    timespec t{0, 1000000};
    nanosleep(&t, nullptr);
}

// Between looks at a key's frame: short beside the frame itself.
void pauseBriefly() {
    timespec t{0, 100000};
    nanosleep(&t, nullptr);
}

const char* wanted = "msnedit";  // a part of the window's name

// The program's window, or 0 while there is none; a window manager puts it
// inside its frame.
Window findWindow(Window under, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strstr(name, wanted)) found = children[i];
            XFree(name);
        }
        if (!found && depth > 0) found = findWindow(children[i], depth - 1);
    }
    if (children) XFree(children);
    return found;
}

Window findWindow() { return findWindow(DefaultRootWindow(display), 2); }

// Where the picture's pixel x, y is in the window: the largest whole scale
// that fits, centred.
void windowPoint(Window window, int x, int y, int& wx, int& wy) {
    XWindowAttributes at;
    int w = 1280, h = 700;
    if (XGetWindowAttributes(display, window, &at)) w = at.width, h = at.height;
    int scale = std::max(1, std::min(w / 640, h / 350));
    wx = (w - 640 * scale) / 2 + x * scale;
    wy = (h - 350 * scale) / 2 + y * scale;
}

// The window's pixel as 0xRRGGBB; -1 while it cannot be read (not mapped).
long pixelAt(Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

// The picture's pixel as 0xRRGGBB.
long picturePixel(Window window, int x, int y) {
    int wx = 0, wy = 0;
    windowPoint(window, x, y, wx, wy);
    return pixelAt(window, wx, wy);
}

constexpr long lightBlue = 0x5555FF, blue = 0x0000AA;
constexpr int probeX = 12, probeY = 111;  // row 8's bar corner

// ms until the pixel has this colour, or -1 after 5 s.
double waitFor(Window window, long colour, long long since) {
    int x = 0, y = 0;
    windowPoint(window, probeX, probeY, x, y);
    while (nowNs() - since < 5000000000LL) {
        if (pixelAt(window, x, y) == colour) return (nowNs() - since) / 1e6;
        pauseBriefly();
    }
    return -1;
}

void press(KeySym key) {
    KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    bool firstFrame = what == "first-frame" || what == "bare-frame";
    if (argc != 3 && !(argc == 4 && firstFrame)) {
        std::fprintf(stderr, "usage: window_probe first-frame|bare-frame START-NS [PID] | keys ROUNDS\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_probe: no display\n");
        return 1;
    }
    // Windows come and go while they are looked at: an error means "not now".
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (what == "bare-frame") wanted = "bare";
    if (firstFrame) {
        long long start = std::atoll(argv[2]);
        pid_t program = argc == 4 ? static_cast<pid_t>(std::atol(argv[3])) : 0;
        // The start screen: the catalogue's bar on row 7, so row 8's corner
        // is blue, and the bar's own corner light blue.
        while (nowNs() - start < 10000000000LL) {
            if (Window window = findWindow())
                if (what == "bare-frame"
                        ? pixelAt(window, 10, 10) == lightBlue
                        : picturePixel(window, 12, 83) == lightBlue && picturePixel(window, probeX, probeY) == blue) {
                    std::printf("%.1f\n", (nowNs() - start) / 1e6);
                    return 0;
                }
            if (program > 0 && kill(program, 0) != 0) {
                std::fprintf(stderr, "window_probe: the program ended without a start screen\n");
                return 1;
            }
            pause1ms();
        }
        std::fprintf(stderr, "window_probe: no start screen within 10 s\n");
        return 1;
    }
    Window window = findWindow();
    if (!window) {
        std::fprintf(stderr, "window_probe: no window\n");
        return 1;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    std::vector<double> times;
    int rounds = std::atoi(argv[2]);
    for (int i = 0; i < rounds; ++i) {
        for (auto [key, colour] : {std::pair{XK_Down, lightBlue}, std::pair{XK_Up, blue}}) {
            long long sent = nowNs();
            press(key);
            double ms = waitFor(window, colour, sent);
            if (ms < 0) {
                std::fprintf(stderr, "window_probe: no frame after a key\n");
                return 1;
            }
            times.push_back(ms);
        }
    }
    std::sort(times.begin(), times.end());
    // The anchor: one round trip to the X server, a look at one pixel.
    std::vector<double> trips;
    for (size_t i = 0; i < times.size(); ++i) {
        long long sent = nowNs();
        pixelAt(window, probeX, probeY);
        trips.push_back((nowNs() - sent) / 1e6);
        pauseBriefly();
    }
    std::sort(trips.begin(), trips.end());
    std::printf("median %.2f ms, 90th percentile %.2f ms, max %.2f ms over %zu keys; X round trip median %.2f ms\n",
                times[times.size() / 2], times[times.size() * 9 / 10], times.back(), times.size(),
                trips[trips.size() / 2]);
    return 0;
}
