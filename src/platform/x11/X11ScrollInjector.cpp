// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11ScrollInjector.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Xorg always gives the core master pair these ids; a removed master's
// slaves go back to them.
constexpr xcb_input_device_id_t corePointer = 2;
constexpr xcb_input_device_id_t coreKeyboard = 3;

// X reports a wheel notch downwards as a press and release of button 5.
constexpr quint8 wheelDown = 5;

// One entry of the server's device list: the part the filter needs, plus the type and name by
// which this file tells master pointers apart.
struct DeviceInfo {
    UserScrollFilter::Device device;
    quint16 type = 0;
    QString name;
};

// The server appends the suffix itself, so this must match its spelling exactly: both the clean-up
// of stale masters and the search for a new one compare against it.
QString masterPointerName() {
    return QLatin1String(X11ScrollInjector::masterName) + QLatin1String(" pointer");
}

// Returns null on failure and writes the root only on success; the caller must disconnect what it
// gets.
xcb_connection_t* openConnection(xcb_window_t* root) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect gives back an object even when it fails, so the failed one has to be
    // disconnected too or it leaks.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // Steps to the screen the display string names: screen number 1 takes one step. Stopping while
    // one screen remains keeps the iterator from running off the end.
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    *root = roots.data->root;
    return connection;
}

// XTEST to post the clicks, XInput 2.2 for masters, warping and raw events
// that carry their source device. Announcing 2.2 also decides how the server
// reports raw events to this connection. Returns the XInput opcode, or 0.
quint8 announceExtensions(xcb_connection_t* connection) {
    // These replies belong to xcb's own cache and must not be freed, unlike the version reply
    // below.
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(connection, &xcb_test_id);
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
    if (!test || !test->present || !input || !input->present)
        return 0;
    xcb_input_xi_query_version_reply_t* version = xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
    if (!version)
        return 0;
    // Version 2.1 fails this, 2.2 and 3.0 pass. It is worked out before the reply it reads is
    // freed.
    const bool recent =
        version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2);
    free(version);
    return recent ? input->major_opcode : 0;
}

// A snapshot of masters and slaves alike, taken in one round trip. A failed query gives an empty
// list, which callers can't tell from a server without devices.
std::vector<DeviceInfo> queryDevices(xcb_connection_t* connection) {
    std::vector<DeviceInfo> devices;
    xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(
        connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!reply)
        return devices;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        DeviceInfo info;
        info.device.id = it.data->deviceid;
        info.device.attachment = it.data->attachment;
        info.type = it.data->type;
        info.name = QString::fromUtf8(xcb_input_xi_device_info_name(it.data),
                                      xcb_input_xi_device_info_name_length(it.data));
        for (auto c = xcb_input_xi_device_info_classes_iterator(it.data); c.rem;
             xcb_input_device_class_next(&c)) {
            // A device has one scroll class per scrolling axis, so vertical and horizontal wheels
            // give two numbers. They name the valuators whose motion counts as scrolling.
            if (c.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) {
                const auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(c.data);
                info.device.scrollValuators.append(scroll->number);
            }
        }
        devices.push_back(info);
    }
    free(reply);
    return devices;
}

// Waits until the server has dealt with the request, so what follows can rely on its effect. The
// cookie must come from a _checked request; an error of any other kind would land in the event
// queue instead.
bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    free(error);
    return !error && !xcb_connection_has_error(connection);
}

bool removeMaster(xcb_connection_t* connection, xcb_input_device_id_t master) {
    xcb_input_remove_master_t change{};
    change.type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_REMOVE_MASTER;
    // The protocol counts this length in units of four bytes.
    change.len = sizeof(change) / 4;
    change.deviceid = master;
    // Slaves still attached to the master go back to the core pair; the other mode would leave
    // them floating, moving no cursor.
    change.return_mode = XCB_INPUT_CHANGE_MODE_ATTACH;
    change.return_pointer = corePointer;
    change.return_keyboard = coreKeyboard;
    return succeeded(connection,
                     xcb_input_xi_change_hierarchy_checked(
                         connection, 1, reinterpret_cast<xcb_input_hierarchy_change_t*>(&change)));
}

