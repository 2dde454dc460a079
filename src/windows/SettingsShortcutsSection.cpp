// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SettingsShortcutsSection.h"

#include "shortcuts/ShortcutSettings.h"
#include "windows/SettingsStyle.h"
#include "windows/ShortcutRecorder.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace settings_style;

// Lays out one row per hot key action, with a recorder, a reset button and a failure caption, then
// a shared message, a hint and any footers. ShortcutSettings holds the actual state: the reset
// button changes it, and its signals drive the update methods, which read it back into the
// widgets. The updates also run once at the end, because the signals report only later changes.
// Failures appear only while m_failuresShown allows it.
SettingsShortcutsSection::SettingsShortcutsSection(ShortcutSettings& settings,
                                                   std::function<void()> beep, QWidget* parent)
    : QGroupBox(QStringLiteral("Shortcuts"), parent), m_settings(settings) {
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    for (HotKeyAction action : allHotKeyActions) {
        // Rows are stored by indexOf(action), so the update methods can find them by action alone.
        Row& row = m_rows[indexOf(action)];
        row.recorder = new ShortcutRecorder(action, settings, beep, this);

        const QString resetText =
            QStringLiteral("Reset to ") + defaultShortcut(action).displayString();
        row.reset = new QToolButton(this);
        row.reset->setAutoRaise(true);
        row.reset->setIcon(arrowCounterclockwise(palette().color(QPalette::ButtonText)));
        row.reset->setToolTip(resetText);
        row.reset->setAccessibleName(resetText);
        // Hidden, it keeps its place: the recorders stay aligned in a column.
        QSizePolicy policy = row.reset->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        row.reset->setSizePolicy(policy);
        // The action is captured by value, as the loop variable is gone by the time of a click.
        connect(row.reset, &QToolButton::clicked, this,
                [this, action] { m_settings.reset(action); });

        auto* field = new QHBoxLayout;
        field->setSpacing(6);
        field->addWidget(row.recorder, 0, Qt::AlignVCenter);
        field->addWidget(row.reset, 0, Qt::AlignVCenter);
        field->addStretch();

        // The `::` is needed because QGroupBox has a title() of its own that would hide the free
        // function.
        auto* label = new QLabel(::title(action), this);
        label->setBuddy(row.recorder);
        form->addRow(label, field);

        row.failure = captionLabel(failureText, CaptionTone::failure, this);
        form->addRow(row.failure);
    }
    m_message = captionLabel({}, CaptionTone::warning, this);
    form->addRow(m_message);
    form->addRow(captionLabel(hintText, CaptionTone::secondary, this));

    connect(&settings, &ShortcutSettings::shortcutsChanged, this,
            &SettingsShortcutsSection::updateResetButtons);
    connect(&settings, &ShortcutSettings::failedChanged, this,
            &SettingsShortcutsSection::updateFailures);
    connect(&settings, &ShortcutSettings::messageChanged, this,
            &SettingsShortcutsSection::updateMessage);
    updateResetButtons();
    updateFailures();
    updateMessage();
}

// Replaces the captions' wording for each action. The recorders hold a copy of that text, so
// updateFailures() must run again to pass the new one on.
void SettingsShortcutsSection::setFailureText(const std::function<QString(HotKeyAction)>& text) {
    for (HotKeyAction action : allHotKeyActions)
        row(action).failure->setText(text(action));
    updateFailures();
}

void SettingsShortcutsSection::addFooter(QWidget* footer) {
    // The cast relies on the constructor having installed a QFormLayout. Each footer goes below
    // what is already there, so they appear in the order they were added.
    static_cast<QFormLayout*>(layout())->addRow(footer);
}

// Only switches the display: the settings still record which actions failed, so turning it on
// again brings those captions back.
void SettingsShortcutsSection::setFailuresShown(bool shown) {
    m_failuresShown = shown;
    updateFailures();
}

void SettingsShortcutsSection::updateResetButtons() {
    // The button is offered only where the shortcut differs from its default.
    for (HotKeyAction action : allHotKeyActions)
        row(action).reset->setVisible(m_settings.shortcut(action) != defaultShortcut(action));
}

void SettingsShortcutsSection::updateFailures() {
    for (HotKeyAction action : allHotKeyActions) {
        const Row& failed = row(action);
        // Both conditions must hold, and the caption and the recorder use the same result, so the
        // two do not disagree.
        const bool shown = m_failuresShown && m_settings.hasFailed(action);
        failed.failure->setVisible(shown);
        failed.recorder->setProblem(shown ? failed.failure->text() : QString());
    }
}

void SettingsShortcutsSection::updateMessage() {
    m_message->setText(m_settings.message());
    // An empty message hides the label, so no blank row is left in the form.
    m_message->setVisible(!m_settings.message().isEmpty());
}
