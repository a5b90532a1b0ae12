/*
 * Turns QSettings entries into an HttpListenerSettings value and, later, its key and certificate
 * files into a TLS configuration. Thread, time and size values that do not parse fall back to
 * defaults, but a bad port or host is kept as an invalid value for the listener to refuse. read
 * does not open the TLS files; loadSsl does, and reports the first one that fails.
 */
#include "httplistenersettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSslCertificate>
#include <QSslKey>

namespace {

// Zero and negative sizes give the fallback, unlike readInt, which raises low values to its
// minimum.
qint64 readSize(QSettings *settings, const char *key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = settings->value(key, fallback).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// For minThreads (fallback 1, minimum 0) "-3" becomes 0, while "abc" becomes 1.
int readInt(QSettings *settings, const char *key, int fallback, int minimum)
{
    bool ok = false;
    const int value = settings->value(key, fallback).toInt(&ok);
    return ok ? qMax(value, minimum) : fallback;
}

// Files named in an INI file are found beside it; otherwise in the working directory.
QString resolve(QSettings *settings, const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || settings->fileName().isEmpty() ||
        settings->format() == QSettings::NativeFormat)
        return name;
    // With /etc/app/app.ini on disk, "tls/key.pem" becomes /etc/app/tls/key.pem; while the INI
    // file does not exist the name is returned unchanged.
    const QFileInfo file(settings->fileName());
    return file.exists() ? file.absoluteDir().filePath(name) : name;
}

QByteArray readAll(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

HttpListenerSettings HttpListenerSettings::read(QSettings *settings)
{
    HttpListenerSettings s;
    if (!settings)
        return s;
    s.hostText = settings->value("host").toString().trimmed();
    // An empty host is the loopback address: the listener must never open up to the network
    // by omission.
    if (s.hostText.isEmpty() || s.hostText.compare("localhost", Qt::CaseInsensitive) == 0)
        s.host = QHostAddress(QHostAddress::LocalHost);
    else
        s.host = QHostAddress(s.hostText);
    bool portOk = false;
    s.port = settings->value("port", 0).toInt(&portOk);
    // Port 0 would take any free port, so text that is not a number becomes -1, which the listener
    // rejects.
    if (!portOk)
        s.port = -1;
    s.minThreads = readInt(settings, "minThreads", 1, 0);
    s.maxThreads = readInt(settings, "maxThreads", 100, 1);
    s.cleanupInterval = readInt(settings, "cleanupInterval", 1000, 10);
    s.readTimeout = readInt(settings, "readTimeout", 10000, 1);
    s.headerTimeout = readInt(settings, "headerTimeout", 10000, 1);
    s.maxRequestSize = readSize(settings, "maxRequestSize", 50000000);
    s.maxMultiPartSize = readSize(settings, "maxMultiPartSize", 50000000);
    s.maxParameters = readInt(settings, "maxParameters", 1000, 0);
    s.sslKeyFile = resolve(settings, settings->value("sslKeyFile").toString());
    s.sslCertFile = resolve(settings, settings->value("sslCertFile").toString());
    s.caCertFile = resolve(settings, settings->value("caCertFile").toString());
    s.verifyPeer = settings->value("verifyPeer", false).toBool();
    return s;
}

bool HttpListenerSettings::loadSsl(QSslConfiguration *configuration, QString *error) const
{
    bool ok = false;
    const QByteArray keyBytes = readAll(sslKeyFile, &ok);
    // The key type is not known beforehand: an RSA parse that yields a null key is followed by an
    // EC one, and the file is rejected if neither yields a key.
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (!ok || key.isNull()) {
        *error = QStringLiteral("cannot read the key file %1").arg(sslKeyFile);
        return false;
    }
    const QByteArray certBytes = readAll(sslCertFile, &ok);
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certBytes, QSsl::Pem);
    if (!ok || chain.isEmpty()) {
        *error = QStringLiteral("cannot read the certificate file %1").arg(sslCertFile);
        return false;
    }
    // Built in a local copy, so a CA file that fails leaves the caller's configuration untouched.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPrivateKey(key);
    // The server's own certificate must come first in the file, with any intermediates after it.
    config.setLocalCertificate(chain.first());
    if (chain.size() > 1)
        config.setLocalCertificateChain(chain);
    if (!caCertFile.isEmpty()) {
        const QList<QSslCertificate> cas = QSslCertificate::fromData(readAll(caCertFile, &ok));
        if (!ok || cas.isEmpty()) {
            *error = QStringLiteral("cannot read the CA file %1").arg(caCertFile);
            return false;
        }
        // Replaces the default CA list rather than adding to it.
        config.setCaCertificates(cas);
    }
    config.setPeerVerifyMode(verifyPeer ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
    *configuration = config;
    return true;
}