bool addMaster(xcb_connection_t* connection) {
    const QByteArray name(X11ScrollInjector::masterName);
    // The name follows the fixed header and is padded to a multiple of four: 12 bytes stay 12, 13
    // would become 16. The vector starts zeroed, so the padding is zero.
    std::vector<quint8> buffer(sizeof(xcb_input_add_master_t) + (name.size() + 3) / 4 * 4);
    xcb_input_add_master_t change{};
    change.type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER;
    change.len = quint16(buffer.size() / 4);
    change.name_len = quint16(name.size());
    change.send_core = 1;
    change.enable = 1;
    std::memcpy(buffer.data(), &change, sizeof(change));
    std::memcpy(buffer.data() + sizeof(change), name.constData(), name.size());
    return succeeded(
        connection,
        xcb_input_xi_change_hierarchy_checked(
            connection, 1, reinterpret_cast<xcb_input_hierarchy_change_t*>(buffer.data())));
}

// Masters of this name that a run killed before end() left behind.
bool removeStaleMasters(xcb_connection_t* connection) {
    // The loop runs over a copy of the list, so removing masters on the way doesn't disturb it.
    for (const DeviceInfo& info : queryDevices(connection)) {
        if (info.type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER && info.name == masterPointerName() &&
            !removeMaster(connection, info.device.id))
            return false;
    }
    return true;
}

// The request that adds a master doesn't report its id, so it is looked up by name. That is only
// unambiguous once stale masters of the same name are gone. Returns 0 when there is none.
xcb_input_device_id_t findMaster(xcb_connection_t* connection) {
    for (const DeviceInfo& info : queryDevices(connection)) {
        if (info.type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER && info.name == masterPointerName())
            return info.device.id;
    }
    return 0;
}

bool selectRawScrolling(xcb_connection_t* connection, xcb_window_t root) {
    // The request expects the mask words directly behind the header, which announces one of them,
    // so the order of these two fields matters.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } events{{XCB_INPUT_DEVICE_ALL, 1},
             XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION |
                 XCB_INPUT_XI_EVENT_MASK_HIERARCHY};
    return succeeded(connection,
                     xcb_input_xi_select_events_checked(connection, root, 1, &events.head));
}

// The event packs values only for the valuators set in its mask. With bits 0 and 3 set and values
// 0 and 1.5, the result is just 3: valuator 0 is reported but did not move.
QList<int> changedValuators(const xcb_input_raw_button_press_event_t* event) {
    QList<int> changed;
    const uint32_t* mask = xcb_input_raw_button_press_valuator_mask(event);
    const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(event);
    int value = 0;
    for (int word = 0; word < event->valuators_len; ++word) {
        for (int bit = 0; bit < 32; ++bit) {
            if (!(mask[word] & (1u << bit)))
                continue;
            if (values[value].integral != 0 || values[value].frac != 0)
                changed.append(word * 32 + bit);
            // Counts every set bit, also one whose value is zero, or the later values would be
            // matched to the wrong valuators.
            ++value;
        }
    }
    return changed;
}

} // namespace

// A master of 0 means none was found yet, and end() then has nothing to remove.
struct X11ScrollInjector::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    quint8 inputOpcode = 0;
    xcb_input_device_id_t master = 0;
};

X11ScrollInjector::X11ScrollInjector(QObject* parent) : ScrollInjector(parent) {}

X11ScrollInjector::~X11ScrollInjector() {
    end();
}

// Tries the extensions on a short-lived connection and keeps the first answer, good or bad, for
// the life of this object.
bool X11ScrollInjector::isTrusted() {
    if (!m_trusted) {
        xcb_window_t root = 0;
        xcb_connection_t* connection = openConnection(&root);
        m_trusted = connection && announceExtensions(connection) != 0;
        if (connection)
            xcb_disconnect(connection);
    }
    return *m_trusted;
}

bool X11ScrollInjector::begin() {
    if (m_connection)
        return true;
    auto state = std::make_unique<Connection>();
    state->connection = openConnection(&state->root);
    if (!state->connection)
        return false;
    // Stored before the set-up can fail, so that end() can undo a half-finished one.
    m_connection = std::move(state);
    Connection& c = *m_connection;

    c.inputOpcode = announceExtensions(c.connection);
    // The order counts: stale masters go first so the name finds the new one, and a failing step
    // leaves the later ones undone.
    const bool made = c.inputOpcode != 0 && removeStaleMasters(c.connection) &&
                      addMaster(c.connection) && (c.master = findMaster(c.connection)) != 0;
    // XTEST core events from this connection now come from the new master's
    // XTEST slave.
    if (!made ||
        !succeeded(c.connection,
                   xcb_input_xi_set_client_pointer_checked(c.connection, XCB_NONE, c.master)) ||
        !selectRawScrolling(c.connection, c.root)) {
        end();
        return false;
    }
    // Only now, so that the list holds the new master's own devices and the filter learns its id.
    refreshDevices();

    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(c.connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11ScrollInjector::readEvents);
    // The round trips above may have queued events already read off the
    // socket, which the notifier will not tell of.
    QMetaObject::invokeMethod(this, &X11ScrollInjector::readEvents, Qt::QueuedConnection);
    return true;
}

