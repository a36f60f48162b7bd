#include "settingsview.h"

#include "platform/bundle.h"
#include "services/scoremodel.h"
#include "services/updater.h"
#include "views/viewwidgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using SettingsContent::Control;
using SettingsContent::Row;
using SettingsContent::RowKind;

namespace {

// Header: "Settings" and Done.
constexpr QMargins s_headerMargins(14, 10, 14, 10);
constexpr Font s_headerFont{13, QFont::DemiBold};
// Small control size.
constexpr Font s_smallControlFont{11, QFont::Normal};
// The stack of sections.
constexpr QMargins s_sectionsMargins(12, 12, 12, 12);
constexpr int s_sectionSpacing = 14;
// One section: its title above its card.
constexpr int s_titleSpacing = 5;
constexpr int s_titleInset = 4;
constexpr Font s_sectionTitleFont{11, QFont::DemiBold};
// One row of a card.
constexpr int s_rowInset = 10;
constexpr int s_rowVerticalWithDetail = 6;
constexpr int s_rowVerticalWithoutDetail = 7;
constexpr int s_rowSpacing = 10;
constexpr int s_rowMinimumGap = 8;
constexpr int s_textSpacing = 1;
constexpr Font s_rowTitleFont{12.5, QFont::Normal};
constexpr Font s_rowDetailFont{10.5, QFont::Normal};
// Below the cards and in the footer.
constexpr Font s_linkFont{11, QFont::Normal};
constexpr QMargins s_footerMargins(14, 9, 14, 9);
constexpr int s_footerSpacing = 14;

Color secondary()
{
    return Color::semantic(Color::Role::SecondaryLabel);
}

/**
 * The menu of rotation intervals. An open drop-down keeps its keys: Return only chooses and
 * Esc only closes it, neither reaching the screen's Done nor the popover.
 */
class RotationMenu : public QComboBox
{
public:
    explicit RotationMenu(QWidget *parent) : QComboBox(parent) { }

    void showPopup() override
    {
        QComboBox::showPopup();
        if (!m_watching) {
            view()->installEventFilter(this);
            m_watching = true;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt's drop-down chooses and closes on the key's shortcut check; the key itself then
        // comes to the menu, now closed, which hands Return and Esc on as a closed menu does.
        if (watched == view() && event->type() == QEvent::ShortcutOverride && view()->isVisible()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
                m_closingKey = key->key();
        }
        return QComboBox::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The press of that key comes next, maybe a while after its shortcut check.
        if (std::exchange(m_closingKey, std::nullopt) == event->key()) {
            event->accept();
            return;
        }
        QComboBox::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        // Its press went elsewhere.
        m_closingKey.reset();
        QComboBox::focusOutEvent(event);
    }

private:
    bool m_watching = false;
    /** The key that closed the drop-down, whose press has yet to come. */
    std::optional<int> m_closingKey;
};

/**
 * What assistive tools read of a menu: named by its label, as every control is, with the
 * entry it shows as its value. Qt names a menu by its entry on Linux.
 */
class MenuAccessible : public QAccessibleWidget
{
public:
    explicit MenuAccessible(QComboBox *menu) : QAccessibleWidget(menu, QAccessible::ComboBox) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return menu()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The drop-down's list, with the entries to choose from.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(menu()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == menu()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (menu()->view()->isVisible())
            menu()->hidePopup();
        else
            menu()->showPopup();
    }

private:
    QComboBox *menu() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *menuFactory(const QString &className, QObject *object)
{
    if (className == "QComboBox"_L1) {
        if (auto *menu = dynamic_cast<RotationMenu *>(object))
            return new MenuAccessible(menu);
    }
    return nullptr;
}

} // namespace

SettingsView::SettingsView(ScoreModel &model, ViewServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_updater(m_services.updater ? *m_services.updater : Updater::shared())
{
    // Qt keeps one interface per widget from the first time it is asked for.
    static const bool accessible = (QAccessible::installFactory(menuFactory), true);
    Q_UNUSED(accessible);
    m_login = SettingsContent::loginState(m_services.login);
    if (UpdaterController *controller = m_updater.controller())
        m_autoUpdate = controller->automaticallyChecksForUpdates();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(new Divider(0, 0, this));
    // The sections scroll where the screen is too short for them; the header and the footer stay.
    m_sections = new FittedScrollArea(this);
    m_sections->setObjectName(u"settingsSections"_s);
    m_sections->setWidget(buildSections());
    m_sections->widget()->setAutoFillBackground(false);
    layout->addWidget(m_sections);
    layout->addWidget(new Divider(0, 0, this));
    layout->addWidget(buildFooter());

    for (auto changed : {&ScoreModel::alertScoresChanged, &ScoreModel::alertTurnoversChanged,
                         &ScoreModel::alertBreaksChanged, &ScoreModel::alertsDuringCallsChanged,
                         &ScoreModel::showPillChanged, &ScoreModel::oddsEnabledChanged})
        connect(&m_model, changed, this, &SettingsView::showModel);
    connect(&m_model, &ScoreModel::rotateEveryChanged, this, &SettingsView::showRotation);
    showModel();
    showRotation();
    showLogin();
}

SettingsView::~SettingsView() = default;

QWidget *SettingsView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(s_headerMargins);
    row->addWidget(new TextLabel(tr("Settings"), s_headerFont, Color::semantic(Color::Role::Label), header));
    row->addStretch(1);
    m_done = new FocusMarkedButton(tr("Done"), header);
    m_done->setFont(Fonts::qfont(s_smallControlFont));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &SettingsView::done);
    // Given the keyboard, the screen hands it to Done, so Return presses it at once.
    setFocusProxy(m_done);
    row->addWidget(m_done);
    return header;
}

