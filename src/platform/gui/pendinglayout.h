#pragma once

class QWidget;

/**
 * Lays out what waits to be laid out in everything `widget` shows, deepest first, then
 * `widget`'s own layout. Qt takes layout requests one widget at a time, parents before the
 * children whose new sizes they need, so a widget measured in between measures what its
 * children were. Deepest first, each child passes its new size up before its parent
 * measures it, and a child that sizes itself on a layout request has done so too.
 */
void layOutPending(QWidget &widget);
