#pragma once

#include <QObject>

#include <memory>
#include <vector>

class DisplayMirroring;
class OddsSource;
class ScoreModel;
class ScoresSource;
class StatusController;

/**
 * Wires the application together once the application object is up: chooses the scores
 * feed, builds the odds feeds and the model, registers the login item, starts the updater,
 * puts up the status item and starts the model. Lives as long as the event loop.
 */
class AppDelegate : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    /** `balldontlie`: the command line asked for the balldontlie API. */
    explicit AppDelegate(bool balldontlie, QObject *parent = nullptr);
    ~AppDelegate() override;

    /** The start-up, once launching has finished. */
    void applicationDidFinishLaunching();

private:
    bool m_balldontlie;
    std::unique_ptr<ScoresSource> m_source;
    std::vector<std::unique_ptr<OddsSource>> m_oddsSources;
    std::unique_ptr<DisplayMirroring> m_mirroring;
    std::unique_ptr<ScoreModel> m_model;
    std::unique_ptr<StatusController> m_status;
};
