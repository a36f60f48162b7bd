/*
 * Tallies paint events per object through an event filter: watch() installs it on a widget and the
 * children it has at that moment, count() and total() read the tally, and reset() clears it
 * between steps.
 */
#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>

/** Counts the paint events of every widget it watches. */
class PaintCounter : public QObject
{
public:
    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    int count(QObject *widget) const { return m_counts.value(widget); }
    int total() const
    {
        int sum = 0;
        for (int count : m_counts)
            sum += count;
        return sum;
    }
    void reset() { m_counts.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[watched];
        /* Returning false lets each paint go on to the widget, so counting changes nothing that is
           drawn. */
        return false;
    }

private:
    QHash<QObject *, int> m_counts;
};
