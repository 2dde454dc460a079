// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ShortcutRecorder.h"

#include "shortcuts/KeyCodes.h"
#include "shortcuts/ShortcutSettings.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
// Makes a push button record one key combination for its action. A click releases the hot keys and
// installs an event filter on the application, which hands key presses to handleRecordedKey(): it
// skips modifiers and repeats, cancels on Escape, beeps at unusable keys and gives the rest to the
// store. Recording ends through stopRecording() in every case, which registers the hot keys again
// and does nothing when called twice. What the button shows is rebuilt by updateLabel() from the
// recording flag, the store and the two reasons kept here.
bool isEscape(const QKeyEvent& event) {
    // Where the event yields a key code, that alone decides; Qt's key is asked only when there is
    // none.
    if (const std::optional<quint32> code = virtualKeyCode(event))
        return *code == VirtualKey::escape;
    return event.key() == Qt::Key_Escape;
}
} // namespace

ShortcutRecorder::ShortcutRecorder(HotKeyAction action, ShortcutSettings& settings,
                                   std::function<void()> beep, QWidget* parent)
    : QPushButton(parent), m_action(action), m_settings(settings),
      m_beep(beep ? std::move(beep) : [] { QApplication::beep(); }) {
    QFont font = this->font();
    font.setWeight(QFont::Medium);
    setFont(font);
    setMinimumWidth(110);
    setAccessibleName(title(action));
    // A second click cancels: the recording ends and the stored shortcut stays.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_recording)
            stopRecording();
        else
            startRecording();
    });
    connect(&m_settings, &ShortcutSettings::shortcutsChanged, this, &ShortcutRecorder::updateLabel);
    connect(&m_settings, &ShortcutSettings::messageChanged, this,
            &ShortcutRecorder::forgetRefusalOfOthers);
    updateLabel();
}

// A recorder destroyed while listening would otherwise leave the hot keys unregistered. The store
// is used here, so it must outlive the recorder.
ShortcutRecorder::~ShortcutRecorder() {
    stopRecording();
}

void ShortcutRecorder::startRecording() {
    if (m_recording)
        return;
    // Must come before unregisterAll(): stopping the other recorder registers the hot keys again,
    // and in the reverse order they would be live while this one listens.
    if (s_listening && s_listening != this)
        s_listening->stopRecording();
    m_settings.clearMessage();
    m_settings.unregisterAll();
    m_recording = true;
    s_listening = this;
    // The application's own key events, whichever of its widgets has the
    // focus: nothing is grabbed from the rest of the desktop.
    qApp->installEventFilter(this);
    updateLabel();
}

void ShortcutRecorder::stopRecording() {
    if (!m_recording)
        return;
    qApp->removeEventFilter(this);
    // Cleared before updateLabel(), which would otherwise keep the prompt and the accent colour.
    m_recording = false;
    if (s_listening == this)
        s_listening = nullptr;
    updateLabel();
    m_settings.registerAll();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!m_recording)
        return QPushButton::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so that no menu or window shortcut fires on the way.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // The press is swallowed whatever becomes of it, so Space or Return can't also press the
        // focused button and Tab doesn't move the focus.
        handleRecordedKey(*static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease:
        return true;
    default:
        return QPushButton::eventFilter(watched, event);
    }
}

void ShortcutRecorder::handleRecordedKey(const QKeyEvent& event) {
    // Modifiers alone are the start of a combination, not a key of their own.
    switch (event.key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return;
    default:
        break;
    }
    // A key still held from before the recording, such as the Space that clicked the button, is
    // not taken as the new shortcut, and an unusable key held down beeps once.
    if (event.isAutoRepeat())
        return;
    // Tested before the shortcut is made and without regard to modifiers, so Ctrl+Esc cancels too
    // and Escape can't be recorded.
    if (isEscape(event)) {
        stopRecording();
        return;
    }
    const std::optional<Shortcut> shortcut = Shortcut::fromKeyEvent(event);
    if (!shortcut) {
        // The recording goes on after the beep, so the user can try other keys at once.
        m_beep();
        return;
    }
    // Ends before the store is asked: if it refuses, the hot keys are already registered again and
    // the button is back to showing the stored shortcut.
    stopRecording();
    if (!m_settings.setShortcut(*shortcut, m_action)) {
        // Kept as a copy, so that forgetRefusalOfOthers() can tell this message from a later one.
        m_refusal = m_settings.message();
        updateLabel();
    }
}

void ShortcutRecorder::setProblem(const QString& problem) {
    m_problem = problem;
    updateLabel();
}

void ShortcutRecorder::forgetRefusalOfOthers() {
    // The refusal lasts only while the store shows the same text; a different message or a cleared
    // one drops it from the description.
    if (m_refusal.isEmpty() || m_settings.message() == m_refusal)
        return;
    m_refusal.clear();
    updateLabel();
}

// The filter covers the whole application, so a hidden button still recording would go on
// swallowing the keys meant for other windows.
void ShortcutRecorder::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    stopRecording();
}

void ShortcutRecorder::updateLabel() {
    const QString text =
        m_recording ? recordingText : m_settings.shortcut(m_action).displayString();
    setText(text);
    // The button is named after its action; what it shows, and what went
    // wrong with it, is its description, so a screen reader says both.
    QStringList description{text};
    if (!m_recording) {
        for (const QString& why : {m_refusal, m_problem})
            if (!why.isEmpty())
                description << why;
    }
    // The parts are the keys, then the refusal, then the lasting problem, with empty ones left
    // out; while recording there is only the prompt.
    setAccessibleDescription(description.join(QStringLiteral(". ")));
    // The accent colour marks the one button that listens.
    QPalette palette;
    if (m_recording) {
        const QPalette base = QApplication::palette(this);
        palette.setColor(QPalette::Button, base.color(QPalette::Highlight));
        palette.setColor(QPalette::ButtonText, base.color(QPalette::HighlightedText));
    }
    // Outside a recording the palette is empty, which drops both overrides and lets the button
    // inherit its colours again.
    setPalette(palette);
}
