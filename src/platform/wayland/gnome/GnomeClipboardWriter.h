// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ClipboardWriter.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class GnomeClipboardOfferWindow;
class Clock;
class KeyboardFocus;
class QClipboard;

// The clipboard on a Wayland desktop that offers no clipboard protocol of its
// own (GNOME's Mutter) and takes a selection only from the client with the
// keyboard. While one of Tavik's windows has it, a write goes through Qt's
// clipboard at once. Otherwise it waits, and a small window of Tavik's offers
// it: the write goes through the moment that window (or any of Tavik's) gets
// the keyboard, which a desktop gives a new window unless it prevents focus
// stealing; then a click on its button gives it. A newer write replaces a
// waiting one; the offer goes after `offerTime` or on Escape, copying
// nothing.
class GnomeClipboardWriter final : public QObject, public ClipboardWriter {
    Q_OBJECT
public:
    GnomeClipboardWriter(std::unique_ptr<KeyboardFocus> focus, Clock& clock,
                         QObject* parent = nullptr);
    // A write still waiting is dropped without word: the program is ending.
    ~GnomeClipboardWriter() override;

    void writeImage(const QByteArray& png, ClipboardLanded landed) override;
    void writeText(const QString& text, ClipboardLanded landed) override;

    // The window offering a waiting write; none when nothing waits.
    GnomeClipboardOfferWindow* offerWindow() const;

    // Long enough to come back to the desk for a link that took a while.
    static constexpr std::chrono::seconds offerTime{60};

private:
    struct Pending {
        std::function<void(QClipboard&)> put;
        ClipboardLanded landed;
    };
    void write(Pending pending, const QString& offerTitle);
    void writePending();
    void dropPending();
    void askForCopy();
    void closeOffer();

    std::unique_ptr<KeyboardFocus> m_focus;
    Clock& m_clock;
    std::optional<Pending> m_pending;
    QPointer<GnomeClipboardOfferWindow> m_offer;
};
