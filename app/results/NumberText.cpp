/*
 * Converts numbers, seconds, dates and times to text and back without keeping any state. One group
 * of functions uses a fixed form with a point as decimal sign, meant to be read back whatever the
 * user's language; the other goes through a QLocale for what the user sees or types. The locale
 * forms of seconds, date and time build on simpler overloads. Input that cannot be read gives 0,
 * not an error.
 */
#include "NumberText.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>

namespace fernwick {

QString PlainNumber(double value) { return QString::number(value, 'g', 15); }

QString StoredNumber(double value) {
    const QString text = PlainNumber(value);
    return value >= 0 ? QLatin1Char(' ') + text : text;
}

double LeadingNumber(const QString& text) {
    // Blanks anywhere are ignored, as the store's readers always have.
    QString s;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            s += c;
    int i = 0;
    const int n = static_cast<int>(s.size());
    // Moves i past a run of digits and returns its length. QChar::isDigit also accepts digits of
    // other scripts, so the test below 128 keeps to 0-9.
    auto digits = [&] {
        const int from = i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
        return i - from;
    };
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    int mantissa = digits();
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return 0;
    // The number ends here unless a complete exponent follows: "12e+" reads as 12, "1d3" as 1000.
    int end = i;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d') ||
                  s[i] == QLatin1Char('D'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        if (digits() > 0)
            end = i;
    }
    QString number = s.left(end);
    number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    // An overflowing exponent such as "1e999" ends up as 0 here, not as infinity.
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString SecondsText(float seconds) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the length below comes from result.ptr.
    if (result.ec != std::errc())
        return PlainNumber(static_cast<double>(seconds));
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString SecondsText(float seconds, const QLocale& locale) {
    QString text = SecondsText(seconds);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    text.replace(QLatin1Char('-'), locale.negativeSign());
    return text;
}

int16_t DepthFromText(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // The range is tested after rounding and before the cast, which is undefined for values that
    // do not fit: 32767.4 gives 32767, 32767.5 rounds to 32768 and gives 0.
    const double whole = std::nearbyint(value); // the default rounding: halves to even
    if (whole < -32768 || whole > 32767)
        return 0;
    return static_cast<int16_t>(whole);
}

} // namespace fernwick

namespace fernwick {

QString DateText(const QLocale& locale, const QDate& date) { return locale.toString(date, QLocale::ShortFormat); }

QString TimeText(const QLocale& locale, const QTime& time) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return locale.toString(time, format.trimmed());
}

QString DateText(const QLocale& locale) { return DateText(locale, QDate::currentDate()); }

QString TimeText(const QLocale& locale) { return TimeText(locale, QTime::currentTime()); }

} // namespace fernwick
