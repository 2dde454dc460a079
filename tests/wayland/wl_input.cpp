// SPDX-License-Identifier: GPL-3.0-or-later
// A mouse and a keyboard for tests in a headless sway session, which has no
// input devices: a virtual pointer and a virtual keyboard. Unlike wtype, the
// keyboard carries the standard US keymap, so a key arrives with the key code
// a real keyboard gives it (Tavik's editor matches keys by position).
//
//   tavik-test-wl-input [--extent WxH] STEP...
// Steps, in order: move X Y | down | up | drag X1 Y1 X2 Y2 | scroll X Y CLICKS |
//                  key COMBO (ctrl+shift+2, ctrl+c, escape) | sleep MS
// X and Y are in the layout's logical pixels; the extent is the layout's size
// (1920x1080 unless given).
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns command line steps into pointer and keyboard events inside a Wayland compositor. The
// registry listener fills a Globals with the seat and the two managers, and main goes on only when
// it has all three. It then builds one Devices, which creates both virtual devices and hands over
// a keymap, and walks the arguments, calling Devices for each input step. Each input step ends in
// a round trip and a short pause, so the next one finds its effect in place. Leaving the inner
// block destroys the devices while the connection is still open.
struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

// Runs once for each global the compositor announces, while main's round trip is being dispatched.
// It binds version 1, the lowest there is, so it works with whatever version is offered.
void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    // Only the first seat is kept, so the pointer and the keyboard end up on the same one.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
// A global that goes away is ignored, but the handler has to exist: libwayland aborts on an event
// whose listener entry is null.
void removed(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{announced, removed};

// Event time stamps: milliseconds of a monotonic clock, cut to the 32 bits the protocols carry.
// They wrap after about 49.7 days, so only the difference between two stamps means anything.
uint32_t now() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Leaves through std::exit, so the locals of main are not destroyed and ~Devices does not run. The
// compositor drops the client's objects when the connection closes with the process.
[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "tavik-test-wl-input: %s\n", why.c_str());
    std::exit(2);
}

const std::map<std::string, uint32_t> keyCodes = [] {
    std::map<std::string, uint32_t> codes{{"escape", KEY_ESC},      {"return", KEY_ENTER},
                                          {"space", KEY_SPACE},     {"ctrl", KEY_LEFTCTRL},
                                          {"shift", KEY_LEFTSHIFT}, {"alt", KEY_LEFTALT}};
    // Evdev numbers the digit row from left to right with 0 at the end, so "1" gets KEY_1 and "0"
    // gets KEY_1 + 9, which is KEY_0.
    const char* digits = "1234567890";
    for (int i = 0; i < 10; ++i)
        codes[std::string(1, digits[i])] = KEY_1 + i;
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Codes run on without gaps within each letter row, so the first key of a row is enough: "e"
    // has index 2 in the top row and gets KEY_Q + 2, which is KEY_E.
    const uint32_t starts[] = {KEY_Q, KEY_A, KEY_Z};
    for (int row = 0; row < 3; ++row)
        for (size_t i = 0; rows[row][i]; ++i)
            codes[std::string(1, rows[row][i])] = starts[row] + static_cast<uint32_t>(i);
    return codes;
}();

