// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/UpdaterWindows.h"

#include "widgets/ToastCenter.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Kind = UpdateCheckResult::Kind;

// A result without a release leaves the version blank instead of reading an empty optional.
QString updateReminderText(const UpdateCheckResult& result) {
    return QStringLiteral("Tavik %1 is available: Check for Updates… in the tray menu")
        .arg(result.release ? result.release->version.toString() : QString());
}

namespace {

struct Wording {
    QString heading;
    QString detail;
};

// For Kind::newer the release must be set, because its version is read without a test. The other
// kinds use at most the running version. The switch has no default, so a compiler can point out a
// kind added later without a text.
Wording wordingFor(const UpdateCheckResult& r) {
    const QString current = r.current.toString();
    switch (r.kind) {
    case Kind::newer:
        return {QStringLiteral("Tavik %1 is available").arg(r.release->version.toString()),
                QStringLiteral("You have version %1. Download the new version from its page.")
                    .arg(current)};
    case Kind::upToDate:
        return {QStringLiteral("Tavik is up to date"),
                QStringLiteral("Version %1 is the newest version.").arg(current)};
    // The reason in r.detail is not shown; the user gets the same general text for every failure.
    case Kind::failed:
        return {QStringLiteral("Couldn't check for updates"),
                QStringLiteral("The release feed could not be read. Try again later.")};
    case Kind::noFeed:
        return {QStringLiteral("Update checks are off"),
                QStringLiteral("No release feed is set (update.feedURL in Tavik.conf).")};
    case Kind::managedBySystem:
        return {QStringLiteral("Tavik is updated with your system"),
                QStringLiteral("This copy was installed by your system's package manager; its "
                               "updates come with the system's updates.")};
    }
    return {};
}

} // namespace

UpdateDialog::UpdateDialog(const UpdateCheckResult& result,
                           std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tavik Updates"));
    setAccessibleName(windowTitle());
    const Wording wording = wordingFor(result);

    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(wording.heading, this);
    // QLabel by default guesses whether a text is markup. Fixing the format shows the wording
    // literally.
    m_heading->setTextFormat(Qt::PlainText);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_heading->setAccessibleName(wording.heading);
    layout->addWidget(m_heading);

    m_detail = new QLabel(wording.detail, this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setAccessibleName(wording.detail);
    layout->addWidget(m_detail);

    auto* buttons = new QDialogButtonBox(this);
    if (result.kind == Kind::newer && result.release) {
        // The notes come from the feed: shown as plain text, never as markup.
        if (!result.release->notes.isEmpty()) {
            m_notes = new QPlainTextEdit(result.release->notes, this);
            m_notes->setReadOnly(true);
            m_notes->setAccessibleName(QStringLiteral("Release notes"));
            layout->addWidget(m_notes);
        }
        m_download =
            buttons->addButton(QStringLiteral("Open Download Page"), QDialogButtonBox::AcceptRole);
        m_download->setAccessibleName(m_download->text());
        // The click comes after the constructor has returned, when `result` may be gone, so the
        // lambda keeps its own copies of the address and the callback.
        const QUrl page = result.release->url;
        // The address is tested again here because the dialog takes any result, not just one from
        // parseReleaseFeed(). The button also has the accept role, so the same click closes the
        // dialog.
        connect(m_download, &QPushButton::clicked, this, [openUrl = std::move(openUrl), page] {
            if (isSecureWebAddress(page))
                openUrl(page);
        });
        m_close = buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
    } else {
        m_close = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    }
    m_close->setAccessibleName(m_close->text());
    // Enter goes to the download button when there is one and to the close button otherwise.
    // m_download is still null here unless the branch for a newer version ran.
    m_close->setDefault(!m_download);
    if (m_download)
        m_download->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// An empty function is replaced at once, so m_openUrl can be called without a test later on.
DesktopUpdateNotices::DesktopUpdateNotices(std::function<void(const QUrl&)> openUrl)
    : m_openUrl(std::move(openUrl)) {
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void DesktopUpdateNotices::remind(const UpdateCheckResult& result) {
    showToast(updateReminderText(result), nullptr, updateReminderSeconds);
}

void DesktopUpdateNotices::answer(const UpdateCheckResult& result) {
    // Closing the old dialog also deletes it, through the attribute set below. If the user closed
    // it earlier, the QPointer has become null by itself and there is nothing to close.
    if (m_dialog)
        m_dialog->close();
    m_dialog = new UpdateDialog(result, m_openUrl);
    // The dialog has no parent to delete it, so it must delete itself on closing. show() does not
    // block, and answer() returns while the dialog is still open.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}
