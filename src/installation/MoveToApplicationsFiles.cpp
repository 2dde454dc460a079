// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/MoveToApplicationsFiles.h"

#include "output/SaveTarget.h"
#include "platform/ApplicationId.h"
#include "platform/DesktopEntry.h"

#include "installation/UpdaterFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

// Swaps a new copy into place, asks a copy for its version, and produces the menu entry and icon
// along with the means to write them. The functions share no state; only versionOfCopy leans on
// another one here, handing what the program printed to parseVersionOutput. Failure comes back as
// false or as a null version. replaceFolder relies on its two folders having the same parent,
// since it works by renaming.
bool replaceFolder(const QString& replacement, const QString& destination) {
    QDir parent = QFileInfo(destination).dir();
    // exists() follows links and is false for a dangling one, which still occupies the name; hence
    // the second question.
    if (!QFileInfo::exists(destination) && !QFileInfo(destination).isSymLink())
        return parent.rename(replacement, destination);
    // A fresh name each time, so a leftover from an earlier replacement cannot block the rename.
    const QString aside = parent.filePath(QStringLiteral(".Tavik-old-") +
                                          QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!parent.rename(destination, aside))
        return false;
    if (!parent.rename(replacement, destination)) {
        parent.rename(aside, destination);
        return false;
    }
    // The old copy may be running; its open files stay valid after removal.
    QDir(aside).removeRecursively();
    return true;
}

QVersionNumber parseVersionOutput(const QByteArray& output) {
    // Copies before the build number print the version alone.
    static const QRegularExpression form(
        QStringLiteral("^tavik ([0-9.]+)(?: \\(build [0-9]{1,18}\\))?$"));
    // The pattern is anchored at both ends, so only the final line break may surround the version
    // line. Any further text gives a null version.
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(output).trimmed());
    return match.hasMatch() ? parseVersion(match.captured(1)) : QVersionNumber();
}

QVersionNumber versionOfCopy(const QString& executable, std::chrono::milliseconds limit) {
    if (!QFileInfo(executable).isExecutable())
        return {};
    QProcess process;
    // Warnings on standard error stay out of the text that is parsed, where they would break the
    // match.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A program that reads its input gets end of file at once instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(executable, {QStringLiteral("--version")});
    if (!process.waitForStarted(int(limit.count())) ||
        !process.waitForFinished(int(limit.count()))) {
        process.kill();
        // Gives the killed process time to end before the QProcess is destroyed.
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return parseVersionOutput(process.readAllStandardOutput().left(256));
}

QByteArray desktopEntry(const QString& executable) {
    // Both values go into one arg() call, which fills them in a single pass: a "%2" inside the
    // executable's path stays as it is.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Tavik\n"
                                  "Comment=Screenshots, marks and scrolling captures\n"
                                  "Exec=%1\n"
                                  "Icon=%2\n"
                                  "Terminal=false\n"
                                  "Categories=Graphics;Utility;\n")
                       .arg(desktopExecArgument(executable), QLatin1String(applicationId));
    return text.toUtf8();
}

QByteArray applicationIconSvg() {
    // The tray's pin: a round head over a point, with a hole, red with a dark
    // rim so it reads on light and dark menus alike.
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
                             "viewBox=\"0 0 24 24\">\n"
                             "  <path fill=\"#e53b2f\" stroke=\"#5c120e\" stroke-width=\"1.2\" "
                             "fill-rule=\"evenodd\"\n"
                             "        d=\"M12 22.5C9.5 18.5 4.5 14 4.5 9A7.5 7.5 0 0 1 19.5 9"
                             "C19.5 14 14.5 18.5 12 22.5Z"
                             "M15.2 9A3.2 3.2 0 1 0 8.8 9A3.2 3.2 0 1 0 15.2 9Z\"/>\n"
                             "</svg>\n");
}

bool writeFileCreatingFolders(const QString& path, const QByteArray& contents) {
    // The write is skipped when the folders cannot be made. writeFileAtomically returns an empty
    // optional on success, hence the negation.
    return QDir().mkpath(QFileInfo(path).absolutePath()) &&
           !writeFileAtomically(path, contents).has_value();
}
