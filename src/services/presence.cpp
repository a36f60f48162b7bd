#include "presence.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

// Xlib's macros (None, Bool, Status, ...) come last so they cannot reach a Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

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

/** One card: it counts when it can capture and any of its substreams, either way, runs. */
bool cardInUse(const QDir &card)
{
    static const QRegularExpression pcm(u"^pcm[0-9]+[cp]$"_s);
    static const QRegularExpression substream(u"^sub[0-9]+$"_s);
    const QStringList pcms = subfolders(card, pcm);
    const bool captures = std::any_of(pcms.begin(), pcms.end(), [](const QString &name) { return name.endsWith(u'c'); });
    if (!captures)
        return false;
    for (const QString &name : pcms) {
        const QDir device(card.filePath(name));
        for (const QString &sub : subfolders(device, substream)) {
            if (isRunning(device.filePath(sub + u"/status"_s)))
                return true;
        }
    }
    return false;
}

int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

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
    return std::any_of(cards.begin(), cards.end(), [&](const QString &card) { return cardInUse(QDir(asound.filePath(card))); });
}

bool Presence::isMirrored(const std::vector<Crtc> &crtcs)
{
    for (auto it = crtcs.begin(); it != crtcs.end(); ++it) {
        if (!it->active)
            continue;
        if (it->outputs >= 2)
            return true;
        for (auto other = std::next(it); other != crtcs.end(); ++other) {
            if (other->active && other->x == it->x && other->y == it->y && other->width == it->width
                && other->height == it->height)
                return true;
        }
    }
    return false;
}

bool Presence::displayMirrored(Display *display)
{
    if (!display)
        return false;
    // Xlib's default handler ends the process on any protocol error, e.g. a CRTC that went
    // away between two requests; here such an error only means "no answer".
    const XErrorHandler previous = XSetErrorHandler(ignoreXError);

    bool mirrored = false;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // GetScreenResourcesCurrent (RandR 1.3) reads the server's state without probing the outputs.
    if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor)
        && (major > 1 || (major == 1 && minor >= 3))) {
        for (int screen = 0; screen < ScreenCount(display) && !mirrored; ++screen) {
            XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, RootWindow(display, screen));
            if (!resources)
                continue;
            std::vector<Presence::Crtc> crtcs;
            for (int i = 0; i < resources->ncrtc; ++i) {
                XRRCrtcInfo *info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
                if (!info)
                    continue;
                crtcs.push_back({info->mode != None, info->x, info->y, info->width, info->height, info->noutput});
                XRRFreeCrtcInfo(info);
            }
            XRRFreeScreenResources(resources);
            mirrored = isMirrored(crtcs);
        }
    }

    XSync(display, False); // late errors reach our handler before the old one returns
    XSetErrorHandler(previous);
    return mirrored;
}
