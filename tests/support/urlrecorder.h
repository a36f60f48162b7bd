#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <vector>

/** While alive, records the web, mail and file addresses handed to QDesktopServices instead of opening them. */
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    UrlRecorder()
    {
        for (const char *scheme : s_schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        for (const char *scheme : s_schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    std::vector<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.push_back(url); }

private:
    static constexpr const char *s_schemes[] = {"http", "https", "mailto", "file"};
};
