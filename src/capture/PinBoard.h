// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/StoredCapture.h"
#include "platform/PassingWindows.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class Clock;
class DevicePixelGeometry;
class EditorOutputs;
class PinWindow;
class QScreen;
class WindowPlacer;

// The captures pinned to the screen, and what their windows ask for carried
// out: a copy and a save through the editor's own outputs (so a copy reaches
// the clipboard on Wayland too, and a save says what the editor's does), and
// the editor again with the marks editable. Main thread only.
//
// A pin is what the user sees on the screen, so later captures show it like
// any other window, unless the user asks for pins to be hidden in captures:
// then hideForShot() takes them off the screen for the moment of a shot.
class PinBoard final : public QObject, public PassingWindows {
    Q_OBJECT
public:
    // Opens the editor over a stored capture, `delaySeconds` from now; false
    // when it cannot now (a capture is in progress), and the pin stays.
    using Reopen = std::function<bool(StoredCapture capture, double delaySeconds)>;

    // `placer` places windows where Qt cannot (a Wayland compositor that lets
    // a program ask); `exactGeometry` gives windows whole pixels where Qt's
    // points cannot (X11 at a fractional scale). Both may be null; all of
    // them outlive the board.
    PinBoard(EditorOutputs& outputs, Clock& clock, Reopen reopen, WindowPlacer* placer = nullptr,
             DevicePixelGeometry* exactGeometry = nullptr, QObject* parent = nullptr);
    ~PinBoard() override;

    // Pins `shown` (the capture with its marks drawn in) where `capture.area`
    // lies on `screen`, pixel for pixel at the capture's scale, and keeps
    // `capture` to open in the editor again.
    PinWindow* pin(StoredCapture capture, QImage shown, QScreen* screen);

    // The pins that are up, oldest first.
    QList<PinWindow*> pins() const;
    void closeAll();

    // Asked at each capture: whether it leaves the pins out (the user's
    // setting, which may change at any time); none: never.
    void setHidesInCaptures(std::function<bool()> hides) { m_hidesInCaptures = std::move(hides); }

    // Takes the pins off the screen for a shot when they are to be left out
    // of captures; false when none was taken down.
    bool hideForShot() override;
    void showAfterShot() override;

Q_SIGNALS:
    // A pin came or went.
    void pinsChanged();

private:
    struct Pinned {
        QPointer<PinWindow> window;
        StoredCapture capture;
    };

    void place(PinWindow& window, QScreen* screen, QRectF area);
    void reopen(PinWindow* window);
    const Pinned* find(const PinWindow* window) const;
    void forget(const QObject* window);

    EditorOutputs& m_outputs;
    Clock& m_clock;
    Reopen m_reopen;
    WindowPlacer* m_placer;
    DevicePixelGeometry* m_exactGeometry;
    QList<Pinned> m_pinned;
    QList<QPointer<PinWindow>> m_hiddenForShot;
    std::function<bool()> m_hidesInCaptures;
};
