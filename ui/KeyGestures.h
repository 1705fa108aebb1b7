#pragma once
#include <QKeyEvent>

// The keys that open a control's popup menu as the right button does: the
// context-menu key and Shift+F10.
inline bool IsPopupKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

// Ctrl+G, the go-to key of the lists and the hex view.
inline bool IsGoToKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_G && key->modifiers() == Qt::ControlModifier;
}