void X11ScrollInjector::scrollDown(QPoint point, int clicks) {
    if (!m_connection || clicks <= 0)
        return;
    const Connection& c = *m_connection;
    // Without a source window, and with the root as destination, the point is absolute.
    // Coordinates are 16.16 fixed point: 100 becomes 6553600. The warp precedes the clicks because
    // they go to whatever lies under the pointer.
    xcb_input_xi_warp_pointer(c.connection, XCB_NONE, c.root, 0, 0, 0, 0,
                              xcb_input_fp1616_t(point.x() * 65536),
                              xcb_input_fp1616_t(point.y() * 65536), c.master);
    for (int i = 0; i < clicks; ++i) {
        xcb_test_fake_input(c.connection, XCB_BUTTON_PRESS, wheelDown, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        xcb_test_fake_input(c.connection, XCB_BUTTON_RELEASE, wheelDown, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
    }
    // No reply is awaited here, so the requests could otherwise sit in xcb's buffer.
    xcb_flush(c.connection);
}

void X11ScrollInjector::end() {
    // Later, since end() may run inside the notifier's own signal.
    if (m_notifier) {
        // Disabled at once, since the descriptor it watches is closed below while the object lives
        // on until the event loop deletes it.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (!m_connection)
        return;
    // Checked, so the master is gone when this returns; removing it also
    // gives this connection back its default client pointer.
    if (m_connection->master != 0)
        removeMaster(m_connection->connection, m_connection->master);
    xcb_disconnect(m_connection->connection);
    m_connection.reset();
    // Device ids mean nothing once the connection is gone, and the server may give them out again.
    m_filter.setDevices({}, 0);
}

QStringList X11ScrollInjector::masterPointerNames() {
    QStringList names;
    xcb_window_t root = 0;
    xcb_connection_t* connection = openConnection(&root);
    if (!connection)
        return names;
    if (announceExtensions(connection) != 0) {
        for (const DeviceInfo& info : queryDevices(connection)) {
            if (info.type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER)
                names.append(info.name);
        }
    }
    xcb_disconnect(connection);
    return names;
}

// Replaces the filter's whole list. Needs an open connection, which both callers have made sure
// of.
void X11ScrollInjector::refreshDevices() {
    QList<UserScrollFilter::Device> devices;
    for (const DeviceInfo& info : queryDevices(m_connection->connection))
        devices.append(info.device);
    m_filter.setDevices(devices, m_connection->master);
}

void X11ScrollInjector::readEvents() {
    // The call queued by begin() can arrive after end().
    if (!m_connection)
        return;
    xcb_connection_t* connection = m_connection->connection;
    // Gathered over the whole queue, so a burst of wheel events gives one signal.
    bool userScrolling = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // The top bit only marks events sent by another client. Core events and errors fail this
        // test and are just freed.
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC &&
            generic->extension == m_connection->inputOpcode) {
            // Raw motion has the same layout as a raw button press, so one cast serves both; the
            // detail is the button number.
            const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
            switch (generic->event_type) {
            case XCB_INPUT_RAW_BUTTON_PRESS:
                if (m_filter.isUserWheelPress(raw->deviceid, raw->sourceid, int(raw->detail)))
                    userScrolling = true;
                break;
            case XCB_INPUT_RAW_MOTION:
                if (m_filter.isUserScrollMotion(raw->deviceid, raw->sourceid,
                                                changedValuators(raw)))
                    userScrolling = true;
                break;
            case XCB_INPUT_HIERARCHY:
                // A device came or went: its id and scroll axes are needed.
                refreshDevices();
                break;
            default:
                break;
            }
        }
        free(event);
    }
    // A broken connection's socket stays readable, so the notifier would fire without end.
    if (xcb_connection_has_error(connection) && m_notifier)
        m_notifier->setEnabled(false);
    // Last, since a receiver may well end() the injector.
    if (userScrolling)
        Q_EMIT userScrolled();
}
