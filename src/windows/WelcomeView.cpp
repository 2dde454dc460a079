// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WelcomeView.h"

#include "shortcuts/ShortcutSettings.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Builds the welcome window's contents as one column of fixed width and keeps them up to date. The
// constructor makes the child widgets; later calls only reword, hide or redraw them. A new tray
// place goes through setTrayPlace() to the title, the line under it and the arrow, while a change
// in the shortcut store comes back through refreshBadges(). Button clicks leave as signals, and
// the login switch is only read, through launchAtLogin(). The small widgets here take their shades
// from the palette's text colour at low opacity, which suits light and dark themes alike.
constexpr int windowWidth = 460;

QColor secondaryTextColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

// Wraps, because the view's width is fixed and a long sentence can only grow downwards. The
// palette is changed on a copy and set back, so only this label is dimmed.
QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor(palette));
    label->setPalette(palette);
    return label;
}

// A diagonal arrow towards the tray's corner: a shaft and an open head, in
// the pin's red, drawn at any scale.
class CornerArrow final : public QWidget {
public:
    explicit CornerArrow(QWidget* parent) : QWidget(parent) {
        setFixedSize(24, 24);
        setAccessibleName(QStringLiteral("Arrow towards the tray"));
    }
    void setCorner(TrayPlace corner) {
        m_corner = corner;
        // The corner is read only while painting, so a change needs a repaint to show.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn pointing up and right, then mirrored into the corner.
        painter.translate(width() / 2.0, height() / 2.0);
        // Mirrors about the centre, so it has to follow the translate. Qt's y axis points down:
        // the tip at (7.5, -7.5) is up and right, and for bottomLeft the scale (-1, -1) takes it
        // to (-7.5, 7.5), down and left.
        painter.scale(isLeft(m_corner) ? -1 : 1, isTop(m_corner) ? 1 : -1);
        QPen pen(pinRed, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // Half the arrow's extent. With half the pen's width, 1.3, the strokes reach 8.8 from the
        // centre, inside the 12 that the fixed size gives.
        const double r = 7.5;
        painter.drawLine(QPointF(-r, r), QPointF(r, -r));
        // One path rather than two lines, so the pen's round join applies at the tip. Each arm is
        // 11 long, and with no brush set the head stays open.
        QPainterPath head;
        head.moveTo(-r + 4, -r);
        head.lineTo(r, -r);
        head.lineTo(r, r - 4);
        painter.drawPath(head);
    }

private:
    TrayPlace m_corner = TrayPlace::topRight;
};

// A shortcut in a thin rounded outline.
class Badge final : public QLabel {
public:
    explicit Badge(QWidget* parent) : QLabel(parent) {
        // The margins count towards the label's size, which keeps the text clear of the outline.
        setContentsMargins(8, 3, 8, 3);
        QFont semibold = font();
        semibold.setWeight(QFont::DemiBold);
        setFont(semibold);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(0.2f);
        painter.setPen(QPen(outline, 1));
        // Inside the shape: half the line width in from the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // Ended by hand, since QLabel's own painting opens a painter on this widget and only one
        // may be active at a time. The text then lands on top of the outline.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The list's faint rounded background.
class ShortcutList final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget paints no background unless asked to. The fill uses the Window role, so
    // the line's colour is put there below.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.12f);
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

} // namespace

WelcomeView::WelcomeView(ShortcutSettings& shortcuts, QWidget* permissionRow, bool launchAtLogin,
                         QWidget* parent)
    : QWidget(parent), m_shortcuts(shortcuts) {
    setFixedWidth(windowWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);

    // Header: icon, the two lines, the arrow.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->setAlignment(Qt::AlignTop);
    auto* icon = new QLabel(this);
    icon->setFixedSize(56, 56);
    // Asked for at the screen's pixel ratio to stay sharp: at a ratio of 2 that is 112 pixels
    // shown as 56. An icon may hand back a smaller pixmap, which the scaled contents stretch to
    // the full square.
    icon->setPixmap(QGuiApplication::windowIcon().pixmap(QSize(56, 56), devicePixelRatioF()));
    icon->setScaledContents(true);
    icon->setAccessibleName(QStringLiteral("Tavik"));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    // Text and arrow both start from topRight, their members' default, so they agree even before
    // the first setTrayPlace().
    m_title = new QLabel(welcomeTitle(m_place), this);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    lines->addWidget(m_title);
    m_look = secondaryLabel(welcomeWhereLine(m_place), this);
    lines->addWidget(m_look);
    // The stretch gives the lines all the spare width. A hidden arrow takes no space in the
    // layout, so its share goes to them as well.
    header->addLayout(lines, 1);
    auto* arrow = new CornerArrow(this);
    m_arrow = arrow;
    header->addWidget(arrow, 0, Qt::AlignTop);
    stack->addLayout(header);

    // The shortcuts.
    auto* list = new ShortcutList(this);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 0, 12, 0);
    rows->setSpacing(0);
    for (HotKeyAction action : allHotKeyActions) {
        // A divider goes above each row but the first, so none sits at the list's rounded edges.
        if (action != allHotKeyActions.front())
            rows->addWidget(divider(list));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 9, 0, 9);
        row->addWidget(new QLabel(rowText(action), list), 0, Qt::AlignVCenter);
        row->addStretch(1);
        auto* badge = new Badge(list);
        // Stored under the same index that refreshBadges() and badge() look up. The badge stays
        // empty until the refresh at the end of the constructor.
        m_badges[indexOf(action)] = badge;
        row->addWidget(badge, 0, Qt::AlignVCenter);
        rows->addLayout(row);
    }
    stack->addWidget(list);

