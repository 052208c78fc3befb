// How the window writes and reads the numbers it keeps as text: the byte total
// of a scan, the usage statistics in the settings store, the scan time.
#pragma once

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QString>

#include <cstdint>

namespace fernwick {

// The plain decimal text of a number: no grouping, a point before any fraction,
// at most 15 significant digits ("1572864", "0.5").
QString PlainNumber(double value);

// A number as the statistics store keeps it: the plain text, preceded by one
// blank when the value is zero or positive (" 7", "-2").
QString StoredNumber(double value);

// The number at the start of a text: blanks are skipped, reading stops at the
// first character that cannot continue the number, and text that does not start
// with one reads as 0 (" 12abc" is 12, "x" is 0).
double LeadingNumber(const QString& text);

// Seconds measured in single precision, as the shortest plain decimal text that
// reads back as the same value ("2.5", "3.0078125", "0").
QString SecondsText(float seconds);
// The same digits with `locale`'s decimal sign, as the status bar shows a time
// ("2,5" in German); never grouped.
QString SecondsText(float seconds, const QLocale& locale);

// The scan depth typed into the "Scan Deepness:" box: a number in the user's
// format, rounded to a whole one with halves going to the even one; a text that
// is not a number, or falls outside -32768..32767, counts as 0.
int16_t DepthFromText(const QString& text, const QLocale& locale);

// Today's date in the user's short date format, and the time of day in the
// user's time format with seconds (a time zone in that format is left out).
QString DateText(const QLocale& locale);
QString TimeText(const QLocale& locale);
// The same for a given date and time.
QString DateText(const QLocale& locale, const QDate& date);
QString TimeText(const QLocale& locale, const QTime& time);

} // namespace fernwick
