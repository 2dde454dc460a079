// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/RecentCaptureMarks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Far beyond any mark drawn by hand; a list longer than this is not ours.
constexpr qsizetype mostPoints = 1'000'000;
// Compared with the parsed array's size before memory is reserved for the list: 100,000 marks
// still pass, one more refuses the whole document.
constexpr qsizetype mostMarks = 100'000;

// These strings are the stored form, and toolNamed searches the same ones, so changing one makes
// marks already on disk unreadable.
QString toolName(Tool tool) {
    switch (tool) {
    case Tool::arrow:
        return QStringLiteral("arrow");
    case Tool::line:
        return QStringLiteral("line");
    case Tool::rectangle:
        return QStringLiteral("rectangle");
    case Tool::pen:
        return QStringLiteral("pen");
    case Tool::marker:
        return QStringLiteral("marker");
    case Tool::text:
        return QStringLiteral("text");
    case Tool::counter:
        return QStringLiteral("counter");
    case Tool::blur:
        return QStringLiteral("blur");
    }
    return {};
}

// Reverses toolName by running it over allTools, so one set of names serves both directions; a
// tool absent from allTools would be written but refused on reading.
std::optional<Tool> toolNamed(const QString& name) {
    for (Tool tool : allTools)
        if (toolName(tool) == name)
            return tool;
    return std::nullopt;
}

// A missing key arrives as an undefined value and a quoted number as a string; neither is a
// double, so both give none instead of 0.
std::optional<double> finiteNumber(const QJsonValue& value) {
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// Builds a mark only when each expected field is present, of the right type and in range; nothing
// falls back to a default, and extra keys are ignored.
std::optional<Annotation> markFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<Tool> tool = toolNamed(object.value(QLatin1String("tool")).toString());
    const QColor color = QColor::fromString(object.value(QLatin1String("color")).toString());
    const std::optional<double> width = finiteNumber(object.value(QLatin1String("width")));
    const std::optional<double> fontSize = finiteNumber(object.value(QLatin1String("fontSize")));
    const std::optional<double> number = finiteNumber(object.value(QLatin1String("number")));
    const QJsonValue text = object.value(QLatin1String("text"));
    const QJsonValue points = object.value(QLatin1String("points"));
    // The bound of 1e15 is below 2^53 (about 9e15), so whole numbers up to it are exact as doubles
    // and the cast to qint64 below cannot overflow. A fraction passes and is cut: 2.7 becomes 2.
    if (!tool || !color.isValid() || !width || *width < 0 || !fontSize || *fontSize < 0 ||
        !number || std::abs(*number) > 1e15 || !text.isString() || !points.isArray())
        return std::nullopt;
    Annotation mark;
    mark.tool = *tool;
    mark.color = color;
    mark.width = *width;
    mark.fontSize = *fontSize;
    mark.number = qint64(*number);
    mark.text = text.toString();
    const QJsonArray list = points.toArray();
    if (list.size() > mostPoints)
        return std::nullopt;
    mark.points.reserve(list.size());
    for (const QJsonValue& point : list) {
        // A point that is not an array becomes an empty one, whose missing elements read as
        // undefined, so it fails the check below just as [1] or [1, 2, 3] does.
        const QJsonArray xy = point.toArray();
        const std::optional<double> x = finiteNumber(xy.at(0));
        const std::optional<double> y = finiteNumber(xy.at(1));
        if (xy.size() != 2 || !x || !y)
            return std::nullopt;
        mark.points.append(QPointF(*x, *y));
    }
    return mark;
}

} // namespace

QByteArray marksToJson(const QList<Annotation>& marks) {
    QJsonArray list;
    for (const Annotation& mark : marks) {
        QJsonArray points;
        for (const QPointF& p : mark.points)
            points.append(QJsonArray{p.x(), p.y()});
        // The colour is written as #AARRGGBB so that its opacity survives.
        list.append(QJsonObject{
            {QStringLiteral("tool"), toolName(mark.tool)},
            {QStringLiteral("color"), mark.color.name(QColor::HexArgb)},
            {QStringLiteral("width"), mark.width},
            {QStringLiteral("points"), points},
            {QStringLiteral("text"), mark.text},
            {QStringLiteral("fontSize"), mark.fontSize},
            {QStringLiteral("number"), double(mark.number)},
        });
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// One bad mark refuses the whole list, so a caller gets every mark or none. An empty array is
// valid and gives an empty list, which differs from none.
std::optional<QList<Annotation>> marksFromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray list = document.array();
    if (list.size() > mostMarks)
        return std::nullopt;
    QList<Annotation> marks;
    marks.reserve(list.size());
    for (const QJsonValue& value : list) {
        std::optional<Annotation> mark = markFrom(value);
        if (!mark)
            return std::nullopt;
        marks.append(std::move(*mark));
    }
    return marks;
}
