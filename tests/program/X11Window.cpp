#include "X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <memory>

namespace program_test {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Every test program shares one X server, so a window found while walking the tree may belong to another
// test's program and be destroyed before the next request on it. Xlib's default handler would end the
// test process on that BadWindow; the requests here are judged by their results instead.
std::atomic<unsigned long> g_xErrors{0};

int countError(Display*, XErrorEvent*) {
    g_xErrors.fetch_add(1);
    return 0;
}

DisplayPtr openDisplay() {
    static const bool handlerSet = [] {
        XSetErrorHandler(countError);
        return true;
    }();
    (void)handlerSet;
    return DisplayPtr(XOpenDisplay(nullptr));
}

// Flushes the requests sent so far and tells whether the server refused any of them.
bool syncWithoutErrors(Display* display, unsigned long errorsBefore) {
    XSync(display, False);
    return g_xErrors.load() == errorsBefore;
}

// The 32-bit CARDINAL value of a property, or false.
bool readCardinal(Display* display, Window window, Atom property, unsigned long* value) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) != Success) {
        return false;
    }
    const bool found = data != nullptr && type == XA_CARDINAL && format == 32 && count == 1;
    if (found) *value = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr) XFree(data);
    return found;
}

// Depth-first search below `parent` (a window manager may reparent; two levels are enough).
Window findByPid(Display* display, Window parent, Atom pidAtom, unsigned long pid, int depth) {
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        unsigned long value = 0;
        if (readCardinal(display, children[i], pidAtom, &value) && value == pid) found = children[i];
        if (found == 0 && depth > 0) found = findByPid(display, children[i], pidAtom, pid, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

int screenWidth() {
    DisplayPtr display = openDisplay();
    if (!display) return 0;
    return DisplayWidth(display.get(), DefaultScreen(display.get()));
}

unsigned long findWindowOfProcess(pid_t pid) {
    DisplayPtr display = openDisplay();
    if (!display) return 0;
    const Atom pidAtom = XInternAtom(display.get(), "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    return findByPid(display.get(), DefaultRootWindow(display.get()), pidAtom,
                     static_cast<unsigned long>(pid), 2);
}

std::string windowTitle(unsigned long window) {
    DisplayPtr display = openDisplay();
    if (!display || window == 0) return std::string();
    char* name = nullptr;
    std::string title;
    if (XFetchName(display.get(), window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

bool requestClose(unsigned long window) {
    DisplayPtr display = openDisplay();
    if (!display || window == 0) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const unsigned long errorsBefore = g_xErrors.load();
    const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
    return syncWithoutErrors(display.get(), errorsBefore) && sent;
}

bool setIconified(unsigned long window, bool iconified) {
    DisplayPtr display = openDisplay();
    if (!display || window == 0) return false;
    const Atom wmState = XInternAtom(display.get(), "WM_STATE", False);
    const long state[2] = {iconified ? IconicState : NormalState, static_cast<long>(None)};
    const unsigned long errorsBefore = g_xErrors.load();
    XChangeProperty(display.get(), window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    return syncWithoutErrors(display.get(), errorsBefore);
}

}  // namespace program_test
