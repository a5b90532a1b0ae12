#pragma once

#include <QDebug>
#include <QList>

// An ordered list of values with checked index access: an index outside the list logs
// "[i] index of out range" with the list's size and yields a default value instead of
// undefined behaviour. Everything else is QList's.
template<typename T>
class KList : public QList<T>
{
public:
    using QList<T>::QList;
    KList() = default;
    KList(const QList<T> &other) : QList<T>(other) { }

    const T at(int i) const
    {
        if (!checkIndex(i))
            return T();
        return QList<T>::at(i);
    }

    const T operator[](int i) const { return at(i); }

    // Writable access; out of range it hands out a scratch value that the list ignores.
    T &operator[](int i)
    {
        if (!checkIndex(i)) {
            static thread_local T scratch;
            scratch = T();
            return scratch;
        }
        return QList<T>::operator[](i);
    }

private:
    bool checkIndex(int i) const
    {
        if (i >= 0 && i < QList<T>::size())
            return true;
        qDebug().nospace() << "[" << i << "] index of out range " << QList<T>::size();
        return false;
    }
};
