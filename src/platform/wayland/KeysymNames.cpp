// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/KeysymNames.h"

#include "shortcuts/KeyCodes.h"

#include <array>
#include <utility>

namespace {

// Turns a virtual key code into an XKB keysym name by way of the Qt key that the physical key
// lookup gives for it. Letters, digits and function keys are computed from their place in Qt's
// ranges; this table holds the names that follow no such pattern.
constexpr std::array<std::pair<int, const char*>, 24> namedKeys{{
    {Qt::Key_Minus, "minus"},
    {Qt::Key_Equal, "equal"},
    {Qt::Key_BracketLeft, "bracketleft"},
    {Qt::Key_BracketRight, "bracketright"},
    {Qt::Key_Backslash, "backslash"},
    {Qt::Key_Semicolon, "semicolon"},
    {Qt::Key_Apostrophe, "apostrophe"},
    {Qt::Key_Comma, "comma"},
    {Qt::Key_Period, "period"},
    {Qt::Key_Slash, "slash"},
    {Qt::Key_QuoteLeft, "grave"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Space, "space"},
    {Qt::Key_Return, "Return"},
    {Qt::Key_Enter, "KP_Enter"},
    {Qt::Key_Backspace, "BackSpace"},
    {Qt::Key_Escape, "Escape"},
    {Qt::Key_Delete, "Delete"},
    {Qt::Key_Left, "Left"},
    {Qt::Key_Right, "Right"},
    {Qt::Key_Up, "Up"},
    {Qt::Key_Down, "Down"},
    {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},
}};

} // namespace

std::optional<QString> keysymName(quint32 virtualKeyCode) {
    const PhysicalKey* key = physicalKeyForVirtualKeyCode(virtualKeyCode);
    if (!key)
        return std::nullopt;
    const int qt = key->qtKey;
    // Qt's letters run on without gaps, and the name is the unshifted, lower-case one: Key_C is 2
    // past Key_A and gives "c".
    if (qt >= Qt::Key_A && qt <= Qt::Key_Z)
        return QString(QChar(u'a' + (qt - Qt::Key_A)));
    if (qt >= Qt::Key_0 && qt <= Qt::Key_9)
        return QString(QChar(u'0' + (qt - Qt::Key_0)));
    // Function keys count from 1, hence the + 1: Key_F5 is 4 past Key_F1 and gives "F5".
    if (qt >= Qt::Key_F1 && qt <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(qt - Qt::Key_F1 + 1);
    for (const auto& [qtKey, name] : namedKeys) {
        if (qtKey == qt)
            return QString::fromLatin1(name);
    }
    return std::nullopt;
}
