/*
 * Walks the shown child widgets depth first, sending each a layout request after its own children,
 * then activates the given widget's layout.
 */
#include "pendinglayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>

void layOutPending(QWidget &widget)
{
    for (QObject *child : widget.children()) {
        auto *shown = qobject_cast<QWidget *>(child);
        if (!shown || shown->isWindow() || shown->isHidden())
            continue;
        layOutPending(*shown);
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(shown, &request);
    }
    if (QLayout *layout = widget.layout())
        layout->activate();
}
