#include "updateoffer.h"

#include "services/updater.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A reason from the log as a sentence: capital first letter, full stop at the end. */
QString sentence(QString words)
{
    if (words.isEmpty())
        return words;
    words[0] = words[0].toUpper();
    if (!words.endsWith(u'.'))
        words += u'.';
    return words;
}

} // namespace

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
    connect(&controller, &UpdaterController::noUpdateFound, this, &UpdateOffer::upToDate);
    connect(&controller, &UpdaterController::checkFailed, this, &UpdateOffer::failed);
}

QMessageBox &UpdateOffer::emptyWindow()
{
    if (!m_window) {
        m_window = new QMessageBox;
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        // A message box is modal by default, which would leave the status item and the
        // pill dead to clicks for as long as the window is up.
        m_window->setWindowModality(Qt::NonModal);
        m_window->setWindowTitle(u"Quenzo"_s);
        // The version and the reason come from the update feed: shown as written, never as markup.
        m_window->setTextFormat(Qt::PlainText);
    }
    for (QAbstractButton *button : m_window->buttons()) {
        m_window->removeButton(button);
        button->deleteLater();
    }
    return *m_window;
}

void UpdateOffer::offer(const QString &version, const QUrl &page, bool gently)
{
    m_page = page;
    QMessageBox &window = emptyWindow();
    window.setIcon(QMessageBox::Information);
    QPushButton *open = window.addButton(u"Open Page"_s, QMessageBox::AcceptRole);
    window.addButton(u"Later"_s, QMessageBox::RejectRole);
    window.setDefaultButton(open);
    connect(open, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(m_page); });
    window.setText(u"Quenzo "_s + version + u" is available."_s);
    window.setInformativeText(u"You have "_s + m_currentVersion + u". Open its page to download it."_s);
    present(gently);
}

void UpdateOffer::upToDate(const QString &version)
{
    answer(QMessageBox::Information, u"Quenzo is up to date."_s, u"Version "_s + version + u" is the newest version."_s);
}

void UpdateOffer::failed(const QString &reason)
{
    answer(QMessageBox::Warning, u"Couldn't check for updates."_s, sentence(reason));
}

void UpdateOffer::answer(QMessageBox::Icon icon, const QString &text, const QString &details)
{
    QMessageBox &window = emptyWindow();
    window.setIcon(icon);
    window.setDefaultButton(window.addButton(QMessageBox::Ok));
    window.setText(text);
    window.setInformativeText(details);
    // The user asked and waits for the answer.
    present(false);
}

void UpdateOffer::present(bool gently)
{
    // A scheduled check must not pull focus from what the user is doing.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, gently);
    m_window->show();
    if (!gently) {
        m_window->raise();
        m_window->activateWindow();
    }
}
