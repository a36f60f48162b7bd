#pragma once

// Helpers of the view tests: finding controls by what they show and recording the
// addresses views open.

#include "support/eventloop.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <vector>

/** The first child of the given type whose text is `text`; null when there is none. */
template<typename T = QAbstractButton>
T *findByText(const QWidget &root, const QString &text)
{
    for (T *child : root.findChildren<T *>()) {
        if (child->text() == text)
            return child;
    }
    return nullptr;
}

inline QPushButton *findButton(const QWidget &root, const QString &text)
{
    return findByText<QPushButton>(root, text);
}

inline QLabel *findLabel(const QWidget &root, const QString &text)
{
    return findByText<QLabel>(root, text);
}

/** The first child of the given type named `name` for accessibility. */
template<typename T>
T *findByAccessibleName(const QWidget &root, const QString &name)
{
    for (T *child : root.findChildren<T *>()) {
        if (child->accessibleName() == name)
            return child;
    }
    return nullptr;
}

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
