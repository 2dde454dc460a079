// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HotKeys.h"

#include <QAbstractNativeEventFilter>

#include <map>
#include <memory>

// Hot keys as passive key grabs on the root window, made on Qt's own X
// connection so that the presses arrive in Qt's event stream.
class X11HotKeys final : public HotKeys, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Needs a QGuiApplication on the xcb platform.
    explicit X11HotKeys(QObject* parent = nullptr);
    ~X11HotKeys() override;

    // Whether the running application is on Qt's xcb platform, which the
    // back-end needs (not the case under Wayland or offscreen).
    static bool isAvailable();

    int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) override;
    int registerCommandLetter(quint32 id, int qtLetter, quint32 modifiers) override;
    void unregisterHotKey(quint32 id) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    struct Keyboard;
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };
    int take(quint32 id, Grab grab);
    void ungrab(const Grab& grab);

    std::unique_ptr<Keyboard> m_keyboard;
    std::map<quint32, Grab> m_grabs;
};
