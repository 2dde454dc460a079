// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/gnome/GnomeClipboardWriter.h"

#include "output/Pasteboard.h" // the same clipboard contents as every other copy
#include "platform/Clock.h"
#include "platform/wayland/gnome/GnomeClipboardOfferWindow.h"
#include "platform/wayland/gnome/KeyboardFocus.h"

#include <QClipboard>
#include <QGuiApplication>

#include <utility>

namespace {

void tell(const ClipboardLanded& landed, bool written) {
    if (landed)
        landed(written);
}

} // namespace

GnomeClipboardWriter::GnomeClipboardWriter(std::unique_ptr<KeyboardFocus> focus, Clock& clock,
                                           QObject* parent)
    : QObject(parent), m_focus(std::move(focus)), m_clock(clock) {
    connect(m_focus.get(), &KeyboardFocus::gained, this, [this] {
        if (m_pending)
            writePending();
    });
}

GnomeClipboardWriter::~GnomeClipboardWriter() {
    delete m_offer.data();
}

GnomeClipboardOfferWindow* GnomeClipboardWriter::offerWindow() const {
    return m_offer;
}

void GnomeClipboardWriter::writeImage(const QByteArray& png, ClipboardLanded landed) {
    write({[png](QClipboard& clipboard) { writeImageToPasteboard(clipboard, png); },
           std::move(landed)},
          QStringLiteral("Copy Image"));
}

// Text is only ever an upload's link.
void GnomeClipboardWriter::writeText(const QString& text, ClipboardLanded landed) {
    write({[text](QClipboard& clipboard) { writeTextToPasteboard(clipboard, text); },
           std::move(landed)},
          QStringLiteral("Copy Link"));
}

void GnomeClipboardWriter::write(Pending pending, const QString& offerTitle) {
    // The replaced write hears last, once this one is in place: what it
    // does on hearing may write again.
    std::optional<Pending> replaced = std::exchange(m_pending, std::move(pending));
    // Asked before a waiting offer goes: its window may be the one with the
    // keyboard.
    if (m_focus->held()) {
        writePending();
    } else {
        closeOffer();
        auto* offer = new GnomeClipboardOfferWindow(offerTitle);
        m_offer = offer;
        connect(offer, &GnomeClipboardOfferWindow::copyAsked, this,
                &GnomeClipboardWriter::askForCopy);
        connect(offer, &GnomeClipboardOfferWindow::dismissed, this,
                &GnomeClipboardWriter::dropPending);
        m_clock.callLater(offerTime, offer, [this, offer] {
            if (m_offer == offer)
                dropPending();
        });
        offer->present();
    }
    if (replaced)
        tell(replaced->landed, false);
}

void GnomeClipboardWriter::askForCopy() {
    if (m_focus->held())
        writePending();
    else if (m_offer)
        m_offer->activateWindow(); // the click's own input lets the desktop grant it
}

void GnomeClipboardWriter::writePending() {
    std::optional<Pending> pending = std::exchange(m_pending, std::nullopt);
    // The selection first: once the offer's window is gone, the keyboard,
    // and with it the right to set the selection, goes back to the window
    // the user was in.
    if (pending)
        pending->put(*QGuiApplication::clipboard());
    closeOffer();
    if (pending)
        tell(pending->landed, true);
}

void GnomeClipboardWriter::dropPending() {
    std::optional<Pending> pending = std::exchange(m_pending, std::nullopt);
    closeOffer();
    if (pending)
        tell(pending->landed, false);
}

void GnomeClipboardWriter::closeOffer() {
    if (GnomeClipboardOfferWindow* offer = m_offer.data()) {
        m_offer = nullptr;
        disconnect(offer, nullptr, this, nullptr);
        offer->hide();
        offer->deleteLater();
    }
}
