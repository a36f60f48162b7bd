#pragma once

// A model with a pinned clock for the view tests, services that keep the settings screen
// away from the real user's files, real-looking games, and helpers to find what a view
// shows and to count its repaints.

#include "platform/bundle.h"
#include "platform/userdefaults.h"
#include "services/scoremodel.h"
#include "services/updater.h"
#include "support/fakeloginitems.h"
#include "support/fakeoddssource.h"
#include "support/fakescoressource.h"
#include "support/paintcounter.h"
#include "support/samplegames.h"
#include "support/temporaryhome.h"
#include "views/elidedlabel.h"
#include "views/viewservices.h"

#include <QCoreApplication>
#include <QTest>
#include <QEvent>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace Teams {

inline Team make(const char *id, const char *abbreviation, const char *name, const char *color)
{
    return Team{QString::fromUtf8(id), QString::fromUtf8(abbreviation), QString::fromUtf8(abbreviation),
                QString::fromUtf8(name), QString::fromUtf8(color), std::nullopt, std::nullopt};
}

inline const Team bills = make("2", "BUF", "Bills", "00338D");
inline const Team chiefs = make("12", "KC", "Chiefs", "E31837");
inline const Team eagles = make("21", "PHI", "Eagles", "06424D");
inline const Team cowboys = make("6", "DAL", "Cowboys", "002A5C");
inline const Team celtics = make("2", "BOS", "Celtics", "008348");
inline const Team heat = make("14", "MIA", "Heat", "98002E");
inline const Team lakers = make("13", "LAL", "Lakers", "552583");
inline const Team warriors = make("9", "GS", "Warriors", "1D428A");

} // namespace Teams

/** A game between two teams; scores only when given. */
inline Game matchup(const QString &id, const QString &leagueId, GameState state, const Team &away, const Team &home,
                    std::optional<qint64> awayScore = std::nullopt, std::optional<qint64> homeScore = std::nullopt,
                    const QString &shortDetail = {}, int period = 0)
{
    Game game;
    game.id = id;
    game.leagueId = leagueId;
    game.date = Sample::utc(2026, 12, 13, 18, 0);
    game.state = state;
    game.shortDetail = shortDetail;
    game.period = period;
    game.away = Competitor{away, awayScore, false};
    game.home = Competitor{home, homeScore, true};
    return game;
}

class ViewTest : public testing::Test
{
protected:
    ViewServices services() { return ViewServices{&clock, LaunchAtLogin::Context{bundle, defaults, loginItems}, &updater}; }

    /** Delivers the posted layout, paint and deletion work, as the event loop would. */
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    /** Clicks the middle of `widget` through its window, as the pointer would. */
    static void click(QWidget &widget)
    {
        QWidget *window = widget.window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, widget.rect().center()));
        settle();
    }

    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    Bundle bundle;
    FakeLoginItems loginItems;
    FakeScoresSource source;
    /** The one market the model asks for a chart's history. */
    FakeOddsSource kalshi{Odds::Source::Kalshi};
    FixedClock clock{Sample::utc(2026, 12, 13, 20, 0)};
    Updater updater{bundle, defaults, clock};
    ScoreModel model{source, {&kalshi}, nullptr, std::vector<FollowedTeam>{FollowedTeam{QStringLiteral("nfl"), Teams::bills}}, clock};
};

/** The labels that show inside `root`, top to bottom. */
inline std::vector<ElidedLabel *> shownLabels(QWidget &root)
{
    std::vector<ElidedLabel *> shown;
    for (ElidedLabel *label : root.findChildren<ElidedLabel *>()) {
        if (label->isVisibleTo(&root))
            shown.push_back(label);
    }
    std::stable_sort(shown.begin(), shown.end(), [&](ElidedLabel *a, ElidedLabel *b) {
        const QPoint pa = a->mapTo(&root, QPoint());
        const QPoint pb = b->mapTo(&root, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return shown;
}

/** The texts of shownLabels(), in order. */
inline QStringList shownTexts(QWidget &root)
{
    QStringList texts;
    for (ElidedLabel *label : shownLabels(root))
        texts << label->text();
    return texts;
}

/** The text a tooltip shows: Qt reads it as rich text when it looks like markup, else as it is. */
inline QString toolTipText(const QWidget &widget)
{
    if (!Qt::mightBeRichText(widget.toolTip()))
        return widget.toolTip();
    QTextDocument document;
    document.setHtml(widget.toolTip());
    return document.toPlainText();
}

