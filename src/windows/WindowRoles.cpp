// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowRoles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface* windowRole(const QString& className, QObject* object) {
    // Asked for each class of the object from the most derived one up, so a
    // class with an interface of its own (a dialog, a label) has had its
    // answer before QWidget's turn comes.
    if (className != QLatin1String("QWidget") || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->windowType() != Qt::Window)
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void installWindowRoles() {
    QAccessible::installFactory(windowRole);
}
