// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11HotKeys.h"

#include "platform/CaptureTrace.h"
#include "platform/x11/LetterKeys.h"
#include "shortcuts/KeyCodes.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <optional>

namespace {

constexpr xcb_keysym_t numLockKeysym = 0xff7f;
constexpr xcb_keysym_t altKeysym = 0xffe9;   // Alt_L
constexpr xcb_keysym_t superKeysym = 0xffeb; // Super_L

// The modifier bit (Mod1..Mod5 or a core bit) that a keysym's key is mapped
// to, or 0 when it is not a modifier in this session.
quint16 modifierBitOf(xcb_connection_t* connection, xcb_key_symbols_t* symbols,
                      xcb_keysym_t keysym) {
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!keycodes)
        return 0;
    quint16 bit = 0;
    xcb_get_modifier_mapping_reply_t* mapping =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (mapping) {
        const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && bit == 0; ++modifier) {
            for (int i = 0; i < perModifier && bit == 0; ++i) {
                const xcb_keycode_t code = map[modifier * perModifier + i];
                for (xcb_keycode_t* k = keycodes; code != 0 && *k != XCB_NO_SYMBOL; ++k) {
                    if (*k == code) {
                        bit = quint16(1u << modifier);
                        break;
                    }
                }
            }
        }
        free(mapping);
    }
    free(keycodes);
    return bit;
}

} // namespace

// What the session's keyboard looks like: the X keycode of each physical key
// and the modifier bits that Alt, Super and NumLock are mapped to.
struct X11HotKeys::Keyboard {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    quint16 altBit = XCB_MOD_MASK_1;
    quint16 superBit = XCB_MOD_MASK_4;
    quint16 numLockBit = XCB_MOD_MASK_2;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;

    Keyboard() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        Q_ASSERT_X(x11, "X11HotKeys", "needs the xcb platform");
        connection = x11->connection();
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

        if (xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection)) {
            if (quint16 bit = modifierBitOf(connection, symbols, altKeysym))
                altBit = bit;
            if (quint16 bit = modifierBitOf(connection, symbols, superKeysym))
                superBit = bit;
            if (quint16 bit = modifierBitOf(connection, symbols, numLockKeysym))
                numLockBit = bit;
            xcb_key_symbols_free(symbols);
        }

        // The XKB key name finds the physical key on any server, whatever
        // keycodes its keymap uses; the evdev numbering is the fallback.
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (context && xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                   XKB_X11_MIN_MINOR_XKB_VERSION,
                                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr,
                                                   nullptr, nullptr, nullptr)) {
            const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
            if (device >= 0)
                keymap = xkb_x11_keymap_new_from_device(context, connection, device,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
    }

    ~Keyboard() {
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }

    xcb_keycode_t keycodeFor(quint32 virtualKeyCode) const {
        const PhysicalKey* key = physicalKeyForVirtualKeyCode(virtualKeyCode);
        if (!key)
            return 0;
        if (keymap) {
            const xkb_keycode_t found = xkb_keymap_key_by_name(keymap, key->xkbName);
            if (found != XKB_KEYCODE_INVALID && found <= 255)
                return xcb_keycode_t(found);
        }
        return xcb_keycode_t(key->x11Keycode);
    }

    // The layout in use now, asked afresh: the user may have switched
    // layouts since Tavik started.
    std::optional<xcb_keycode_t> keycodeTyping(int qtLetter) const {
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        if (!context || device < 0)
            return std::nullopt;
        xkb_keymap* current = xkb_x11_keymap_new_from_device(context, connection, device,
                                                             XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!current)
            return std::nullopt;
        std::optional<xcb_keycode_t> found;
        if (xkb_state* state = xkb_x11_state_new_from_device(current, connection, device)) {
            const xkb_layout_index_t layout =
                xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
            if (const auto key = keycodeTypingLetter(current, layout, qtLetter))
                found = xcb_keycode_t(*key);
            xkb_state_unref(state);
        }
        xkb_keymap_unref(current);
        return found;
    }

    quint16 modifiersFor(quint32 carbonMask) const {
        quint16 mask = 0;
        if (carbonMask & CarbonModifier::command)
            mask |= XCB_MOD_MASK_CONTROL;
        if (carbonMask & CarbonModifier::shift)
            mask |= XCB_MOD_MASK_SHIFT;
        if (carbonMask & CarbonModifier::option)
            mask |= altBit;
        if (carbonMask & CarbonModifier::control)
            mask |= superBit;
        return mask;
    }

    // The bits a press may carry on top of the combination: Caps Lock and
    // NumLock change nothing about which hot key was meant.
    std::array<quint16, 4> lockVariants() const {
        return {0, XCB_MOD_MASK_LOCK, numLockBit, quint16(XCB_MOD_MASK_LOCK | numLockBit)};
    }

    quint16 significant() const {
        return XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | altBit | superBit;
    }
};

