// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorDrawing.h"

#include "annotation/Fonts.h"
#include "annotation/Geometry.h"
#include "annotation/Rendering.h"
#include "editor/MarksLayer.h"
#include "editor/SelectionGeometry.h"
#include "platform/LargeImage.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Both ways of veiling use this colour, in makeVeiledScreen and in drawVeiled, so the picture
// stays the same when one takes over from the other.
const QColor veilColor(0, 0, 0, qRound(0.45 * 255));
const QColor handleOutline(0, 0, 0, qRound(0.5 * 255));
const QColor outlineShade(0, 0, 0, qRound(0.6 * 255));
const QColor sizeLabelBox(0, 0, 0, qRound(0.7 * 255));
const QColor hintBox(0, 0, 0, qRound(0.6 * 255));

// The solid dark line goes down first and the white dashes over the same path, so the gaps show
// dark and the outline reads on light and dark pictures alike.
void drawSelectedOutline(QPainter& p, const Annotation& mark) {
    const QRectF box = insetRect(boundingRect(mark), -3, -3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(outlineShade, 1));
    p.drawRoundedRect(box, 4, 4);
    // Flat caps: Qt's default square caps add half the width at both ends of
    // every dash, which would make them 5 on and 2 off.
    QPen dashed(Qt::white, 1, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths count in pen widths; at width 1 this is 4 on and 3 off.
    dashed.setDashPattern({4, 3});
    dashed.setDashOffset(0);
    p.setPen(dashed);
    p.drawRoundedRect(box, 4, 4);
}

void drawHandles(QPainter& p, const QRectF& selection) {
    p.setPen(QPen(handleOutline, 1));
    p.setBrush(Qt::white);
    for (const SelectionHandle& handle : selectionHandles(selection))
        p.drawRoundedRect(handle.square(), 2, 2);
}

// `topLeft` is the corner of the box, not of the text. The inset counts on both sides, so {5, 2}
// makes the box 10 wider and 4 higher than the text. drawText places the baseline, hence the added
// ascent.
void drawLabelBox(QPainter& p, QPointF topLeft, const QString& text, const QFont& font,
                  QSizeF inset, double radius, const QColor& boxColor) {
    const QSizeF size = measureText(text, font);
    const QRectF box(topLeft, size + 2 * inset);
    p.setPen(Qt::NoPen);
    p.setBrush(boxColor);
    p.drawRoundedRect(box, radius, radius);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(topLeft + QPointF(inset.width(), inset.height() + QFontMetricsF(font).ascent()),
               text);
}

QFont sizeLabelFont() {
    return uiFont(11, QFont::Medium);
}
QFont hintFont() {
    return uiFont(15, QFont::Medium);
}

} // namespace

QImage makeVeiledScreen(const QImage& screenImage) {
    QImage veiled = allocateLargeImage(screenImage.size(), QImage::Format_RGB32);
    // Set before the painter opens, so that painting is in points: 3840 pixels at ratio 2 are 1920
    // points wide.
    veiled.setDevicePixelRatio(screenImage.devicePixelRatio());
    QPainter p(&veiled);
    // Source replaces what the new image holds instead of blending with it; the veil then needs
    // SourceOver, or it would replace the picture.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF all(QPointF(0, 0), veiled.deviceIndependentSize());
    p.drawImage(all, screenImage);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(all, veilColor);
    return veiled;
}

QString sizeLabelText(const QRectF& selection) {
    // Fractions are cut off, not rounded: a width of 300.9 reads 300.
    return QStringLiteral("%1 \u00d7 %2").arg(int(selection.width())).arg(int(selection.height()));
}

void drawSizeLabel(QPainter& p, const QRectF& selection) {
    const QString text = sizeLabelText(selection);
    const QSizeF size = measureText(text, sizeLabelFont());
    // The box is 4 higher than the text, so 10 leaves a gap of 6 above the selection. With text 14
    // high and a selection top at 27, y would be 3, under the limit of 4, and the label moves
    // inside the selection, to y 31.
    QPointF topLeft(selection.left(), selection.top() - size.height() - 10);
    if (topLeft.y() < 4)
        topLeft = selection.topLeft() + QPointF(4, 4);
    drawLabelBox(p, topLeft, text, sizeLabelFont(), {5, 2}, 4, sizeLabelBox);
}

