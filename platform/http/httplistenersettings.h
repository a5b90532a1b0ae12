#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>

class QSettings;

// The listener's settings as read from the current group of a QSettings object (keys "host",
// "port", "minThreads", "maxThreads", "cleanupInterval", "readTimeout", "maxRequestSize",
// "maxMultiPartSize", "maxParameters", "headerTimeout", "sslKeyFile", "sslCertFile",
// "caCertFile", "verifyPeer").
//
// Threading: a plain value, read once on the listener's thread and copied to the connections.
struct HttpListenerSettings
{
    QString hostText;
    QHostAddress host = QHostAddress(QHostAddress::LocalHost);
    int port = 0;
    int minThreads = 1;
    int maxThreads = 100;
    int cleanupInterval = 1000;
    int readTimeout = 10000;
    // ms from the first byte of a request until its header is complete; a client that sends
    // a byte now and then restarts the read timeout, but not this one.
    int headerTimeout = 10000;
    qint64 maxRequestSize = 50000000;
    qint64 maxMultiPartSize = 50000000;
    // Query and form parameters a request parses at most.
    int maxParameters = 1000;
    QString sslKeyFile;
    QString sslCertFile;
    QString caCertFile;
    bool verifyPeer = false;

    bool sslWanted() const { return !sslKeyFile.isEmpty() && !sslCertFile.isEmpty(); }

    static HttpListenerSettings read(QSettings *settings);
    // The TLS set-up from the key, certificate and CA files; false with a reason when one of
    // them cannot be read.
    bool loadSsl(QSslConfiguration *configuration, QString *error) const;
};
