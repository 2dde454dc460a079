// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

// The eight kinds of mark, in the order the toolbar lists them.
enum class Tool { arrow, line, rectangle, pen, marker, text, counter, blur };

inline constexpr std::array<Tool, 8> allTools = {Tool::arrow,   Tool::line,   Tool::rectangle,
                                                 Tool::pen,     Tool::marker, Tool::text,
                                                 Tool::counter, Tool::blur};
