#include "presence.h"

#include "platform/xcbreply.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/randr.h>
#include <xcb/xcb.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList subfolders(const QDir &folder, const QRegularExpression &pattern)
{
    QStringList names;
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (pattern.match(name).hasMatch())
            names << name;
    }
    return names;
}

/** A substream's status file reads "closed", or "state: RUNNING" and more lines while open. */
bool isRunning(const QString &statusPath)
{
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Files under /proc report size 0, so read to the end rather than by size.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == "state" && line.mid(colon + 1).trimmed() == "RUNNING")
            return true;
    }
    return false;
}

/** One card: it counts when one of its capture devices runs. Playback devices are other devices. */
bool cardCapturing(const QDir &card)
{
    static const QRegularExpression capture(u"^pcm[0-9]+c$"_s);
    static const QRegularExpression substream(u"^sub[0-9]+$"_s);
    for (const QString &name : subfolders(card, capture)) {
        const QDir device(card.filePath(name));
        for (const QString &sub : subfolders(device, substream)) {
            if (isRunning(device.filePath(sub + u"/status"_s)))
                return true;
        }
    }
    return false;
}

/**
 * Two CRTCs show the same picture when they start at the same point and one's rectangle
 * lies inside the other's: the same rectangle, or a projector mirrored at a lower resolution
 * (`xrandr --same-as`), which shows the top-left part of the larger one.
 */
bool sharesPicture(const Presence::Crtc &a, const Presence::Crtc &b)
{
    if (a.x != b.x || a.y != b.y)
        return false;
    return (a.width <= b.width && a.height <= b.height) || (b.width <= a.width && b.height <= a.height);
}

// Every change that can make or end a mirror comes as one of these.
constexpr std::uint32_t notifyMask
    = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;

} // namespace

QString Presence::State::reasons() const
{
    QStringList words;
    if (microphone)
        words << u"microphone"_s;
    if (mirroring)
        words << u"mirroring"_s;
    return words.join(u", "_s);
}

bool Presence::microphoneInUse(const QString &root)
{
    // Only the numbered folders are cards; the others are links to them by name.
    static const QRegularExpression cardName(u"^card[0-9]+$"_s);
    const QDir asound(root);
    const QStringList cards = subfolders(asound, cardName);
    return std::any_of(cards.begin(), cards.end(), [&](const QString &card) { return cardCapturing(QDir(asound.filePath(card))); });
}

bool Presence::isMirrored(const std::vector<Crtc> &crtcs)
{
    for (auto it = crtcs.begin(); it != crtcs.end(); ++it) {
        if (!it->active)
            continue;
        if (it->outputs >= 2)
            return true;
        for (auto other = std::next(it); other != crtcs.end(); ++other) {
            if (other->active && sharesPicture(*it, *other))
                return true;
        }
    }
    return false;
}

bool Presence::readMirroring(xcb_connection_t *connection)
{
    if (!connection || xcb_connection_has_error(connection))
        return false;
    // A request of an extension the server lacks ends the whole connection.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return false;
    // GetScreenResourcesCurrent (RandR 1.3) reads the server's state without probing the
    // outputs; a server without it answers with an error, read as "not mirrored".
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        const auto resources = replyTo(connection, &xcb_randr_get_screen_resources_current_reply,
                                       xcb_randr_get_screen_resources_current(connection, screen.data->root));
        if (!resources)
            continue;
        const xcb_randr_crtc_t *ids = xcb_randr_get_screen_resources_current_crtcs(resources.get());
        const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
        // All questions first, then all answers: one round trip for the CRTCs.
        std::vector<xcb_randr_get_crtc_info_cookie_t> cookies;
        cookies.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            cookies.push_back(xcb_randr_get_crtc_info(connection, ids[i], resources->config_timestamp));
        std::vector<Crtc> crtcs;
        for (const xcb_randr_get_crtc_info_cookie_t &cookie : cookies) {
            // A CRTC that went away since the list was read has no info and shows nothing.
            if (const auto info = replyTo(connection, &xcb_randr_get_crtc_info_reply, cookie))
                crtcs.push_back({info->mode != XCB_NONE, info->x, info->y, info->width, info->height, info->num_outputs});
        }
        if (isMirrored(crtcs))
            return true;
    }
    return false;
}

DisplayMirroring::DisplayMirroring(xcb_connection_t *connection, Reader read)
    : m_connection(connection)
    , m_read(std::move(read))
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(m_connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return;
    // The server keeps one RandR version per client, the one it was last asked for: ask for
    // the newest these headers know, as Qt does on this same connection, since a lower one
    // would take features from Qt.
    const auto version = replyTo(connection, &xcb_randr_query_version_reply,
                                 xcb_randr_query_version(m_connection, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION));
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 3))
        return;
    // The server tells every window that asked, whatever its screen's root. Qt asks on the
    // root windows of this same connection for its screens, and a selection replaces the
    // client's earlier one on that window: so ours is on windows of our own, one per screen,
    // never mapped, and Qt's selection stays as Qt made it.
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); screen.rem;
         xcb_screen_next(&screen)) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_randr_select_input(m_connection, window, notifyMask);
        m_windows.push_back(window);
    }
    xcb_flush(m_connection);
    m_eventBase = randr->first_event;
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installNativeEventFilter(this);
}

// The base class takes the filter off the application.
DisplayMirroring::~DisplayMirroring()
{
    if (m_windows.empty() || xcb_connection_has_error(m_connection))
        return;
    for (const xcb_window_t window : m_windows)
        xcb_destroy_window(m_connection, window);
    xcb_flush(m_connection);
}

bool DisplayMirroring::displayMirrored()
{
    if (!m_eventBase)
        return false;
    if (m_stale) {
        m_stale = false;
        m_mirrored = m_read(m_connection);
    }
    return m_mirrored;
}

bool DisplayMirroring::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_eventBase || !message || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only says the event was sent by another client.
    const int type = event->response_type & 0x7f;
    if (type == m_eventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        m_stale = true;
    } else if (type == m_eventBase + XCB_RANDR_NOTIFY) {
        // Output properties (backlight, EDID, ...) change no picture.
        const auto *notify = static_cast<const xcb_randr_notify_event_t *>(message);
        if (notify->subCode == XCB_RANDR_NOTIFY_CRTC_CHANGE || notify->subCode == XCB_RANDR_NOTIFY_OUTPUT_CHANGE)
            m_stale = true;
    }
    return false;
}