QWidget *SettingsView::buildSections()
{
    const SettingsContent::Environment environment{m_services.login.bundle.isInstalled(), m_updater.controller() != nullptr,
                                                   SettingsContent::version(m_services.login.bundle)};

    auto *sections = new QWidget(this);
    auto *stack = new QVBoxLayout(sections);
    stack->setContentsMargins(s_sectionsMargins);
    stack->setSpacing(s_sectionSpacing);
    for (const SettingsContent::Section &section : SettingsContent::sections(environment)) {
        auto *column = new QVBoxLayout();
        column->setSpacing(s_titleSpacing);
        auto *title = new TextLabel(section.title, s_sectionTitleFont, secondary(), sections);
        title->setContentsMargins(s_titleInset, 0, 0, 0);
        column->addWidget(title);

        auto *card = new Card(sections);
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const Row &row : section.rows) {
            rows->addWidget(buildRow(row));
            if (!row.last)
                rows->addWidget(new Divider(s_rowInset, 0, card));
        }
        column->addWidget(card);
        stack->addLayout(column);
    }

    m_approve = new TextButton(tr("Allow Quenzo in Autostart…"), s_linkFont, Color::semantic(Color::Role::Accent), sections);
    connect(m_approve, &QPushButton::clicked, this, [this] {
        LaunchAtLogin::openLoginItemsSettings([](const QUrl &url) { QDesktopServices::openUrl(url); }, m_services.login);
    });
    auto *approveRow = new QHBoxLayout();
    approveRow->setContentsMargins(s_titleInset, 0, 0, 0);
    approveRow->addWidget(m_approve);
    approveRow->addStretch(1);
    stack->addLayout(approveRow);
    return sections;
}

QWidget *SettingsView::buildRow(const Row &row)
{
    auto *widget = new QWidget(this);
    auto *line = new QHBoxLayout(widget);
    const int vertical = row.detail ? s_rowVerticalWithDetail : s_rowVerticalWithoutDetail;
    line->setContentsMargins(s_rowInset, vertical, s_rowInset, vertical);
    line->setSpacing(s_rowSpacing);

    auto *text = new QVBoxLayout();
    text->setSpacing(s_textSpacing);
    text->addWidget(new TextLabel(row.title, s_rowTitleFont, Color::semantic(Color::Role::Label), widget));
    if (row.detail) {
        auto *detail = new TextLabel(*row.detail, s_rowDetailFont, secondary(), widget);
        detail->setWordWrap(true);
        text->addWidget(detail);
    }
    // The text takes the width the control leaves, so a long detail wraps rather than pushes.
    line->addLayout(text, 1);
    line->addSpacing(s_rowMinimumGap);
    line->addWidget(buildControl(row), 0, Qt::AlignVCenter);
    widget->setEnabled(row.enabled);
    return widget;
}

