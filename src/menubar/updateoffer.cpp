#include "updateoffer.h"

#include "services/updater.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

UpdateOffer::UpdateOffer(QString currentVersion, QObject *parent)
    : QObject(parent)
    , m_currentVersion(std::move(currentVersion))
{
}

UpdateOffer::~UpdateOffer()
{
    delete m_window;
}

void UpdateOffer::listenTo(UpdaterController &controller)
{
    connect(&controller, &UpdaterController::updateFound, this, &UpdateOffer::offer);
}

void UpdateOffer::offer(const QString &version, const QUrl &page, bool gently)
{
    m_page = page;
    if (!m_window) {
        m_window = new QMessageBox;
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setWindowTitle(u"Quenzo"_s);
        m_window->setIcon(QMessageBox::Information);
        // The version comes from the update feed: shown as written, never as markup.
        m_window->setTextFormat(Qt::PlainText);
        QPushButton *open = m_window->addButton(u"Open Page"_s, QMessageBox::AcceptRole);
        m_window->addButton(u"Later"_s, QMessageBox::RejectRole);
        m_window->setDefaultButton(open);
        connect(open, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(m_page); });
    }
    m_window->setText(u"Quenzo "_s + version + u" is available."_s);
    m_window->setInformativeText(u"You have "_s + m_currentVersion + u". Open its page to download it."_s);
    // A scheduled check must not pull focus from what the user is doing.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, gently);
    m_window->show();
    if (!gently) {
        m_window->raise();
        m_window->activateWindow();
    }
}