X11HotKeys::X11HotKeys(QObject* parent)
    : HotKeys(parent), m_keyboard(std::make_unique<Keyboard>()) {
    qGuiApp->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys() {
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    for (const auto& [id, grab] : m_grabs)
        ungrab(grab);
    xcb_flush(m_keyboard->connection);
}

int X11HotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) {
    return take(id, Grab{m_keyboard->keycodeFor(keyCode), m_keyboard->modifiersFor(modifiers)});
}

int X11HotKeys::registerCommandLetter(quint32 id, int qtLetter, quint32 modifiers) {
    const std::optional<xcb_keycode_t> keycode = m_keyboard->keycodeTyping(qtLetter);
    if (!keycode)
        return HotKeys::registerCommandLetter(id, qtLetter, modifiers);
    return take(id, Grab{*keycode, m_keyboard->modifiersFor(modifiers)});
}

int X11HotKeys::take(quint32 id, Grab grab) {
    unregisterHotKey(id);
    if (grab.keycode == 0)
        return unknownKey;
    // X refuses a grab only when another client holds it: a second grab of
    // the same combination by this connection succeeds and would be shared
    // by both ids, so the first ungrab would take the key from the other.
    for (const auto& [otherId, held] : m_grabs) {
        if (held.keycode == grab.keycode && held.modifiers == grab.modifiers)
            return heldByThisProgram;
    }

    xcb_connection_t* connection = m_keyboard->connection;
    std::array<xcb_void_cookie_t, 4> cookies{};
    const auto variants = m_keyboard->lockVariants();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // owner_events false: the press always reports to the root window,
        // even while one of this program's own windows has the focus.
        cookies[i] =
            xcb_grab_key_checked(connection, 0, m_keyboard->root, grab.modifiers | variants[i],
                                 grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    // Another client's grab of the same combination is refused at once with
    // BadAccess; checking every variant keeps the error out of Qt's stream.
    int status = accepted;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            if (status == accepted)
                status = error->error_code;
            free(error);
        }
    }
    if (status != accepted) {
        ungrab(grab);
        xcb_flush(connection);
        return status;
    }
    m_grabs[id] = grab;
    return accepted;
}

void X11HotKeys::unregisterHotKey(quint32 id) {
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    ungrab(found->second);
    m_grabs.erase(found);
    xcb_flush(m_keyboard->connection);
}

void X11HotKeys::ungrab(const Grab& grab) {
    for (const quint16 variant : m_keyboard->lockVariants())
        xcb_ungrab_key(m_keyboard->connection, grab.keycode, m_keyboard->root,
                       grab.modifiers | variant);
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // Only the press: the release may go to whichever window has the focus.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->event != m_keyboard->root)
        return false;
    const quint16 modifiers = press->state & m_keyboard->significant();
    for (const auto& [id, grab] : m_grabs) {
        if (grab.keycode == press->detail && grab.modifiers == modifiers) {
            traceCaptureStep("hot key pressed");
            Q_EMIT pressed(id);
            return true;
        }
    }
    return false;
}

bool X11HotKeys::isAvailable() {
    return qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr;
}
