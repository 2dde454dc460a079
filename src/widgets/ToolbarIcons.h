// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The toolbar's pictures, drawn here as vector paths and named after the desktop
// symbols they stand for ("arrow.up.right", "doc.on.doc", ...). They scale to
// any size and screen density. An unknown name gives a null icon.
QIcon symbolIcon(const QString& name, const QColor& tint = Qt::white);
