/*
 * Gives GoogleTest PrintTo overloads for Qt value types, so failed assertions show strings, byte
 * arrays, lists, instants, URLs and geometry as readable text, plus a macro that prints a
 * parameterised case by its name field.
 */
#pragma once

// Readable values in GoogleTest's failure messages; included into every test source by
// the build.

#include <QByteArray>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <ostream>

// Quoted so that an empty string, or one with spaces at its ends, stays visible in the message.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

// Milliseconds are kept so two instants less than a second apart still print differently.
inline void PrintTo(const QDateTime &time, std::ostream *out)
{
    *out << time.toString(Qt::ISODateWithMs).toStdString();
}

inline void PrintTo(const QUrl &url, std::ostream *out)
{
    *out << url.toString().toStdString();
}

inline void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}

inline void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << " x " << size.height();
}

// Origin first, then size: QRect(1, 2, 3, 4) prints as (1, 2, 3 x 4).
inline void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << '(' << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ')';
}

/** Prints a table row of a parameterised test by its name. */
#define QUENZO_PRINT_CASE_BY_NAME(Case)                                                                                \
    inline void PrintTo(const Case &c, std::ostream *out)                                                              \
    {                                                                                                                  \
        *out << c.name;                                                                                                \
    }
