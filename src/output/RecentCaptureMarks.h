// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <QByteArray>
#include <QList>

#include <optional>

// Marks as compact JSON, the form a recent capture keeps them in beside its
// pixels so that they can be edited again when it is reopened.
QByteArray marksToJson(const QList<Annotation>& marks);

// The marks marksToJson wrote, or none for anything else: a file from another
// program, a newer Tavik or a damaged disk must never reach the editor.
std::optional<QList<Annotation>> marksFromJson(const QByteArray& json);
