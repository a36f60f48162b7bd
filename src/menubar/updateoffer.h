#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class UpdaterController;

/**
 * The updater's window: offers a newer version with a button that opens its page, and
 * answers a check the user started that found none or failed. One window at a time; a
 * later message replaces what it says. It blocks nothing: the status item and the alert
 * pill keep working while it is up.
 */
class UpdateOffer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateOffer)

public:
    explicit UpdateOffer(QString currentVersion, QObject *parent = nullptr);
    ~UpdateOffer() override;

    /** Shows every update the controller finds and every answer to a check the user started. */
    void listenTo(UpdaterController &controller);

    /** Offers `version`; a gentle offer (a scheduled check) comes up without taking focus. */
    void offer(const QString &version, const QUrl &page, bool gently);
    /** Says that `version`, the running one, is the newest. */
    void upToDate(const QString &version);
    /** Says that the check failed, and why. */
    void failed(const QString &reason);

    /** The window while it is open; for tests. */
    [[nodiscard]] QMessageBox *window() const { return m_window; }

private:
    /** The one window, made when first needed, without buttons. */
    QMessageBox &emptyWindow();
    /** The answer to a check the user started, with one button that closes it. */
    void answer(QMessageBox::Icon icon, const QString &text, const QString &details);
    /** Shows the window, and brings it to the front unless `gently`. */
    void present(bool gently);

    QString m_currentVersion;
    QUrl m_page;
    QPointer<QMessageBox> m_window;
};
