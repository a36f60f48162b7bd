#pragma once

#include "platform/clock.h"
#include "platform/gui/attributedtext.h"
#include "platform/gui/screen.h"

#include <QDateTime>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PanelWindow;

/** The pill's content: the black island or floating capsule with the title centred in its band. */
class PillView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillView)

public:
    /** The space the floating pill leaves on each side of its title. */
    static constexpr double titleMargin = 16;

    explicit PillView(QWidget *parent = nullptr);

    void setTitle(const AttributedText &title);
    [[nodiscard]] const AttributedText &title() const { return m_title; }
    /** Draw the island that extends the notch instead of the floating pill. */
    void setIsland(bool island);
    [[nodiscard]] bool isIsland() const { return m_island; }
    /** The height of the band at the bottom in which the title is centred. */
    void setContentHeight(double height);
    [[nodiscard]] double contentHeight() const { return m_contentHeight; }
    /** Called on a mouse press. */
    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }

    /**
     * The pill's outline in `bounds` (y down): the island with square top corners and round
     * bottom ones, or the capsule. The panel is cut to it.
     */
    [[nodiscard]] static QPainterPath shape(const QRectF &bounds, bool island);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    AttributedText m_title;
    bool m_island = false;
    double m_contentHeight = 28;
    std::function<void()> m_onClick;
};

/**
 * The alert pill: a small black panel at the top of the main screen that shows an alert's
 * title while the status item cannot be seen. It grows out of a notch as an island, or
 * slides down under the menu bar as a floating pill, stays `holdFor` seconds (the status
 * controller hides it) and opens the game's page when clicked.
 */
class AlertPill : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertPill)

public:
    /** Where the pill comes from and goes to, and which form it takes. */
    struct Frames
    {
        QRectF start;
        QRectF end;
        bool island = false;

        bool operator==(const Frames &) const = default;
    };

    /** The screens, the main one first. */
    using ScreenList = std::function<std::vector<Screen>()>;

    /** The height of the menu bar where the desktop reports a thinner one. */
    static constexpr double statusBarThickness = 22;
    static constexpr double showSeconds = 0.28;
    static constexpr double hideSeconds = 0.22;

    /** `screens`: empty for the application's screens. */
    explicit AlertPill(const Clock &clock = Clock::system(), ScreenList screens = {}, QObject *parent = nullptr);
    ~AlertPill() override;

    /**
     * The frames of a pill whose title has `size`, on `screen`: centred, but moved across
     * into the screen's visible frame, and narrowed to it when wider.
     */
    [[nodiscard]] static Frames frames(QSizeF size, const Screen &screen);

    /** Shows the title (jumping to its frame when already up) and holds it for `holdFor`. */
    void show(const AttributedText &title, const std::optional<QUrl> &link);
    /** Retitles a pill that is up; it grows for a wider title but never shrinks. */
    void update(const AttributedText &title);
    /** Animates the pill back where it came from and orders it out. */
    void hide();

    [[nodiscard]] PanelWindow &panel() const { return *m_panel; }
    [[nodiscard]] PillView &view() const { return *m_view; }
    [[nodiscard]] const std::optional<QDateTime> &hideAt() const { return m_hideAt; }
    [[nodiscard]] const std::optional<QUrl> &link() const { return m_link; }
    [[nodiscard]] const QRectF &hiddenFrame() const { return m_hiddenFrame; }
    [[nodiscard]] bool isHiding() const { return m_hiding; }
    [[nodiscard]] double holdFor() const { return m_holdFor; }

private:
    [[nodiscard]] std::vector<Screen> screens() const;
    /** The first screen the panel overlaps; none when it is on none. */
    [[nodiscard]] std::optional<Screen> panelScreen() const;

    const Clock &m_clock;
    ScreenList m_screens;
    std::unique_ptr<PanelWindow> m_panel;
    PillView *m_view;
    std::optional<QDateTime> m_hideAt;
    std::optional<QUrl> m_link;
    QRectF m_hiddenFrame;
    bool m_hiding = false;
    double m_holdFor = 6.0;
};
