// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenOverlay.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

// Pictures on the overlay layer of the wlroots layer shell, which sway and
// KWin offer: the compositor puts each exactly where asked, above every
// window, and gives it no input (its input region is empty) and no keyboard.
// It runs on a Wayland connection of its own (Qt keeps its connection to
// itself and has no layer shell), and draws each picture into a buffer of
// shared memory once.
class WlrLayerShellOverlay final : public QObject, public ScreenOverlay {
    Q_OBJECT
public:
    // None when there is no Wayland display or it offers no layer shell.
    static std::unique_ptr<WlrLayerShellOverlay> connect();
    ~WlrLayerShellOverlay() override;

    std::unique_ptr<OverlayPicture> show(const QImage& picture, QRect rect,
                                         const QScreen& screen) override;

    struct Connection;

private:
    explicit WlrLayerShellOverlay(std::unique_ptr<Connection> connection);
    void readEvents();

    std::unique_ptr<Connection> m_connection;
    QSocketNotifier* m_notifier = nullptr; // a child
};
