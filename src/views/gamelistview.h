#pragma once

#include "services/scoremodel.h"
#include "views/viewservices.h"

#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class GameRow;
class QVBoxLayout;
class ElidedLabel;

/**
 * The scores screen's game list: the sections of today's games, the empty text and the
 * coming games, in a scroll area as tall as its content up to a limit. Rows are kept by
 * game id across the model's updates, so an open chart, the hover and the scroll position
 * survive a poll.
 */
class GameListView : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameListView)

public:
    /** The tallest the list grows before it scrolls, with room for it. */
    static constexpr int heightLimit = 420;

    GameListView(ScoreModel &model, ViewServices services, int width, QWidget *parent = nullptr);
    ~GameListView() override;

    /** The tallest the list may be where the screen has less room than its limit; it scrolls beyond that. */
    void setRoom(int height);
    /** Shows the list from its very top. */
    void scrollToTop();
    /** Opens the chart of the game with this id, closing any other; none closes all. */
    void setCharted(const std::optional<QString> &gameId);
    /** Takes each row's status again from the clock; a row whose text stays is not repainted. */
    void refreshTimes();
    /** Every row, section by section, in the order shown. */
    std::vector<GameRow *> rows() const;
    /** The rows and their chips, in the order shown. */
    [[nodiscard]] std::vector<QWidget *> keyboardControls() const;

Q_SIGNALS:
    /** A row asked to open or close its chart. */
    void chartToggled(const QString &gameId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Section
    {
        ElidedLabel *title = nullptr;
        QVBoxLayout *layout = nullptr;
        std::vector<GameRow *> rows;
    };

    /** A row and how far below the top of the shown part it lies; the list scrolls to keep it there. */
    struct Anchor
    {
        QPointer<GameRow> row;
        int offset = 0;
    };

    void refresh();
    /**
     * Once the content is laid out: holds the anchor row where it was on screen, whatever
     * changed above it, then brings a chart just opened into view.
     */
    void settleScroll();
    /** Takes the first row that shows as the anchor; none at the very top. */
    void noteAnchor();
    /**
     * What shows the keyboard on `focused`, in the content: a row's whole card (with the title
     * of the section it opens), a chip with its ring.
     */
    [[nodiscard]] QRect focusArea(QWidget &focused) const;
    /** Scrolls as little as brings `area` of the content into view; the top of it when it is taller than the view. */
    void reveal(const QRect &area);
    /** Puts the titles, rows and the empty text in the content's list of children in the order they show. */
    void orderChildrenAsShown();
    void fitHeight();

    ScoreModel &m_model;
    ViewServices m_services;
    int m_room = heightLimit;
    std::optional<QString> m_charted;
    QWidget *m_content;
    /** Live, today, final, then the coming games; the empty text stands before the last. */
    std::array<Section, 4> m_sections;
    ElidedLabel *m_emptyText;
    Anchor m_anchor;
    /** The row whose chart just opened, brought into view as it is laid out until the user scrolls. */
    QPointer<GameRow> m_reveal;
    /** Set while the list scrolls itself after a layout: that is no scrolling of the user's. */
    bool m_settling = false;
};
