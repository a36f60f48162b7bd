#pragma once

// Helpers of the view tests: finding controls by what they show and recording the
// addresses views open.

#include "support/eventloop.h"
#include "support/urlrecorder.h"

#include <QAbstractButton>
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
