// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScrollInjector.h"
#include "platform/x11/UserScrollFilter.h"

#include <QStringList>

#include <memory>
#include <optional>

class QSocketNotifier;

// Scrolls with a master pointer of the program's own (XInput 2 multi-pointer):
// its sprite is warped over the page and XTEST wheel clicks come from it, so
// the user's cursor never moves and the user's wheel events, reported as XI2
// raw events of every device, can be told from the program's by device id.
// Everything runs on a second X connection: the client pointer it sets would
// otherwise redirect Qt's own pointer queries and grabs.
class X11ScrollInjector final : public ScrollInjector {
    Q_OBJECT
public:
    explicit X11ScrollInjector(QObject* parent = nullptr);
    ~X11ScrollInjector() override;

    // The name given to the program's master pointer; the server calls the
    // devices it makes from it "<name> pointer", "<name> XTEST pointer" and so
    // on.
    static constexpr const char* masterName = "Tavik scroll";

    bool isTrusted() override;
    bool begin() override;
    void scrollDown(QPoint point, int clicks) override;
    void end() override;

    // The names of the server's master pointers, as `xinput list` shows them.
    static QStringList masterPointerNames();

private:
    struct Connection;
    void readEvents();
    void refreshDevices();

    std::optional<bool> m_trusted;
    std::unique_ptr<Connection> m_connection;
    QSocketNotifier* m_notifier = nullptr; // a child
    UserScrollFilter m_filter;
};
