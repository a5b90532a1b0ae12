#pragma once

// Bodies of the getter, setter and reset of one settings property. The declarations stay
// written out in each class header, because moc reads Q_PROPERTY, Q_INVOKABLE and signals
// only from plain text. Members follow the naming member, memberDefault and, for numbers,
// memberMinimum and memberMaximum.

// Limits a number to its range: above the maximum gives the maximum, and anything not at
// least the minimum gives the minimum, which includes a double that is not a number.
template<typename T>
T clampSetting(T value, T minimum, T maximum)
{
    if (value > maximum)
        value = maximum;
    if (!(value >= minimum))
        value = minimum;
    return value;
}

#define SORVEX_SETTING_ACCESSORS(Class, Type, Name, member)                                        \
    Type Class::get##Name() const                                                                  \
    {                                                                                              \
        return member;                                                                             \
    }                                                                                              \
    void Class::reset##Name()                                                                      \
    {                                                                                              \
        set##Name(member##Default);                                                                \
    }

// An unchanged value stores nothing and emits nothing.
#define SORVEX_SETTING_STORE(Name, member, value)                                                  \
    if (value == member)                                                                           \
        return;                                                                                    \
    member = value;                                                                                \
    emit changed##Name(value);                                                                     \
    changedProperty(QStringLiteral(#Name));

#define SORVEX_PLAIN_SETTING(Class, Type, Arg, Name, member)                                       \
    SORVEX_SETTING_ACCESSORS(Class, Type, Name, member)                                            \
    void Class::set##Name(Arg value)                                                               \
    {                                                                                              \
        SORVEX_SETTING_STORE(Name, member, value)                                                  \
    }

#define SORVEX_NUMBER_SETTING(Class, Type, Arg, Name, member)                                      \
    SORVEX_SETTING_ACCESSORS(Class, Type, Name, member)                                            \
    void Class::set##Name(Arg input)                                                               \
    {                                                                                              \
        const Type value = clampSetting<Type>(input, member##Minimum, member##Maximum);            \
        SORVEX_SETTING_STORE(Name, member, value)                                                  \
    }
