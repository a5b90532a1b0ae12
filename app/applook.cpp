/*
 * Registers the resource fonts, sets the style sheet, then changes only the family of the current
 * application font, so that font's size and weight stay as they were.
 */
#include "applook.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

void AppLook::apply()
{
    for (const char *style : { "Regular", "Italic", "Light", "LightItalic", "Bold", "BoldItalic" })
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/fonts/RobotoCondensed-%1.ttf").arg(QLatin1String(style)));
    QFile css(QStringLiteral(":/style.css"));
    if (css.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Roboto Condensed"));
    QApplication::setFont(font);
}