    auto* after = secondaryLabel(
        QStringLiteral("Mark it up, then press Return. The link is already in your clipboard."),
        this);
    stack->addWidget(after);

    auto* settingsStack = new QVBoxLayout;
    settingsStack->setSpacing(12);
    // May be null; the login switch then stands alone in this group.
    if (permissionRow) {
        permissionRow->setParent(this);
        settingsStack->addWidget(permissionRow);
    }
    m_login = new QCheckBox(QStringLiteral("Open Tavik when I log in"), this);
    m_login->setAccessibleName(m_login->text());
    m_login->setChecked(launchAtLogin);
    settingsStack->addWidget(m_login);
    stack->addLayout(settingsStack);

    auto* buttons = new QHBoxLayout;
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAccessibleName(m_close->text());
    // The descriptions tell a screen reader which key presses the button. The keys themselves are
    // bound by the window that holds this view.
    m_close->setAccessibleDescription(QStringLiteral("Escape"));
    m_screenshot = new QPushButton(QStringLiteral("Take a screenshot"), this);
    m_screenshot->setAccessibleName(m_screenshot->text());
    m_screenshot->setAccessibleDescription(QStringLiteral("Return"));
    // Outside a dialog this affects the look only; it does not make Return press the button.
    m_screenshot->setDefault(true);
    buttons->addWidget(m_close, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_screenshot, 0, Qt::AlignVCenter);
    stack->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &WelcomeView::closeClicked);
    connect(m_screenshot, &QPushButton::clicked, this, &WelcomeView::screenshotClicked);
    connect(&m_shortcuts, &ShortcutSettings::shortcutsChanged, this, &WelcomeView::refreshBadges);
    // The signal reports changes only, so the first texts are filled in here, once every badge
    // exists.
    refreshBadges();
}

void WelcomeView::setTrayPlace(TrayPlace place) {
    m_place = place;
    m_title->setText(welcomeTitle(place));
    m_look->setText(welcomeWhereLine(place));
    // Without a corner there is nothing to point at; the lines take its room.
    m_arrow->setVisible(isCorner(place));
    // Unknown and none are neither top nor left, and would be drawn as bottom right. The cast
    // holds because the constructor puts a CornerArrow in m_arrow and nothing else sets it.
    if (isCorner(place))
        static_cast<CornerArrow*>(m_arrow)->setCorner(place);
}

bool WelcomeView::launchAtLogin() const {
    return m_login->isChecked();
}

QString WelcomeView::rowText(HotKeyAction action) {
    // No default case, so a compiler can warn when a new action has no text. A value outside the
    // enum gives an empty string.
    switch (action) {
    case HotKeyAction::captureArea:
        return QStringLiteral("Select an area and share");
    case HotKeyAction::captureFullScreen:
        return QStringLiteral("Capture the full screen");
    case HotKeyAction::captureScrolling:
        return QStringLiteral("Capture a long page");
    case HotKeyAction::captureWindow:
        return QStringLiteral("Capture a window");
    }
    return {};
}

// Rewrites every badge, as the signal's handler is not told which shortcut changed. It relies on
// the constructor having filled m_badges for each action.
void WelcomeView::refreshBadges() {
    for (HotKeyAction action : allHotKeyActions) {
        const QString keys = m_shortcuts.shortcut(action).displayString(KeyTextStyle::words);
        QLabel* badge = m_badges[indexOf(action)];
        badge->setText(keys);
        // Keys alone would mean little when read aloud, so the name puts the action first, as in
        // "Capture a window: " and then the keys.
        badge->setAccessibleName(rowText(action) + QStringLiteral(": ") + keys);
    }
}
