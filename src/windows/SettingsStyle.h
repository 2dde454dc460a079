// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>

class QLabel;
class QString;
class QWidget;

// The small texts and symbols the settings and welcome windows share.
namespace settings_style {

// The caption colours, chosen to stay readable on light and dark palettes.
enum class CaptionTone { secondary, failure, warning };

// A caption: the small font under a row, wrapping onto as many lines as it
// needs.
QLabel* captionLabel(const QString& text, CaptionTone tone, QWidget* parent = nullptr);
void setCaptionTone(QLabel* label, CaptionTone tone);

QColor successColor();
QColor warningColor();
QColor failureColor();

// Symbols drawn here, named after the system symbols they stand for.
QIcon checkmarkCircleFill(const QColor& color);
QIcon exclamationmarkCircleFill(const QColor& color);
QIcon arrowCounterclockwise(const QColor& color);

} // namespace settings_style
