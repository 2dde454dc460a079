// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"

#include <QPointer>
#include <QPushButton>

#include <functional>

class ShortcutSettings;

// The button of a shortcut row: shows the action's shortcut and, once
// clicked, records the next acceptable key press of this application as its
// new one. The three hot keys are released meanwhile, so a combination that
// is bound now reaches the recorder instead of starting a capture.
class ShortcutRecorder final : public QPushButton {
    Q_OBJECT
public:
    static inline const QString recordingText = QStringLiteral("Press keys…");

    // `beep` is the system alert sound by default.
    ShortcutRecorder(HotKeyAction action, ShortcutSettings& settings,
                     std::function<void()> beep = {}, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    HotKeyAction action() const { return m_action; }
    bool isRecording() const { return m_recording; }

    void startRecording();
    void stopRecording();

    // Why the shortcut does not work, as the caption under the row says;
    // empty while it works. A screen reader hears it after the keys.
    void setProblem(const QString& problem);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void handleRecordedKey(const QKeyEvent& event);
    void updateLabel();
    void forgetRefusalOfOthers();

    HotKeyAction m_action;
    ShortcutSettings& m_settings;
    std::function<void()> m_beep;
    bool m_recording = false;
    QString m_problem;
    // The store's message about this recorder's last keys while the store
    // still shows it: why they were not taken.
    QString m_refusal;

    // One recorder listens at a time: a second one starting ends the first,
    // so the hot keys are never registered again under a listening recorder.
    static inline QPointer<ShortcutRecorder> s_listening;
};
