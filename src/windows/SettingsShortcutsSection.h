// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"

#include <QGroupBox>

#include <array>
#include <functional>

class QLabel;
class QToolButton;
class ShortcutRecorder;
class ShortcutSettings;

// "Shortcuts": a recorder and a reset button per action, the failure caption
// of each row, the store's message and the hint, all following the store.
class SettingsShortcutsSection final : public QGroupBox {
    Q_OBJECT
public:
    SettingsShortcutsSection(ShortcutSettings& settings, std::function<void()> beep = {},
                             QWidget* parent = nullptr);

    ShortcutRecorder* recorder(HotKeyAction action) const { return row(action).recorder; }
    QToolButton* resetButton(HotKeyAction action) const { return row(action).reset; }
    QLabel* failureCaption(HotKeyAction action) const { return row(action).failure; }
    QLabel* messageCaption() const { return m_message; }

    // Where the usual reason is not the one: says why under each failed row.
    void setFailureText(const std::function<QString(HotKeyAction)>& text);
    // A row of the desktop's own below the hint.
    void addFooter(QWidget* footer);
    // Hidden while the desktop runs the keys from its own shortcuts: it
    // refuses them to Tavik then, and that is no failure.
    void setFailuresShown(bool shown);

    static inline const QString failureText = QStringLiteral(
        "This shortcut doesn't work \u2014 another app is using it. Click and choose a new one.");
    static inline const QString hintText =
        QStringLiteral("Click a shortcut, then press the new keys. Use Ctrl, Super or Alt "
                       "(F1\u2013F12 work alone). Esc cancels.");

private:
    struct Row {
        ShortcutRecorder* recorder = nullptr;
        QToolButton* reset = nullptr;
        QLabel* failure = nullptr;
    };
    const Row& row(HotKeyAction action) const { return m_rows[indexOf(action)]; }
    void updateResetButtons();
    void updateFailures();
    void updateMessage();

    ShortcutSettings& m_settings;
    std::array<Row, hotKeyActionCount> m_rows{};
    QLabel* m_message = nullptr;
    bool m_failuresShown = true;
};