// Owns the two virtual devices and the keymap, but only borrows the display, which has to stay
// connected until the destructor has sent its last requests.
class Devices {
public:
    Devices(wl_display* display, const Globals& globals, uint32_t width, uint32_t height)
        : m_display(display), m_width(width), m_height(height) {
        m_pointer =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards,
                                                                             globals.seat);
        // The keymap has to come before the first key, since the protocol makes a key event
        // without one an error.
        loadKeymap();
        settle();
    }

    void move(uint32_t x, uint32_t y) {
        // The position goes out as a share of the extent, which the compositor scales to its
        // layout: with 1920x1080, the point 960 540 is the middle. X and Y are the layout's pixels
        // only if the extent matches it.
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer, now(), x, y, m_width, m_height);
        zwlr_virtual_pointer_v1_frame(m_pointer);
        settle();
    }
    void button(bool down) {
        zwlr_virtual_pointer_v1_button(m_pointer, now(), BTN_LEFT,
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED
                                            : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(m_pointer);
        settle();
    }
    void scroll(int clicks) {
        zwlr_virtual_pointer_v1_axis_source(m_pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
        // The distance and the step count describe the same turn: 3 clicks send 45 units and 3
        // steps. Positive values scroll down, negative ones up.
        zwlr_virtual_pointer_v1_axis_discrete(m_pointer, now(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_int(15 * clicks), clicks);
        zwlr_virtual_pointer_v1_frame(m_pointer);
        settle();
    }
    // Presses the keys of "ctrl+shift+2" in order, then lets go of them in
    // reverse, with the modifier state a real keyboard would report.
    void combo(const std::string& text) {
        std::vector<std::string> names;
        size_t start = 0;
        while (true) {
            // Without a further plus sign, find returns npos and substr takes the rest, so
            // "escape" gives a single name. A trailing plus sign gives an empty name, which the
            // lookup below rejects.
            const size_t plus = text.find('+', start);
            names.push_back(text.substr(start, plus - start));
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
        // The mask follows the keys held. With Shift as bit 0 and Control as bit 2, "ctrl+shift+2"
        // goes 4, 5, 5 on the way down and 5, 4, 0 on the way up.
        uint32_t mods = 0;
        for (const std::string& name : names) {
            const auto code = keyCodes.find(name);
            if (code == keyCodes.end())
                die("unknown key " + name);
            key(code->second, true);
            mods |= modifierMask(name);
            // Modifier state is a request of its own, sent after the key that changes it and
            // before the next key, so "2" arrives with Ctrl and Shift already in effect.
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, mods, 0, 0, 0);
            settle();
        }
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            // The lookup cannot fail here: the loop above has found each of these names.
            key(keyCodes.at(*name), false);
            mods &= ~modifierMask(*name);
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, mods, 0, 0, 0);
            settle();
        }
    }

    ~Devices() {
        zwlr_virtual_pointer_v1_destroy(m_pointer);
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        // Waits until the compositor has handled the destroy requests, so they are not left in the
        // buffer when main disconnects.
        wl_display_roundtrip(m_display);
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
    }

private:
    // Compiles the US layout, keeps it for modifierMask and passes its text to the compositor
    // through a file descriptor.
    void loadKeymap() {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        m_keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        // The keymap holds its own reference to the context, so this one can go at once.
        xkb_context_unref(context);
        if (!m_keymap)
            die("no US keymap");
        char* text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The terminating null is written and counted too, so whoever maps the file can read it as
        // a C string.
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size))
            die("cannot hand over the keymap");
        std::free(text);
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<uint32_t>(size));
        // libwayland duplicates a descriptor when it queues the request, so this copy can be
        // closed before anything is sent.
        close(fd);
    }
    // Gives the bit a modifier has in the loaded keymap, and 0 for an ordinary key, which leaves
    // combo's mask as it was. It needs loadKeymap to have run.
    uint32_t modifierMask(const std::string& name) const {
        const char* modifier = name == "ctrl"    ? XKB_MOD_NAME_CTRL
                               : name == "shift" ? XKB_MOD_NAME_SHIFT
                               : name == "alt"   ? XKB_MOD_NAME_ALT
                                                 : nullptr;
        if (!modifier)
            return 0;
        return 1u << xkb_keymap_mod_get_index(m_keymap, modifier);
    }
    // Takes the evdev code as it is; xkb key codes are 8 higher. It does not settle, because combo
    // first sends the modifier state that belongs to the key.
    void key(uint32_t code, bool down) {
        zwp_virtual_keyboard_v1_key(m_keyboard, now(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    // Lets the compositor take each step before the next: a toolkit may drop
    // a press and release that arrive in one go.
    void settle() {
        // The round trip covers only the compositor. The pause after it gives the client that
        // receives the input time to read it.
        wl_display_roundtrip(m_display);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    wl_display* m_display;
    uint32_t m_width;
    uint32_t m_height;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    xkb_keymap* m_keymap = nullptr;
};

// Reads one argument of a step, or ends the program when the arguments run out. A minus sign wraps
// around: "-3" becomes 4294967293, which the cast to int in the scroll step turns back into -3.
uint32_t number(char** argv, int index, int argc) {
    if (index >= argc)
        die("a step lacks its numbers");
    return static_cast<uint32_t>(std::strtoul(argv[index], nullptr, 10));
}

} // namespace

int main(int argc, char** argv) {
    uint32_t width = 1920, height = 1080;
    int first = 1;
    // The option counts only as the first argument and with a value after it; anywhere else it is
    // taken for a step and ends the run as unknown.
    if (argc > 2 && std::strcmp(argv[1], "--extent") == 0) {
        if (std::sscanf(argv[2], "%ux%u", &width, &height) != 2)
            die("--extent takes WxH");
        first = 3;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        die("no Wayland display");
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    // One round trip is enough: the compositor announces its globals when the registry is created,
    // before it answers the sync behind this call.
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.pointers || !globals.keyboards)
        die("the compositor offers no virtual pointer or keyboard");
    {
        Devices devices(display, globals, width, height);
        for (int i = first; i < argc; ++i) {
            const std::string step = argv[i];
            if (step == "move") {
                devices.move(number(argv, i + 1, argc), number(argv, i + 2, argc));
                // Skips the step's numbers; the loop's own increment then passes its name.
                i += 2;
            } else if (step == "down" || step == "up") {
                devices.button(step == "down");
            } else if (step == "drag") {
                const uint32_t x1 = number(argv, i + 1, argc), y1 = number(argv, i + 2, argc);
                const uint32_t x2 = number(argv, i + 3, argc), y2 = number(argv, i + 4, argc);
                devices.move(x1, y1);
                devices.button(true);
                // A stop halfway gives the receiver motion with the button held before the end
                // point: from 100 100 to 300 200 it is at 200 150.
                devices.move((x1 + x2) / 2, (y1 + y2) / 2);
                devices.move(x2, y2);
                devices.button(false);
                i += 4;
            } else if (step == "scroll") {
                // Wheel events go to the surface under the pointer, so the pointer has to be there
                // first.
                devices.move(number(argv, i + 1, argc), number(argv, i + 2, argc));
                devices.scroll(static_cast<int>(number(argv, i + 3, argc)));
                i += 3;
            } else if (step == "key") {
                if (i + 1 >= argc)
                    die("key needs a combination");
                devices.combo(argv[++i]);
            } else if (step == "sleep") {
                std::this_thread::sleep_for(std::chrono::milliseconds(number(argv, ++i, argc)));
            } else {
                die("unknown step " + step);
            }
        }
    }
    wl_display_disconnect(display);
    return 0;
}
