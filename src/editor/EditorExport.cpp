// SPDX-License-Identifier: GPL-3.0-or-later
// The output actions: render the selection at the screen's pixel size, end the
// editor, then copy, upload or save the image and say so in a toast; and the
// cancel, which keeps a capture with marks among the recent ones.
#include "editor/EditorView.h"
#include "output/EditorOutputs.h"
#include "output/LinkDelivery.h"
#include "output/OutputMessages.h"
#include "output/SaveTarget.h"
#include "output/SelectionRender.h"
#include "recognition/TextRecognizer.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

namespace {

// The image an output action delivers, or a beep when there is nothing to
// deliver (or nowhere to deliver it); the editor then stays open.
std::optional<RenderedSelection> renderOutput(const EditorView& view, EditorOutputs* outputs) {
    std::optional<RenderedSelection> output = renderSelection(SelectionScene{
        .screenImage = view.screenImage(),
        .bounds = view.bounds(),
        .scale = view.scale(),
        .selection = view.selection(),
        .annotations = view.annotations(),
    });
    if (!output || !outputs) {
        outputs ? outputs->beep() : QApplication::beep();
        return std::nullopt;
    }
    return output;
}

// Every capture that reaches an output is kept among the recent ones too,
// after the output has what it needs: the keeping never delays it.
QString keepRecent(const EditorView& view, EditorOutputs& outputs) {
    const std::optional<UnmarkedSelection> kept = unmarkedSelection(SelectionScene{
        .screenImage = view.screenImage(),
        .bounds = view.bounds(),
        .scale = view.scale(),
        .selection = view.selection(),
        .annotations = view.annotations(),
    });
    return kept ? outputs.keepRecent(kept->pixels, view.scale(), kept->marks, kept->corner)
                : QString();
}

} // namespace

void EditorView::copyImageAndFinish() {
    m_textField.commit();
    const std::optional<RenderedSelection> output = renderOutput(*this, m_outputs);
    if (!output)
        return;
    // onFinish may delete this view: keep what is needed afterwards.
    EditorOutputs& outputs = *m_outputs;
    QScreen* shownOn = screen();
    outputs.copyImage(output->png);
    Q_EMIT imageCopied(output->png);
    keepRecent(*this, outputs);
    finish();
    outputs.toast(imageCopiedMessage, shownOn);
}

void EditorView::copyLinkAndFinish() {
    m_textField.commit();
    std::optional<RenderedSelection> output = renderOutput(*this, m_outputs);
    if (!output)
        return;
    EditorOutputs& outputs = *m_outputs;
    QScreen* shownOn = screen();
    const QString recentName = keepRecent(*this, outputs);
    finish();
    outputs.toast(uploadingMessage, shownOn);
    // Runs on its own; a new capture may start while it waits.
    deliverLink(outputs, std::move(output->png), output->pixelSize, shownOn, recentName);
}

void EditorView::pinAndFinish() {
    m_textField.commit();
    const SelectionScene scene{
        .screenImage = screenImage(),
        .bounds = bounds(),
        .scale = scale(),
        .selection = selection(),
        .annotations = annotations(),
    };
    const std::optional<QImage> shown = onPin ? renderSelectionImage(scene) : std::nullopt;
    const std::optional<UnmarkedSelection> unmarked =
        shown ? unmarkedSelection(scene) : std::nullopt;
    if (!unmarked) {
        m_outputs ? m_outputs->beep() : QApplication::beep();
        return;
    }
    // The area both images were cut to, in whole points: the pin's place.
    const QRectF captured(bounds().topLeft(), screenImage().deviceIndependentSize());
    const QRectF area = *exportArea(selection(), bounds().intersected(captured));
    StoredCapture capture{unmarked->pixels, scale(), area, unmarked->marks};
    if (m_outputs)
        keepRecent(*this, *m_outputs);
    // onFinish may delete this view.
    const auto pin = onPin;
    finish();
    pin(std::move(capture), *shown);
}

void EditorView::saveAndFinish() {
    m_textField.commit();
    const std::optional<RenderedSelection> output = renderOutput(*this, m_outputs);
    if (!output)
        return;
    EditorOutputs& outputs = *m_outputs;
    QPointer<QScreen> shownOn = screen();
    keepRecent(*this, outputs);
    // The editor covers the screen: it goes before the dialog opens.
    finish();
    outputs.saveImage(output->png, shownOn);
}

void EditorView::cancel() {
    m_textField.commit();
    // Marks are work: a capture cancelled with some on it is kept, so that
    // an Escape pressed by mistake loses nothing.
    if (m_outputs && !annotations().isEmpty())
        keepRecent(*this, *m_outputs);
    finish();
}

void EditorView::copyTextAndFinish() {
    m_textField.commit();
    if (m_textReading.isRunning())
        return; // the reading under way answers this press too
    // The engine reads the screen as it was: marks would be read as letters,
    // or hide them.
    const QList<Annotation> noMarks;
    std::optional<QImage> pixels = renderSelectionImage(SelectionScene{
        .screenImage = screenImage(),
        .bounds = bounds(),
        .scale = scale(),
        .selection = selection(),
        .annotations = noMarks,
    });
    if (!pixels || !m_recognizer || !m_outputs) {
        m_outputs ? m_outputs->beep() : QApplication::beep();
        return;
    }
    m_textReading.start(m_recognizer->recognize(std::move(*pixels)));
}

void EditorView::textReadingIsSlow() {
    if (m_outputs)
        m_outputs->toast(recognisingTextMessage, screen());
}

void EditorView::textRead(const RecognizedText& text) {
    if (!m_outputs)
        return;
    EditorOutputs& outputs = *m_outputs;
    QScreen* shownOn = screen();
    if (!text.failure.isEmpty()) {
        // Nothing was copied: the editor stays, with the selection, for
        // another output once the package is in.
        outputs.alert(text.failure, textRecognitionUnavailable);
        return;
    }
    if (text.lineCount == 0) {
        outputs.toast(noTextFoundMessage, shownOn);
        return;
    }
    outputs.copyText(text.text);
    Q_EMIT textCopied(text.text);
    keepRecent(*this, outputs);
    finish();
    outputs.toast(textCopiedMessage(text.lineCount), shownOn);
}
