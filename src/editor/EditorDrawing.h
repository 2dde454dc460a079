// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <optional>
#include <QImage>
#include <QList>
#include <QRectF>

class MarksLayer;
class QPainter;

// Everything the editor paints from, borrowed from the editor for one redraw.
struct EditorScene {
    const QImage& screenImage; // the capture; devicePixelRatio = pixels per point
    // The same with the veil already laid over it, or a null image: then the
    // veil is laid over the capture as it is drawn, with the same pixels.
    const QImage& veiledScreen;
    QRectF bounds;
    std::optional<QRectF> selection;
    bool isSelecting = false;
    const QList<Annotation>& annotations;
    const Annotation* current = nullptr; // the mark being drawn, on top of the rest
    std::optional<int> selectedIndex;
    std::optional<int> editingIndex; // hidden: its open text field shows it instead
    MarksLayer* layer = nullptr;     // kept by the view between redraws; none draws directly
};

// The frozen screen under a veil is the same picture on every redraw, so it is
// made once per capture; a redraw then copies it instead of blending the veil
// over four megapixels again. The editor makes it after its first frame, which
// blends once rather than wait for a fresh screen-sized image.
QImage makeVeiledScreen(const QImage& screenImage);

void drawEditor(QPainter& painter, const EditorScene& scene);
void drawSizeLabel(QPainter& painter, const QRectF& selection);
void drawHint(QPainter& painter, const QRectF& bounds);

inline const QString editorHintText =
    QStringLiteral("Drag to select an area  \u00b7  Esc to cancel");
QString sizeLabelText(const QRectF& selection);
