// SPDX-License-Identifier: GPL-3.0-or-later
// One full redraw of a 3840 x 2160-point editor with 50 marks (5 of them blur
// areas), next to copying the captured image once, measured in the same run.
#include "editor/EditorDrawing.h"
#include "editor/MarksLayer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <QGuiApplication>
#include <QPainter>
#include <random>

namespace {

// Times drawEditor over a made-up screen with a fixed set of marks, next to a plain memcpy of an
// image of the same pixel size. capture and fiftyMarks build the input from fixed seeds, so
// repeated runs of one build draw the same scene. redraw picks one of three scenes by its second
// argument, and redrawWithoutMarks draws the same screen with an empty list. Pictures, lists and
// scenes are built before the timed loops, and main creates the application object before any of
// them runs.
constexpr QSizeF screenPoints(3840, 2160);

// Takes points to pixels by the scale: 3840 x 2160 at scale 2 gives 7680 x 4320. The device pixel
// ratio stays 1 here, so the rectangles are placed in pixels and callers that draw in points set
// the ratio themselves.
QImage capture(double scale) {
    QImage image((screenPoints * scale).toSize(), QImage::Format_RGB32);
    std::mt19937 random(7);
    QPainter p(&image);
    // A new QImage has uninitialised pixels, and the random rectangles leave gaps, so the whole
    // image is filled first.
    p.fillRect(image.rect(), QColor(236, 236, 236));
    for (int i = 0; i < 400; ++i) // windows, text-like runs
        p.fillRect(QRect(random() % image.width(), random() % image.height(), 20 + random() % 400,
                         4 + random() % 40),
                   QColor::fromRgb(random() % 256, random() % 256, random() % 256));
    return image;
}

// The kind follows i % 10, so each run of ten has the same mix: over fifty, five each of blur,
// arrow, line, rectangle, pen and marker, and ten each of text and counter. redraw relies on this
// order when it picks marks by index.
QList<Annotation> fiftyMarks() {
    QList<Annotation> marks;
    std::mt19937 random(11);
    // Gives x from 200 to 3599 and y from 200 to 1899, inside the selection redraw uses; only
    // starting points are bounded this way, and the far end of a mark may lie outside.
    auto point = [&] { return QPointF(200 + random() % 3400, 200 + random() % 1700); };
    // Marks as people draw them: an arrow or a box is a few hundred points long.
    auto near = [&](QPointF from) {
        // The cast comes before the subtraction because random() is unsigned: 100 - 300 must give
        // -200, not wrap to a huge number.
        return from + QPointF(int(random() % 600) - 300, int(random() % 400) - 200);
    };
    for (int i = 0; i < 50; ++i) {
        Annotation a;
        a.color = QColor::fromHsv(int(random() % 360), 220, 230);
        switch (i % 10) {
        case 0:
            a.tool = Tool::blur;
            a.points = {point(), {}};
            a.points[1] = a.points[0] + QPointF(300, 200);
            break;
        case 1:
            a.tool = Tool::arrow;
            a.points = {point()};
            a.points << near(a.points[0]);
            break;
        case 2:
            a.tool = Tool::line;
            a.points = {point()};
            a.points << near(a.points[0]);
            break;
        case 3:
            a.tool = Tool::rectangle;
            a.points = {point(), {}};
            a.points[1] = a.points[0] + QPointF(400, 250);
            break;
        case 4:
        case 5: {
            a.tool = i % 10 == 4 ? Tool::pen : Tool::marker;
            QPointF p = point();
            // Forty points, 6 apart in x. The y steps run from -3 to 3 and sum to zero over seven
            // points, so the stroke waves without drifting away.
            for (int k = 0; k < 40; ++k, p += QPointF(6, (k % 7) - 3.0))
                a.points << p;
            break;
        }
        case 6:
        case 7:
            a.tool = Tool::text;
            a.points = {point()};
            a.text = QStringLiteral("Step %1: press here").arg(i);
            a.fontSize = 18;
            break;
        default:
            a.tool = Tool::counter;
            a.points = {point()};
            a.number = i;
            break;
        }
        marks << a;
    }
    return marks;
}

void copyCapture(benchmark::State& state) {
    const double scale = double(state.range(0));
    const QImage source = capture(scale);
    QImage target(source.size(), source.format());
    std::memcpy(target.bits(), source.constBits(),
                size_t(source.sizeInBytes())); // fault the pages in
    for (auto _ : state) {
        std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
        // Nothing reads the target, so without these two calls the compiler could drop the copy.
        benchmark::DoNotOptimize(target.bits());
        benchmark::ClobberMemory();
    }
}

// state.range(1) = 0: a redraw from nothing, as the first one of an editor.
// 1: an arrow is being dragged out on top of the 50 marks, the redraw that runs
// on every mouse event of the drag. 2: one of the 50 marks is being moved, so
// the list differs on every redraw.
void redraw(benchmark::State& state) {
    const double scale = double(state.range(0));
    Annotation dragged;
    dragged.tool = Tool::arrow;
    dragged.points = {{1000, 900}, {1400, 1150}};
    QImage screen = capture(scale);
    // With the ratio set, one picture covers the same 3840 x 2160 points at either scale, which
    // matches the bounds below.
    screen.setDevicePixelRatio(scale);
    const QImage veiled = makeVeiledScreen(screen);
    const QList<Annotation> marks = fiftyMarks();
    // QList shares its data until one side is written to, so moving a mark in this list leaves
    // marks as it was.
    QList<Annotation> moved = marks;
    QImage target(screen.size(), QImage::Format_ARGB32_Premultiplied); // a window's back buffer
    target.setDevicePixelRatio(scale);
    const EditorScene scene{
        .screenImage = screen,
        .veiledScreen = veiled,
        .bounds = QRectF(QPointF(0, 0), screenPoints),
        .selection = QRectF(100, 100, 3640, 1960),
        .annotations = marks,
        .current = state.range(1) ? &dragged : nullptr,
        .selectedIndex = 3,
        .editingIndex = std::nullopt,
    };
    // Outlives every redraw of the run, so what it holds carries over from one call to the next.
    // The scene for mode 0 is given no layer.
    MarksLayer layer;
    EditorScene kept = scene;
    kept.layer = &layer;
    EditorScene moving{.screenImage = screen,
                       .veiledScreen = veiled,
                       .bounds = scene.bounds,
                       .selection = scene.selection,
                       .annotations = moved,
                       .selectedIndex = 7,
                       .editingIndex = std::nullopt,
                       .layer = &layer};
    const auto once = [&] {
        // The painter is made and ended on each call, so its setup and finish are part of the
        // measured time.
        QPainter p(&target);
        drawEditor(p, state.range(1) == 0 ? scene : state.range(1) == 1 ? kept : moving);
    };
    once(); // the first touch of fresh memory costs more than the drawing here
    int step = 0;
    for (auto _ : state) {
        // The mark steps 5 right, then 5 back, so each redraw differs from the one before while
        // the mark stays in place over any number of iterations. Index 7 is a text mark and also
        // the selected one in this scene.
        if (state.range(1) == 2)
            moved[7].points[0].rx() += (++step % 2) ? 5 : -5;
        once();
        benchmark::ClobberMemory();
    }
}

// The cost of a redraw that has no marks, layer or selected mark. There is no untimed first draw
// here, so the first iteration also pays for touching the target's new memory.
void redrawWithoutMarks(benchmark::State& state) {
    const double scale = double(state.range(0));
    QImage screen = capture(scale);
    screen.setDevicePixelRatio(scale);
    const QImage veiled = makeVeiledScreen(screen);
    const QList<Annotation> marks;
    QImage target(screen.size(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(scale);
    const EditorScene scene{.screenImage = screen,
                            .veiledScreen = veiled,
                            .bounds = QRectF(QPointF(0, 0), screenPoints),
                            .selection = QRectF(100, 100, 3640, 1960),
                            .annotations = marks,
                            .selectedIndex = std::nullopt,
                            .editingIndex = std::nullopt};
    for (auto _ : state) {
        QPainter p(&target);
        drawEditor(p, scene);
    }
}

} // namespace

BENCHMARK(copyCapture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(redraw)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(redrawWithoutMarks)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed.
    // It replaces any value already set, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
