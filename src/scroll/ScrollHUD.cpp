// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/ScrollHUD.h"

#include "annotation/Fonts.h"
#include "scroll/HudPlacement.h"
#include "widgets/FloatingSurface.h"
#include "widgets/ToolbarControls.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

constexpr double cornerRadius = 10;
constexpr double buttonCornerRadius = 6;
constexpr int buttonHeight = 28;
constexpr int buttonMinWidth = 54;
// Room on each side of a button's title, as a bezel button leaves.
constexpr int titlePadding = 8;

// A one-line label that cuts its text at the end with an ellipsis instead of
// growing, so the buttons beside it keep their size. text() stays whole, and
// so does what assistive technology reads.
class ElidingLabel final : public QLabel {
public:
    ElidingLabel() {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    QString shownText() const {
        return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    }

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }
};

void setTitle(QAbstractButton& button, const QString& title) {
    button.setText(title);
    button.setToolTip(title);
    // The toolbar's fixed 30 points would cut the title: as wide as the title
    // needs, never under the minimum, and always the toolbar's height.
    const int titleWidth = button.fontMetrics().horizontalAdvance(title) + 2 * titlePadding;
    button.setMinimumSize(std::max(buttonMinWidth, titleWidth), buttonHeight);
}

ClosureButton* makeTitledButton(const QString& title, const QString& accessibleName,
                                std::function<void()> handler) {
    ClosureButton* button = makeToolbarButton(QIcon(), title, std::move(handler));
    button->setIcon(QIcon());
    button->setFont(uiFont(12, QFont::DemiBold));
    button->setAccessibleName(accessibleName);
    // The panel never has the keyboard, the page being captured keeps it: Tab
    // cannot reach these buttons, only the mouse and assistive technology.
    button->setFocusPolicy(Qt::NoFocus);
    setTitle(*button, title);
    button->setMaximumSize(QWIDGETSIZE_MAX, buttonHeight);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

} // namespace

ScrollHUD::ScrollHUD(const QString& text, std::function<void()> onLink,
                     std::function<void()> onImage, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    // On X11 the tool-tip type makes the window override-redirect: the window
    // manager neither decorates nor lowers it, and Qt does not ask for the
    // focus when it is clicked; with "does not accept focus" the window
    // manager never hands it over either. The page being captured keeps it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Scrolling capture"));
    setFixedSize(panelSize);

    auto* label = new ElidingLabel;
    label->setFont(uiFont(13, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    m_label = label;

    m_linkButton =
        makeTitledButton(QStringLiteral("Link ⏎"), QStringLiteral("Copy link"), std::move(onLink));
    m_imageButton = makeTitledButton(QStringLiteral("Image Ctrl+C"), QStringLiteral("Copy image"),
                                     std::move(onImage));
    m_cancelButton = makeTitledButton(
        QStringLiteral("Esc"), QStringLiteral("Cancel scrolling capture"), std::move(onCancel));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 8, 6);
    row->setSpacing(6);
    row->addWidget(label, 1);
    row->addWidget(m_linkButton);
    row->addWidget(m_imageButton);
    row->addWidget(m_cancelButton);
    setText(text);
}

void ScrollHUD::setKeysWork(bool link, bool image, bool cancel) {
    setTitle(*m_linkButton, link ? QStringLiteral("Link ⏎") : QStringLiteral("Link"));
    setTitle(*m_imageButton, image ? QStringLiteral("Image Ctrl+C") : QStringLiteral("Image"));
    setTitle(*m_cancelButton, cancel ? QStringLiteral("Esc") : QStringLiteral("Cancel"));
}

void ScrollHUD::setText(const QString& text) {
    m_label->setText(text);
    m_label->setAccessibleName(text);
}

QString ScrollHUD::text() const {
    return m_label->text();
}

QString ScrollHUD::shownText() const {
    return static_cast<const ElidingLabel*>(m_label)->shownText();
}

void ScrollHUD::resizeEvent(QResizeEvent*) {
    cutToRoundedRect(*this, cornerRadius);
}

void ScrollHUD::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), floatingSurfaceColor);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The toolbar's buttons have no fill of their own; the link button, the
    // default choice, stands on the accent colour drawn beneath it.
    p.setBrush(accentColor());
    p.drawRoundedRect(QRectF(m_linkButton->geometry()), buttonCornerRadius, buttonCornerRadius);
}

void placeHUD(ScrollHUD& hud, QRect area, QScreen* screen, bool offArea) {
    if (!screen)
        screen = hud.screen();
    if (!screen)
        return;
    hud.setScreen(screen);
    const auto position = offArea ? hudPositionOffArea : hudPosition;
    hud.move(position(hud.size(), area, screen->availableGeometry()));
}