void drawHint(QPainter& p, const QRectF& bounds) {
    const QSizeF size = measureText(editorHintText, hintFont());
    // The 14 is the horizontal inset passed below; the two must agree for the box to be centred.
    const QPointF topLeft(bounds.center().x() - size.width() / 2 - 14, bounds.height() * 0.18);
    drawLabelBox(p, topLeft, editorHintText, hintFont(), {14, 7}, 10, hintBox);
}

namespace {
// One area of the frozen screen under its veil: copied from the veiled screen
// once the editor has made it, blended over the capture before that.
void drawVeiled(QPainter& p, const EditorScene& scene, const QRectF& area) {
    const bool veilKept = !scene.veiledScreen.isNull();
    const QImage& source = veilKept ? scene.veiledScreen : scene.screenImage;
    const double scale = source.devicePixelRatio();
    // The target is in points, the source rectangle in pixels: at ratio 2, an area at (10, 20)
    // sized 100 by 50 is read from (20, 40) at 200 by 100.
    p.drawImage(area, source, QRectF(area.topLeft() * scale, area.size() * scale));
    if (!veilKept)
        p.fillRect(area, veilColor);
}

// The veil outside the selection, as four bands: each pixel is drawn once, and
// the selection is not covered twice.
void drawVeilAround(QPainter& p, const EditorScene& scene, const QRectF& selection) {
    const QRectF b = scene.bounds;
    // The top and bottom bands take the full width and so own the corners; the side bands are only
    // as high as the selection. A selection touching an edge leaves a band of no size there, which
    // the loop skips.
    const QRectF bands[] = {
        {b.left(), b.top(), b.width(), selection.top() - b.top()},
        {b.left(), selection.bottom(), b.width(), b.bottom() - selection.bottom()},
        {b.left(), selection.top(), selection.left() - b.left(), selection.height()},
        {selection.right(), selection.top(), b.right() - selection.right(), selection.height()},
    };
    for (const QRectF& band : bands)
        if (band.width() > 0 && band.height() > 0)
            drawVeiled(p, scene, band);
}
} // namespace

void drawEditor(QPainter& p, const EditorScene& scene) {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A selection without width or height counts as none, so a press that has not moved yet still
    // shows the hint.
    const bool hasSelection =
        scene.selection && scene.selection->width() > 0 && scene.selection->height() > 0;
    if (!hasSelection) {
        drawVeiled(p, scene, scene.bounds);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawHint(p, scene.bounds);
        p.restore();
        return;
    }

    const QRectF selection = *scene.selection;
    drawVeilAround(p, scene, selection);
    QList<Annotation> visible;
    visible.reserve(scene.annotations.size());
    // With no mark being edited, `editingIndex` is empty and differs from every index, so all
    // marks are kept.
    for (int i = 0; i < scene.annotations.size(); ++i)
        if (i != scene.editingIndex)
            visible.append(scene.annotations[i]);
    // A blur being dragged out goes under the other marks, so it cannot simply be
    // drawn over the kept layer.
    const bool layered = scene.layer && !(scene.current && scene.current->tool == Tool::blur);
    // The layer gets the finished marks only; the one being drawn is added further down.
    if (layered) {
        scene.layer->draw(p, scene.screenImage, scene.bounds, selection, visible);
    } else {
        const double scale = scene.screenImage.devicePixelRatio();
        p.drawImage(selection, scene.screenImage,
                    QRectF(selection.topLeft() * scale, selection.size() * scale));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Marks and the selected outline are cut off at the selection's edge. The matching restore
    // lifts the clip before the border, handles and size label, which reach outside it.
    p.save();
    p.setClipRect(selection);
    if (!layered) {
        if (scene.current)
            visible.append(*scene.current);
        drawMarks(p, visible, MarkCanvas{scene.screenImage, scene.bounds});
    } else if (scene.current) {
        drawMark(p, *scene.current);
    }
    // The index is checked against the list before it is used. No outline shows while the mark's
    // text field is open or another mark is being drawn.
    if (scene.selectedIndex && *scene.selectedIndex >= 0 &&
        *scene.selectedIndex < scene.annotations.size() &&
        scene.selectedIndex != scene.editingIndex && !scene.current)
        drawSelectedOutline(p, scene.annotations[*scene.selectedIndex]);
    p.restore();

    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    // Half a point out, the 1-wide line runs just outside the selection and covers none of the
    // picture.
    p.drawRect(insetRect(selection, -0.5, -0.5));
    if (!scene.isSelecting)
        drawHandles(p, selection);
    drawSizeLabel(p, selection);
    p.restore();
}
