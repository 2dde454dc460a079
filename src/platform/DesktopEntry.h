// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// `program` as one argument of a desktop entry's Exec key, as written in the
// file: quoted and escaped by the Exec rules, then by the string rules of the
// file, so that any path (spaces, quotes, `$`, backslashes, `%`) reads back
// as itself in every launcher that follows the freedesktop.org format.
QString desktopExecArgument(const QString& program);
