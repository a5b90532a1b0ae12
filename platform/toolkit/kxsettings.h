#pragma once

#include "abstractsettings.h"

#include <QString>

// Storage forms of KXSettings. Only the XML form exists.
enum KXSettingsFormat : int { KXSettingsXml = 0 };

// Settings stored in one file: the Q_PROPERTYs declared by subclasses.
//
// File form (KXSettingsXml): UTF-8 XML, a root element named after the class, and one
// element per stored property named after it holding the value as text: a bool as "true"
// or "false", an enumeration by its key, numbers in the C locale, text escaped by the XML
// writer (so no value can ever produce element text of its own). Start-up code searches
// the raw file for "<Name>value</Name>", which this form guarantees for bools and keys.
//
// A subclass's setter calls changedProperty(name) after a change; with autoStore set that
// writes the whole file at once, atomically, creating its folder when missing. reload()
// reads the file and writes each property found through its WRITE function (so setters
// clamp); what it cannot read keeps its current value, and it never writes the file.
// A file that is not well-formed (a stray "&" in a hand-written path, a Latin-1 byte) is
// still read element by element; the first write after that keeps the original beside the
// file as file + ".bad" (or ".1.bad", ...), and writes nothing when it cannot.
//
// Threading: owned and changed by one thread (the GUI thread); not synchronised.
class KXSettings : public AbstractSettings
{
    Q_OBJECT
public:
    KXSettings(const QString &file, bool autoStore, QObject *parent = nullptr,
               KXSettingsFormat format = KXSettingsXml);

    QString fileName() const { return m_file; }

    // Reads the file. False when it is missing, unreadable or not well-formed XML (every
    // element that can still be found is read then).
    bool reload();
    // Writes every stored property to the file. False when the file cannot be written.
    bool store() const;

protected:
    void changedProperty(const QString &name);

private:
    bool applyText(int propertyIndex, const QString &text);
    void applyLeniently(const QByteArray &bytes);
    bool keepOriginalAside() const;
    QString valueText(int propertyIndex) const;

    QString m_file;
    bool m_autoStore;
    KXSettingsFormat m_format;
    bool m_reloading = false;
    // The file did not parse completely; its original goes aside before the first write.
    mutable bool m_keepOriginal = false;
};
