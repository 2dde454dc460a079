// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ClipboardWriter.h"

#include <QObject>

#include <memory>

// The clipboard through wlroots' data-control protocol (sway and other
// wlroots compositors), which sets the selection without keyboard focus or an
// input serial. It runs on a Wayland connection of its own and serves what it
// put there until another program's selection replaces it.
class WlrClipboardWriter final : public QObject, public ClipboardWriter {
    Q_OBJECT
public:
    // None when the compositor does not offer the protocol.
    static std::unique_ptr<WlrClipboardWriter> connect();
    ~WlrClipboardWriter() override;

    void writeImage(const QByteArray& png, ClipboardLanded landed) override;
    void writeText(const QString& text, ClipboardLanded landed) override;

    struct Connection;

private:
    explicit WlrClipboardWriter(std::unique_ptr<Connection> connection);
    // False when the connection has gone and nothing was offered.
    bool offer(const QList<QByteArray>& mimeTypes, const QByteArray& data);
    void readEvents();

    std::unique_ptr<Connection> m_connection;
};
