#pragma once

// Helpers of the view tests: finding controls by what they show and recording the
// addresses views open.

#include "support/eventloop.h"
#include "support/urlrecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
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

/**
 * Presses Tab in `window` until the keyboard comes back to the first control it reached, and
 * returns the controls in the order reached. Each must look different while it has the
 * keyboard than without it, within `margin` around it (where a card draws a row's mark).
 */
inline std::vector<QWidget *> tabWalk(QWidget &window, int margin = 8)
{
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    std::vector<QWidget *> reached;
    for (int step = 0; step < 100; ++step) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        settle();
        QWidget *focused = QApplication::focusWidget();
        if (!focused || (!reached.empty() && focused == reached.front()))
            break;
        if (std::find(reached.begin(), reached.end(), focused) != reached.end()) {
            ADD_FAILURE() << "Tab went round without the first control it reached";
            break;
        }
        reached.push_back(focused);
        const QRect around = QRect(focused->mapTo(&window, QPoint()), focused->size()).adjusted(-margin, -margin, margin, margin)
                             & window.rect();
        const QImage marked = window.grab(around).toImage();
        focused->clearFocus();
        settle();
        const QImage unmarked = window.grab(around).toImage();
        focused->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_NE(marked, unmarked) << "no mark on " << focused->metaObject()->className() << " "
                                    << focused->objectName().toStdString() << " " << focused->accessibleName().toStdString();
    }
    return reached;
}
