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

/**
 * Whether the keyboard's mark on `control` is a ring as strong as a row's: with the keyboard,
 * the two pixels just outside the control's edge, 2 and 3 pixels out, change on every side,
 * level with its middle. A line under the control, or one inside it, does not.
 */
inline testing::AssertionResult ringedWhenFocused(QWidget &window, QWidget &control)
{
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    control.setFocus(Qt::TabFocusReason);
    settle();
    if (!control.hasFocus())
        return testing::AssertionFailure() << "it does not take the keyboard";
    const QImage marked = window.grab().toImage();
    control.clearFocus();
    settle();
    const QImage unmarked = window.grab().toImage();
    const QRect edge(control.mapTo(&window, QPoint()), control.size());
    const QPoint middle = edge.center();
    const std::vector<std::pair<const char *, QPoint>> outside{
        {"left", {edge.left() - 2, middle.y()}},   {"left", {edge.left() - 3, middle.y()}},
        {"right", {edge.right() + 2, middle.y()}}, {"right", {edge.right() + 3, middle.y()}},
        {"top", {middle.x(), edge.top() - 2}},     {"top", {middle.x(), edge.top() - 3}},
        {"bottom", {middle.x(), edge.bottom() + 2}}, {"bottom", {middle.x(), edge.bottom() + 3}}};
    for (const auto &[side, at] : outside) {
        if (marked.pixel(at) == unmarked.pixel(at))
            return testing::AssertionFailure() << "no mark " << side << " of it at (" << at.x() << ", " << at.y() << ")";
    }
    return testing::AssertionSuccess();
}
