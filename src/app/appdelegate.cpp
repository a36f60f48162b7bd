#include "appdelegate.h"

#include "app/feedchoice.h"
#include "feeds/balldontliefeed.h"
#include "feeds/espnfeed.h"
#include "feeds/kalshifeed.h"
#include "feeds/polymarketfeed.h"
#include "menubar/statuscontroller.h"
#include "menubar/updateoffer.h"
#include "model/oddssource.h"
#include "platform/gui/statusitem.h"
#include "platform/urlsession.h"
#include "platform/userdefaults.h"
#include "services/launchatlogin.h"
#include "services/presence.h"
#include "services/scoremodel.h"
#include "services/updater.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

AppDelegate::AppDelegate(bool balldontlie, QObject *parent)
    : QObject(parent)
    , m_balldontlie(balldontlie)
{
}

AppDelegate::~AppDelegate() = default;

namespace {

/** Qt's own connection to the X server; none on another platform. */
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

/**
 * Calls `then` once: when `widget` is first painted (it is on the screen) or after
 * `latest`, whichever comes first.
 */
class OnFirstPaint : public QObject
{
public:
    OnFirstPaint(QWidget *widget, std::chrono::milliseconds latest, std::function<void()> then)
        : QObject(widget)
        , m_then(std::move(then))
    {
        widget->installEventFilter(this);
        QTimer::singleShot(latest, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, [this] { fire(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void fire()
    {
        if (m_then)
            std::exchange(m_then, {})();
        deleteLater();
    }

    std::function<void()> m_then;
};

} // namespace

void AppDelegate::applicationDidFinishLaunching()
{
    // The network's libraries load once the status item is up: the first poll can wait
    // those few milliseconds, the item should not.
    UrlSession::deferTransport();
    // The key is looked up only when the command line asks for the balldontlie API.
    const FeedChoice::Inputs inputs{QProcessEnvironment::systemEnvironment(), Bundle::main(), Balldontlie::publicRoot(),
                                    [] { return Balldontlie::storedKey(); }};
    if (const std::optional<FeedChoice::Balldontlie> chosen = FeedChoice::choose(m_balldontlie, inputs))
        m_source = std::make_unique<Balldontlie>(chosen->base, chosen->apiKey, chosen->requestsPerMinute);
    else
        m_source = std::make_unique<EspnFeed>();

    m_oddsSources.push_back(std::make_unique<Kalshi>());
    m_oddsSources.push_back(std::make_unique<Polymarket>());
    std::vector<OddsSource *> oddsSources;
    for (const auto &feed : m_oddsSources)
        oddsSources.push_back(feed.get());

    ModelPlatform platform;
    platform.presence = [this] {
        return Presence::State{Presence::microphoneInUse(), m_mirroring && m_mirroring->displayMirrored()};
    };
    m_model = std::make_unique<ScoreModel>(*m_source, std::move(oddsSources), &UserDefaults::standard(), std::nullopt,
                                           Clock::system(), std::move(platform));
    LaunchAtLogin::enableOnFirstLaunch();
    Updater::shared().start();
    // The update window: the updater announces a newer version, the user decides.
    if (UpdaterController *controller = Updater::shared().controller()) {
        auto *offer = new UpdateOffer(Bundle::main().version(), this);
        offer->listenTo(*controller);
    }
    // The item goes up before the model's first tick (its presence check, the first requests,
    // the desktop buses): that tick changes nothing the item's first rendering reads, and
    // the user sees the item sooner.
    m_status = std::make_unique<StatusController>(*m_model, false);
    new OnFirstPaint(&m_status->item(), std::chrono::seconds(2), [] { UrlSession::loadTransport(); });
    // Mirroring is learnt from the server's notifications on the application's own
    // connection: no wait on connecting to an unreachable display, and no request while
    // nothing changes.
    m_mirroring = std::make_unique<DisplayMirroring>(x11Connection());
    m_model->start();
}
