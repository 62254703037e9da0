// Menu items, buttons and other controls are identified by integer tags
// and may carry a represented object; both live as Qt properties so any
// QObject (QAction, QAbstractButton, ...) can hold them.
#pragma once

#include <QObject>
#include <QVariant>

namespace platform {

inline int tag(const QObject* o)
{
    return o ? o->property("animoraTag").toInt() : 0;
}

inline void setTag(QObject* o, int tag)
{
    if (o)
        o->setProperty("animoraTag", tag);
}

inline QVariant representedObject(const QObject* o)
{
    return o ? o->property("animoraRepresentedObject") : QVariant();
}

inline void setRepresentedObject(QObject* o, const QVariant& v)
{
    if (o)
        o->setProperty("animoraRepresentedObject", v);
}

} // namespace platform
