#pragma once

#include "menubar/menutitle.h"
#include "platform/clock.h"
#include "platform/gui/attributedtext.h"
#include "platform/gui/screen.h"
#include "platform/gui/statusitem.h"
#include "views/viewservices.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AlertPill;
class PopoverWindow;
class QWidget;
class ScoreModel;

/** What the controller uses besides the model; the defaults are the running application's. */
struct StatusEnvironment
{
    /** "Now" for the blink and the pill's hold. */
    const Clock *clock = &Clock::system();
    /** The screens, the main one first; empty: the application's. */
    std::function<std::vector<Screen>()> screens;
    /** What the popover's views use besides the model. */
    ViewServices views;
};

/**
 * Owns what the application shows at the top of the screen: the status item, its popover
 * and the alert pill. Four times a second it reads the model and renders the item's symbol
 * or title and the pill; it tracks no model changes.
 */
class StatusController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusController)

public:
    /** The interval of the render timer, in milliseconds. */
    static constexpr int renderInterval = 250;

    /** Builds the item, the popover (its view when it first opens) and the timer, and renders once. */
    StatusController(ScoreModel &model, bool forceHidden, StatusEnvironment environment = {}, QObject *parent = nullptr);
    ~StatusController() override;

    /** One tick: the pill, then the symbol or the title on the item. */
    void render();
    /** The item's appearance is dark. */
    [[nodiscard]] bool isDark() const;
    /** Logs visibility changes and shows, retitles or hides the pill. */
    void updatePill();
    /** The blink state of the model's alert when it is about `game`. */
    [[nodiscard]] std::optional<MenuTitle::Flash> flash(const Game &game) const;
    /** Keeps the item's width from jittering while the model rotates its games. */
    void updateWidth(const AttributedText &title, bool dark);
    /** Why the item cannot be seen; none when it can. */
    [[nodiscard]] std::optional<QString> hiddenReason() const;
    /** The visibility rule over the item window's facts and the screens (the main one first). */
    [[nodiscard]] static std::optional<QString> hiddenReason(bool forceHidden, const StatusItemFacts &facts,
                                                             const std::vector<Screen> &screens);
    /** The item's click: closes the popover, or opens it and asks the model to poll at once. */
    void togglePopover();

    [[nodiscard]] StatusItemWindow &item() const { return *m_item; }
    [[nodiscard]] PopoverWindow &popover() const { return *m_popover; }
    /** The alert pill, built when first needed: no alert, no pill window. */
    [[nodiscard]] AlertPill &pill() const;
    [[nodiscard]] const QTimer &timer() const { return m_timer; }
    [[nodiscard]] const std::optional<AttributedText> &lastTitle() const { return m_lastTitle; }
    [[nodiscard]] const QString &widthKey() const { return m_widthKey; }
    [[nodiscard]] double fixedWidth() const { return m_fixedWidth; }
    [[nodiscard]] const QString &iconSymbol() const { return m_iconSymbol; }
    [[nodiscard]] const std::optional<QDateTime> &pillHighlightStart() const { return m_pillHighlightStart; }
    [[nodiscard]] std::optional<bool> wasHidden() const { return m_wasHidden; }
    [[nodiscard]] bool forceHidden() const { return m_forceHidden; }
    [[nodiscard]] double blinkDuration() const { return m_blinkDuration; }

private:
    [[nodiscard]] std::vector<Screen> screens() const;

    ScoreModel &m_model;
    StatusEnvironment m_environment;
    std::unique_ptr<StatusItemWindow> m_item;
    std::unique_ptr<PopoverWindow> m_popover;
    QTimer m_timer;
    std::optional<AttributedText> m_lastTitle;
    QString m_widthKey;
    double m_fixedWidth = 0;
    mutable std::unique_ptr<AlertPill> m_pill;
    QString m_iconSymbol;
    std::optional<QDateTime> m_pillHighlightStart;
    std::optional<bool> m_wasHidden;
    bool m_forceHidden;
    double m_blinkDuration = 4.0;
};
