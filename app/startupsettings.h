#pragma once

#include <QString>

// What start-up picks out of the main settings file before any settings object exists:
// the file is read as plain text and searched, relying on the element form of the
// settings store ("<Name>value</Name>").
//
// Threading: pure functions, any thread.
class StartupSettings
{
public:
    // The whole file decoded as UTF-8; empty when it is missing or unreadable.
    static QString readText(const QString &path);
    // True when the text holds exactly "<AllowMultipleInstances>true</AllowMultipleInstances>".
    static bool allowsMultipleInstances(const QString &text);
    // The language key to start with: the text's <Language> value when it is a known
    // five-character key with "_" (and the element does not open the text), else
    // systemLanguage; a key without a catalogue gives "ru_RU", the default language.
    static QString language(const QString &text, const QString &systemLanguage);
};