QWidget *SettingsView::buildControl(const Row &row)
{
    if (row.control == Control::RotationMenu) {
        m_rotation = new RotationMenu(this);
        m_rotation->setFont(Fonts::qfont(s_smallControlFont));
        m_rotation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_rotation->setAccessibleName(row.title);
        for (const double seconds : SettingsContent::rotationChoices)
            m_rotation->addItem(tr("%1 seconds").arg(static_cast<long long>(seconds)));
        // Only a pick by the user writes; showing a stored value never does.
        connect(m_rotation, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < static_cast<int>(SettingsContent::rotationChoices.size()))
                m_model.setRotateEvery(SettingsContent::rotationChoices[static_cast<size_t>(index)]);
        });
        return m_rotation;
    }
    if (row.control == Control::CheckNowButton) {
        auto *check = new FocusMarkedButton(tr("Checking\u2026"), this);
        check->setFont(Fonts::qfont(s_smallControlFont));
        check->setAutoDefault(false);
        // Wide enough for either label, so the row does not jump when a check starts.
        const int checkingWidth = check->sizeHint().width();
        check->setText(tr("Check Now"));
        check->setMinimumWidth(std::max(checkingWidth, check->sizeHint().width()));
        // A check can take seconds: while one runs the button says so and starts no other. The
        // updater shows its answer before it can check again, so the label lasts until then.
        const auto showState = [check](bool canCheck) {
            check->setEnabled(canCheck);
            check->setText(canCheck ? tr("Check Now") : tr("Checking\u2026"));
        };
        showState(m_updater.canCheck());
        connect(&m_updater, &Updater::canCheckChanged, check, showState);
        connect(check, &QPushButton::clicked, this, [this] {
            if (UpdaterController *controller = m_updater.controller())
                controller->checkForUpdates();
        });
        return check;
    }

    auto *toggle = new SwitchButton(this);
    // The row's title is the switch's label, hidden but read out, and its detail says more.
    toggle->setAccessibleName(row.title);
    if (row.detail)
        toggle->setAccessibleDescription(*row.detail);
    switch (row.kind) {
    case RowKind::OpenAtLogin:
        m_loginSwitch = toggle;
        connect(toggle, &QAbstractButton::clicked, this, &SettingsView::switchLogin);
        break;
    case RowKind::UpdateAutomatically:
        toggle->setChecked(m_autoUpdate);
        connect(toggle, &QAbstractButton::clicked, this, [this](bool on) {
            if (UpdaterController *controller = m_updater.controller())
                controller->setAutomaticallyChecksForUpdates(on);
            m_autoUpdate = on;
        });
        break;
    default:
        m_modelSwitches.push_back({row, toggle});
        connect(toggle, &QAbstractButton::clicked, this, [this, row](bool on) { SettingsContent::setOn(row, on, m_model); });
        break;
    }
    return toggle;
}

QWidget *SettingsView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(s_footerMargins);
    row->setSpacing(s_footerSpacing);

    auto *privacy = new TextButton(tr("Privacy Policy"), s_linkFont, secondary(), footer);
    connect(privacy, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(SettingsContent::privacyUrl(SettingsContent::webRoot())); });
    auto *contact = new TextButton(tr("Contact"), s_linkFont, secondary(), footer);
    connect(contact, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(SettingsContent::contactUrl(SettingsContent::contactAddress())); });
    auto *quit = new TextButton(tr("Quit Quenzo"), s_linkFont, secondary(), footer);
    connect(quit, &QPushButton::clicked, this, [] { QCoreApplication::quit(); });

    row->addWidget(privacy);
    row->addWidget(contact);
    row->addStretch(1);
    row->addWidget(quit);
    return footer;
}

void SettingsView::setRoom(QSize room)
{
    m_sections->setLimit(roomForPart(*this, *m_sections, room.width(), room.height()));
}

void SettingsView::showModel()
{
    for (const ModelSwitch &each : m_modelSwitches)
        each.button->setChecked(SettingsContent::isOn(each.row, m_model));
}

void SettingsView::showRotation()
{
    // An interval the menu does not offer stays in effect and shows no entry.
    m_rotation->setCurrentIndex(SettingsContent::rotationIndex(m_model.rotateEvery()).value_or(-1));
}

void SettingsView::showLogin()
{
    m_loginSwitch->setChecked(m_login.launchAtLogin);
    m_approve->setVisible(m_login.needsApproval);
}

void SettingsView::switchLogin(bool on)
{
    m_login = SettingsContent::switchLaunchAtLogin(on, m_services.login);
    showLogin();
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An approval given elsewhere shows the next time the screen does.
    m_login = SettingsContent::loginState(m_services.login);
    showLogin();
}

void SettingsView::keyPressEvent(QKeyEvent *event)
{
    if (!pressesDefault(event, m_done))
        QWidget::keyPressEvent(event);
}
