// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QStringList>

// A page of monospaced text the way a terminal or a plain-text view draws it:
// every character a cell of its own little bitmap, lines at a fixed pitch with
// a gap of background rows between them. Lines that share one shape differ
// only in the cells of the characters that differ, which is what makes logs
// hard to match on averages.
class TextPage final {
public:
    enum class Kind {
        // Lines of one shape: number, level, the same words, a hex id, a time,
        // a bar of '#'.
        log,
        // A numbered sentence with a growing bar of '#'.
        numberedList,
        // Functions with blank lines between them and blocks repeated word
        // for word.
        code,
        // The same line again and again, but one.
        identicalButOne,
    };

    struct Options {
        int width = 480;
        // Background rows between two lines.
        int lineGap = 3;
        bool dark = false;
    };

    static QStringList lines(Kind kind, int count);

    explicit TextPage(const QStringList& lines) : TextPage(lines, Options{}) {}
    TextPage(const QStringList& lines, const Options& options);

    // Rows from one line's top to the next one's.
    int linePitch() const;
    // What a viewport of `frameHeight` rows shows scrolled down by `scrollY`.
    QImage frame(int frameHeight, int scrollY) const;
    // A frame grabbed while the view moves from `fromY` to `toY` by copying its
    // rows up: the rows that came in at the bottom still show what was there.
    QImage tornFrame(int frameHeight, int fromY, int toY) const;
    const QImage& content() const { return m_content; }

private:
    QImage m_content;
    int m_pitch = 0;
};
