// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ScreenRecordingRow.h"

#include "platform/Clock.h"
#include "platform/ScreenCapture.h"
#include "windows/SettingsStyle.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace settings_style;

namespace {
// Shows a permission as a symbol, a line of text and a button, in one of two modes chosen by the
// constructor. Without a store the row follows ScreenCapture::preflight(); with one it follows the
// stored consent. While the row is visible a timer chain calls refresh(), which reads the current
// state and redraws only on a change. The buttons refresh too, so their effect shows without
// waiting for the next tick.
const QString allowedText = QStringLiteral("Allowed");
// Wording for a system with a recording permission; X11 has none, so there
// the row always reads "Allowed". Wayland's row speaks of the portal instead.
const QString neededText =
    QStringLiteral("Needed to take screenshots. The system may ask you to reopen Tavik, "
                   "that's normal.");
} // namespace

// Leaves m_store null, which is how refresh() knows to ask the capture. An empty `openUrl` is
// replaced here, so m_openUrl can be called without a check.
ScreenRecordingRow::ScreenRecordingRow(ScreenCapture& capture, Clock& clock,
                                       std::optional<QUrl> settingsUrl, UrlOpener openUrl,
                                       QWidget* parent)
    : QWidget(parent), m_capture(capture), m_clock(clock), m_settingsUrl(std::move(settingsUrl)),
      m_openUrl(openUrl ? std::move(openUrl)
                        : UrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })),
      m_hasAccess(capture.preflight()) {
    QHBoxLayout* row = build(QStringLiteral("Screen Recording permission"));

    m_allow = new QPushButton(QStringLiteral("Allow…"), this);
    m_allow->setAccessibleName(QStringLiteral("Allow…"));
    m_allow->setAccessibleDescription(QStringLiteral("Allow Tavik to record the screen"));
    row->addWidget(m_allow, 0, Qt::AlignTop);
    connect(m_allow, &QPushButton::clicked, this, [this] { requestScreenRecording(); });

    updateContents();
}

// Creates no Allow button, so updateContents() must not run in this mode; refresh() keeps to
// updateConsent() whenever m_store is set.
ScreenRecordingRow::ScreenRecordingRow(ScreenCapture& capture, Clock& clock,
                                       ScreenshotPermissionStore& store, QWidget* parent)
    : QWidget(parent), m_capture(capture), m_clock(clock), m_store(&store),
      m_consent(store.consent()) {
    QHBoxLayout* row = build(QStringLiteral("Screenshot permission"));

    m_askAgain = new QPushButton(QStringLiteral("Ask Again"), this);
    m_askAgain->setAccessibleName(QStringLiteral("Ask Again"));
    m_askAgain->setAccessibleDescription(
        QStringLiteral("Forget the refusal, so your desktop asks at the next screenshot"));
    row->addWidget(m_askAgain, 0, Qt::AlignTop);
    connect(m_askAgain, &QPushButton::clicked, this, [this] {
        m_store->forgetRefusal();
        refresh();
    });

    updateConsent();
}

// Has to run before the first update, since it creates the symbol and detail labels the updates
// write to. The caller appends its own button to the returned row.
QHBoxLayout* ScreenRecordingRow::build(const QString& title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignTop);

    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(16, 16);
    row->addWidget(m_symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(title, this));
    m_detail = captionLabel({}, CaptionTone::secondary, this);
    texts->addWidget(m_detail);
    // The texts take all spare width, which pushes the button to the far edge.
    row->addLayout(texts, 1);
    return row;
}

void ScreenRecordingRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event can come again without a hide between, for instance when a window is restored,
    // and would start a second chain.
    if (m_ticking)
        return;
    m_ticking = true;
    scheduleTick();
}

void ScreenRecordingRow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_ticking = false;
    // If the row is hidden and shown within a second, the waiting tick still carries 0 while the
    // new chain carries 1, so the old one ends without scheduling another.
    ++m_tickGeneration;
}

// Each call arranges a single tick, and the tick arranges the next after refreshing. The first
// reading therefore comes one second after the row is shown.
void ScreenRecordingRow::scheduleTick() {
    const quint64 generation = m_tickGeneration;
    m_clock.callLater(1s, this, [this, generation] {
        if (generation != m_tickGeneration)
            return;
        refresh();
        scheduleTick();
    });
}

void ScreenRecordingRow::refresh() {
    if (!m_store) {
        setHasAccess(m_capture.preflight());
        return;
    }
    const std::optional<ScreenshotConsent> consent = m_store->consent();
    // An unchanged answer leaves the labels alone, as this runs every second.
    if (consent == m_consent)
        return;
    m_consent = consent;
    updateConsent();
}

void ScreenRecordingRow::updateConsent() {
    const ScreenshotPermissionTexts texts = screenshotPermissionTexts(m_consent);
    // A stored refusal is the one state that stops a capture; otherwise the
    // desktop allows it or asks.
    const QIcon icon = texts.offersAskAgain ? exclamationmarkCircleFill(warningColor())
                                            : checkmarkCircleFill(successColor());
    // Rendered for the row's pixel density, so the 16 x 16 symbol stays sharp on a dense screen.
    m_symbol->setPixmap(icon.pixmap(QSize(16, 16), devicePixelRatioF()));
    m_symbol->setAccessibleName(texts.state);
    m_detail->setText(texts.detail);
    m_askAgain->setVisible(texts.offersAskAgain);
}

void ScreenRecordingRow::setHasAccess(bool hasAccess) {
    if (m_hasAccess == hasAccess)
        return;
    m_hasAccess = hasAccess;
    updateContents();
}

// Symbol, accessible name, text and button all follow m_hasAccess, so it must be set before this
// is called.
void ScreenRecordingRow::updateContents() {
    const QIcon icon = m_hasAccess ? checkmarkCircleFill(successColor())
                                   : exclamationmarkCircleFill(warningColor());
    m_symbol->setPixmap(icon.pixmap(QSize(16, 16), devicePixelRatioF()));
    m_symbol->setAccessibleName(m_hasAccess ? allowedText : QStringLiteral("Not allowed"));
    m_detail->setText(m_hasAccess ? allowedText : neededText);
    m_allow->setVisible(!m_hasAccess);
}

// The first click only triggers the system's own prompt. From the second on, if access is still
// missing and an address is known, the system's settings are opened as well.
QCoro::Task<> ScreenRecordingRow::requestScreenRecording() {
    const bool firstTime = !m_askedOnce;
    m_askedOnce = true;
    // The row can be destroyed while the coroutine waits, so no member may be touched afterwards
    // until this pointer has been checked.
    QPointer<ScreenRecordingRow> self(this);
    // Listing the screens is what makes a system that asks show its prompt;
    // the answer itself is not needed.
    co_await m_capture.displays();
    if (!self)
        co_return;
    // Brings m_hasAccess up to date; the test below would otherwise use the value from before the
    // prompt.
    refresh();
    if (!m_hasAccess && !firstTime && m_settingsUrl)
        m_openUrl(*m_settingsUrl);
}
