// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/Shortcut.h"

#include <QKeyEvent>

#include <array>

namespace {

// One display name and the key it belongs to. The text must end in a null character, as
// QString::fromUtf16 reads up to it; its length also matters, since menuKeyEquivalent accepts only
// names of one character.
struct KeyName {
    quint32 code;
    const char16_t* name;
};

// Being listed here is what makes a key recordable. Escape (53), Backspace (51), keypad Enter
// (76), forward Delete (117), Home and End are in the table of physical keys but not here, so
// fromKey refuses them with any modifiers.
constexpr std::array<KeyName, 69> names{{
    {0, u"A"},        {11, u"B"},       {8, u"C"},        {2, u"D"},        {14, u"E"},
    {3, u"F"},        {5, u"G"},        {4, u"H"},        {34, u"I"},       {38, u"J"},
    {40, u"K"},       {37, u"L"},       {46, u"M"},       {45, u"N"},       {31, u"O"},
    {35, u"P"},       {12, u"Q"},       {15, u"R"},       {1, u"S"},        {17, u"T"},
    {32, u"U"},       {9, u"V"},        {13, u"W"},       {7, u"X"},        {16, u"Y"},
    {6, u"Z"},        {29, u"0"},       {18, u"1"},       {19, u"2"},       {20, u"3"},
    {21, u"4"},       {23, u"5"},       {22, u"6"},       {26, u"7"},       {28, u"8"},
    {25, u"9"},       {27, u"-"},       {24, u"="},       {33, u"["},       {30, u"]"},
    {41, u";"},       {39, u"'"},       {43, u","},       {47, u"."},       {44, u"/"},
    {42, u"\\"},      {50, u"`"},       {49, u"Space"},   {48, u"Tab"},     {36, u"\u21A9"},
    {123, u"\u2190"}, {124, u"\u2192"}, {126, u"\u2191"}, {125, u"\u2193"}, {122, u"F1"},
    {120, u"F2"},     {99, u"F3"},      {118, u"F4"},     {96, u"F5"},      {97, u"F6"},
    {98, u"F7"},      {100, u"F8"},     {101, u"F9"},     {109, u"F10"},    {103, u"F11"},
    {111, u"F12"},    {105, u"F13"},    {107, u"F14"},    {113, u"F15"},
}};

// Shift is left out on purpose of the test in fromKey: Shift with a letter is ordinary typing,
// which a system-wide hot key would swallow.
constexpr quint32 primaryModifiers =
    CarbonModifier::command | CarbonModifier::option | CarbonModifier::control;

// Qt's key for a single-character key name; letters are upper case in Qt.
int qtKeyForName(const QString& name) {
    // Needs a name that is not empty; menuKeyEquivalent has checked that it is exactly one
    // character long.
    const char16_t c = name.at(0).unicode();
    switch (c) {
    // Return and the arrows are shown as symbols whose code points are not their Qt keys, so they
    // cannot take the default path.
    case u'\u21A9':
        return Qt::Key_Return;
    case u'\u2190':
        return Qt::Key_Left;
    case u'\u2192':
        return Qt::Key_Right;
    case u'\u2191':
        return Qt::Key_Up;
    case u'\u2193':
        return Qt::Key_Down;
    default:
        // Qt's keys for printable ASCII are the characters themselves.
        return int(c);
    }
}

} // namespace

const QHash<quint32, QString>& keyNames() {
    static const QHash<quint32, QString> table = [] {
        QHash<quint32, QString> result;
        for (const KeyName& entry : names)
            result.insert(entry.code, QString::fromUtf16(entry.name));
        return result;
    }();
    return table;
}

// Listed in the order F1 to F15; the codes themselves follow no sequence.
const QSet<quint32>& functionKeyCodes() {
    static const QSet<quint32> codes{122, 120, 99,  118, 96,  97,  98, 100,
                                     101, 109, 103, 111, 105, 107, 113};
    return codes;
}

QString Shortcut::displayString(KeyTextStyle style) const {
    QString text;
    // The order of the modifiers depends on the style: glyphs end with Command as in macOS menus,
    // words begin with Ctrl. Key code 19 with mask 768 reads ⇧⌘2 in the one and Ctrl+Shift+2 in
    // the other.
    if (style == KeyTextStyle::glyphs) {
        if (modifiers & CarbonModifier::control)
            text += u'\u2303';
        if (modifiers & CarbonModifier::option)
            text += u'\u2325';
        if (modifiers & CarbonModifier::shift)
            text += u'\u21E7';
        if (modifiers & CarbonModifier::command)
            text += u'\u2318';
    } else {
        if (modifiers & CarbonModifier::command)
            text += QStringLiteral("Ctrl+");
        if (modifiers & CarbonModifier::option)
            text += QStringLiteral("Alt+");
        if (modifiers & CarbonModifier::shift)
            text += QStringLiteral("Shift+");
        if (modifiers & CarbonModifier::control)
            text += QStringLiteral("Super+");
    }
    text += keyNames().value(keyCode, QStringLiteral("?"));
    return text;
}

std::optional<QKeySequence> Shortcut::menuKeyEquivalent() const {
    const auto name = keyNames().constFind(keyCode);
    // Return and the arrows pass, their names being one symbol each; F1 has two characters and
    // does not.
    if (name == keyNames().constEnd() || name->size() != 1)
        return std::nullopt;
    // Qt's Ctrl is the Command key on macOS and Meta is Control there, so
    // this mapping reads the same on both platforms.
    int combination = qtKeyForName(*name);
    // Qt keeps modifiers in bits above those of the key, so they can be merged into one number
    // without changing the key.
    if (modifiers & CarbonModifier::command)
        combination |= Qt::CTRL;
    if (modifiers & CarbonModifier::shift)
        combination |= Qt::SHIFT;
    if (modifiers & CarbonModifier::option)
        combination |= Qt::ALT;
    if (modifiers & CarbonModifier::control)
        combination |= Qt::META;
    return QKeySequence(combination);
}

// The name is checked first, so a key without one is refused even with Ctrl. After that, A with
// mask 512 (Shift) gives none, A with 256 (Ctrl) is accepted, and F5 is accepted with mask 0.
std::optional<Shortcut> Shortcut::fromKey(quint32 virtualKeyCode, quint32 carbonMask) {
    if (!keyNames().contains(virtualKeyCode))
        return std::nullopt;
    if ((carbonMask & primaryModifiers) != 0)
        return Shortcut{virtualKeyCode, carbonMask};
    if (functionKeyCodes().contains(virtualKeyCode))
        return Shortcut{virtualKeyCode, carbonMask};
    return std::nullopt;
}

// An event whose physical key is unknown records nothing. Caps Lock and the keypad flag drop out
// in carbonModifiers, so they do not end up in the shortcut.
std::optional<Shortcut> Shortcut::fromKeyEvent(const QKeyEvent& event) {
    const std::optional<quint32> code = virtualKeyCode(event);
    if (!code)
        return std::nullopt;
    return fromKey(*code, carbonModifiers(event.modifiers()));
}
