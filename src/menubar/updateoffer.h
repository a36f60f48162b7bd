#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class UpdaterController;

/**
 * The updater's window: offers a newer version with a button that opens its page. One
 * window at a time; a later offer retitles it.
 */
class UpdateOffer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateOffer)

public:
    explicit UpdateOffer(QString currentVersion, QObject *parent = nullptr);
    ~UpdateOffer() override;

    /** Shows every update the controller finds. */
    void listenTo(UpdaterController &controller);

    /** Offers `version`; a gentle offer (a scheduled check) comes up without taking focus. */
    void offer(const QString &version, const QUrl &page, bool gently);

    /** The window while it is open; for tests. */
    [[nodiscard]] QMessageBox *window() const { return m_window; }

private:
    QString m_currentVersion;
    QUrl m_page;
    QPointer<QMessageBox> m_window;
};
