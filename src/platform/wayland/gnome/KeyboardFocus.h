// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Whether one of Tavik's windows has the keyboard, and word when one gets it.
// A Wayland compositor without a clipboard protocol of its own takes a
// selection only from the client with the keyboard.
class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyboardFocus() override = default;
    virtual bool held() const = 0;
Q_SIGNALS:
    void gained();
};

// Qt's focus window: Qt sets it when the compositor's keyboard enters one of
// the program's surfaces.
class QtKeyboardFocus final : public KeyboardFocus {
    Q_OBJECT
public:
    explicit QtKeyboardFocus(QObject* parent = nullptr);
    bool held() const override;
};
